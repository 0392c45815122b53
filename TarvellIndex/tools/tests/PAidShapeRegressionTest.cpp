/*
 * Fits a straight line to bars over a range of positions, then checks the pixel helpers that clip
 * and extend such a line and the two chart tools built on the fit. The fit tests feed it lambdas
 * from position to bar, so they need no chart. The fixture test calculates a real indicator first,
 * because the tools reach their bars through it as owner, and then compares moved anchors,
 * recorded lines and hits.
 */
#include "PAidRegression.h"
#include "PAidShapeRegression.h"
#include "PIdxData.h"
#include "PTechIndex.h"
#include "ToolTestSupport.h"
#include "../../index/tests/IndexFixture.h"

#include <gtest/gtest.h>

#include <random>

using namespace platform::gdi;
using namespace tooltest;
using namespace indextest;

namespace {

RegressionBar closeOnly(double c) { return RegressionBar{c, c, c}; }
} // namespace

TEST(PAidRegressionTest, ClosesOneToFiveGiveSlopeOneAndInterceptMinusNine)
{
    // Positions 10 to 14 give closes 1 to 5. The intercept belongs to position 0, so the line is
    // -9 + position: 1 at position 10 and 5 at position 14.
    const auto fit = FitRegression(10, 14, [](int i) { return closeOnly(i - 9.0); });
    ASSERT_TRUE(fit);
    EXPECT_DOUBLE_EQ(fit->slope, 1.0);
    EXPECT_DOUBLE_EQ(fit->intercept, -9.0);
    EXPECT_DOUBLE_EQ(fit->first, 1.0);
    EXPECT_DOUBLE_EQ(fit->last, 5.0);
    // One bar has no slope and a reversed range has no bars, so both give an empty result.
    EXPECT_FALSE(FitRegression(14, 14, [](int) { return closeOnly(1); }));
    EXPECT_FALSE(FitRegression(14, 10, [](int) { return closeOnly(1); }));
}

TEST(PAidRegressionTest, FirstOfEqualExtremesIsKept)
{
    // Positions 1 and 2 tie for highest and for lowest; replacing an extreme on an equal value
    // would report 2.
    const double highs[] = {2, 6, 6, 3}, lows[] = {1, 0, 0, 2};
    const auto fit = FitRegression(0, 3, [&](int i) { return RegressionBar{1.0, highs[i], lows[i]}; });
    ASSERT_TRUE(fit);
    EXPECT_EQ(fit->highPos, 1);
    EXPECT_EQ(fit->lowPos, 1);
}

TEST(PAidRegressionTest, LongRangesAtHighPositionsKeepTheirSlope)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> noise(-0.5, 0.5);
    // Exact line first, then a symmetric noise that leaves the slope's sign intact.
    const auto fit = FitRegression(40000, 41000, [](int i) { return closeOnly(1.5 + 0.001 * i); });
    ASSERT_TRUE(fit);
    // Squared positions sum to about 1.64e12 here, far past 32 bits, so the tolerance exposes sums
    // that overflow or lose digits.
    EXPECT_NEAR(fit->slope, 0.001, 1e-9);
    EXPECT_NEAR(fit->intercept, 1.5, 1e-6);
    // Noise is drawn per call, so asking twice for one position would give two different closes.
    const auto noisy = FitRegression(0, 99999, [&](int i) { return closeOnly(0.001 * i + noise(rng)); });
    ASSERT_TRUE(noisy);
    EXPECT_NEAR(noisy->slope, 0.001, 1e-5);
}

TEST(PAidRegressionTest, VerticalClipCutsAtTopAndLastRow)
{
    // The line falls 3 rows per column, so the last row, 299, is met at 199 / 3 = 66 columns.
    TPoint a{0, 100}, b{100, 400};
    ClipVertically(a, b, kPane);
    EXPECT_EQ(a, (TPoint{0, 100}));
    EXPECT_EQ(b, (TPoint{66, 299}));
    TPoint c{0, -100}, d{100, 100};
    ClipVertically(c, d, kPane);
    EXPECT_EQ(c, (TPoint{50, 0}));
    EXPECT_EQ(d, (TPoint{100, 100}));
    // The two ends lie 2^31 apart on each axis, which a 32-bit difference cannot hold.
    TPoint e{-(1 << 30), -(1 << 30)}, f{1 << 30, 1 << 30};
    ClipVertically(e, f, kPane);
    EXPECT_EQ(e.y, 0);
    EXPECT_EQ(f.y, 299);
}

TEST(PAidRegressionTest, ExtensionReachesTheRightEdgeOrTheEdgeItMeets)
{
    EXPECT_EQ(ExtendToRightEdge({100, 150}, {200, 150}, kPane), (TPoint{400, 150}));
    EXPECT_EQ(ExtendToRightEdge({100, 150}, {200, 100}, kPane), (TPoint{400, 0}));
    // At one row per column the bottom edge, 300, is met at x = 250, before the right edge.
    EXPECT_EQ(ExtendToRightEdge({100, 150}, {200, 250}, kPane), (TPoint{250, 300}));
}

class PAidShapeRegressionTest : public IndexTest {};

TEST_F(PAidShapeRegressionTest, ToolsFitTheClosesAndMoveTheirAnchorsOntoTheLine)
{
    std::vector<double> closes;
    // Bars outside 10 to 14 stay at 3, so a fit that took in a neighbour would miss slope 1.
    for (int i = 0; i < 40; ++i)
        closes.push_back(i >= 10 && i <= 14 ? i - 9.0 : 3.0);
    PKLine k; // the owner indicator, with its data
    k.SetStocks({Stock("REG")});
    AddBars("REG", DailyBars(closes, 3.0));
    k.SetRect(TRect{0, 0, 400, 300});
    k.Recalculate();
    ASSERT_NE(k.GetOwnerData(), nullptr);
    PIdxData& data = *k.GetOwnerData();
    ASSERT_EQ(data.GetCount(), 40);
    PAidShapeOwner& owner = k;
    for (int id : {AST_LRZONE, AST_LRCHANNEL}) {
        auto t = CreateAidShape(id);
        t->SetOwner(&owner);
        t->SetDataRect(PTDataRect{0, 10.0f, 40, 0.0f});
        t->SetScreenRect(kPane);
        // Both anchors start at 7, off the line, so the values 1 and 5 below can come only from
        // the fit.
        t->AddPoint(PTPoint::PTIndexPoint{data.GetBarIndex(10), 7.0f});
        t->AddPoint(PTPoint::PTIndexPoint{data.GetBarIndex(14), 7.0f});
        auto* reg = dynamic_cast<PAidShapeRegression*>(t.get());
        ASSERT_TRUE(reg->IsFitted()) << id;
        EXPECT_FLOAT_EQ(t->GetPoint(0).Data().value, 1.0f);
        EXPECT_FLOAT_EQ(t->GetPoint(1).Data().value, 5.0f);
        RecordingDC dc;
        EXPECT_TRUE(t->Draw(dc));
        const auto lines = Lines(dc);
        ASSERT_EQ(lines.size(), id == AST_LRZONE ? 3u : 6u);
        const Segment regression = id == AST_LRZONE ? lines[0] : lines[2];
        EXPECT_EQ(regression.first, t->GetPoint(0).Screen());
        EXPECT_EQ(regression.second, t->GetPoint(1).Screen());
        for (const TPoint& p : Pixels(regression.first, regression.second))
            EXPECT_NE(t->HitTest(p), kAidHitNone) << p.x << "," << p.y;
        if (id == AST_LRCHANNEL) {
            // Rising one per bar from 5 at bar 14, the fit would pass the top value, 10, near bar
            // 19.
            EXPECT_EQ(lines[4].second.x == 400 || lines[4].second.y == 0, true);
        }
    }
    // Anchor 2 left of anchor 1: nothing drawn, hit only on the anchors.
    PAidShapeLRZone back;
    back.SetOwner(&owner);
    back.SetDataRect(PTDataRect{0, 10.0f, 40, 0.0f});
    back.SetScreenRect(kPane);
    back.AddPoint(PTPoint::PTIndexPoint{data.GetBarIndex(14), 5.0f});
    back.AddPoint(PTPoint::PTIndexPoint{data.GetBarIndex(10), 1.0f});
    RecordingDC dc;
    EXPECT_FALSE(back.Draw(dc));
    EXPECT_EQ(back.HitTest(back.GetPoint(1).Screen()), 2);
}
