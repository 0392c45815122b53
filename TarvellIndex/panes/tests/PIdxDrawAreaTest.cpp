/*
 * Checks the value scale of an indicator pane and the axis labels that follow from it, by painting
 * into a recording device context and reading back the texts, positions and colours. Each pane is
 * built in the same order: add an indicator with one line, set the rectangle, then set the visible
 * bars, after which the top and bottom values can be read or the pane drawn. Other cases feed in
 * values that are hard to scale and check limits on margin, title height and arguments.
 */
#include "PIdxDrawArea.h"
#include "PModulePath.h"
#include "PUtilData.h"
#include "platform/gdi/RecordingDC.h"

#include <wkl/common/PException.h>
#include <wkl/common/PSingletonHolder.h>

#include <gtest/gtest.h>

#include <cfloat>
#include <chrono>
#include <limits>

using platform::gdi::RecordingDC;

namespace {

// Adds an indicator without a definition whose one line holds the given values on
// bars 0..n-1 (the line is added after the pane has set the indicator up, which clears
// the points of its shapes).
void addLineIndex(PIdxDrawArea& pane, const std::vector<float>& values)
{
    pane.AddIndex(new PIndex(0, 9, 1));
    auto line = std::make_unique<PSimpleLine>(0);
    for (size_t i = 0; i < values.size(); ++i)
        line->AddPoint(PTPoint::PTIndexPoint{static_cast<int>(i), values[i]});
    // The line goes to the last indicator in the list, which is the one just added.
    pane.GetIndexes().back()->AddShape(std::move(line));
}

std::unique_ptr<PIdxDrawArea> pane(const std::vector<float>& values, int height, bool title = false)
{
    auto p = std::make_unique<PIdxDrawArea>(!title, false, 60, 9, 1, false);
    addLineIndex(*p, values);
    p->SetRect(TRect{0, 0, 600, height});
    p->SetRange(0, 4.0f, 1.0f);
    return p;
}

// Texts drawn at the left axis (right-aligned against x = 88).
std::vector<std::string> leftLabels(const RecordingDC& dc)
{
    // The first argument of a recorded TextOut is its x position. The texts are kept in the order
    // drawn, so the tests also fix the order of the labels.
    std::vector<std::string> out;
    for (const auto& c : dc.CallsNamed("TextOut"))
        if (c.args[0] < 88)
            out.push_back(c.text);
    return out;
}

} // namespace

TEST(PIdxDrawAreaTest, FlatSeriesScalesOneEitherSide)
{
    auto p = pane({1.5f, 1.5f, 1.5f}, 200);
    // A flat series has no span to divide by, so the range is opened by 1 each way: 1.5 gives 0.5
    // to 2.5.
    EXPECT_FLOAT_EQ(p->GetTopValue(), 2.5f);
    EXPECT_FLOAT_EQ(p->GetBottomValue(), 0.5f);
    EXPECT_FLOAT_EQ(p->GetIndexes()[0]->GetIndexRect().topValue, 2.5f);
}

TEST(PIdxDrawAreaTest, ZeroToHundredOnFourHundredPixelsLabelsEveryTwenty)
{
    auto p = pane({0.0f, 100.0f}, 420, true); // 400 px below the title strip
    RecordingDC dc({800, 600});
    p->Draw(dc, true);
    // 400 px for 100 units is 4 px per unit, so labels 20 units apart stand 80 px from each other.
    EXPECT_EQ(leftLabels(dc), (std::vector<std::string>{"100", "80", "60", "40", "20", "0"}));
    // Labels sit on their values: 60 at 400 - 240 below the strip, centred on its y.
    for (const auto& c : dc.CallsNamed("TextOut"))
        if (c.text == "60" && c.args[0] < 88) {
            // 60 units are 240 px above the bottom, which is y = 180 with the 20 px title strip;
            // the text starts 7 px higher to be centred there, at 173.
            EXPECT_EQ(c.args[1], 20 + 400 - 240 - 7);
        }
}

TEST(PIdxDrawAreaTest, ReferenceLinesReplaceTheAutomaticLabels)
{
    auto p = pane({0.0f, 100.0f}, 420, true);
    p->GetIndexes()[0]->AddReferenceLine(std::make_unique<PReferenceLine>("30"));
    p->GetIndexes()[0]->AddReferenceLine(std::make_unique<PReferenceLine>("70"));
    RecordingDC dc({800, 600});
    p->Draw(dc, true);
    EXPECT_EQ(leftLabels(dc), (std::vector<std::string>{"30", "70"}));
    int right = 0;
    // The right axis starts at 600 - 60 = 540 and its labels 2 px further in. Each comparison adds
    // 1 or 0, so the sum counts the labels there.
    for (const auto& c : dc.CallsNamed("TextOut"))
        right += c.args[0] == 600 - 60 + 2;
    EXPECT_EQ(right, 2);
}

TEST(PIdxDrawAreaTest, ExtremeValuesPaintInBoundedTime)
{
    const float inf = std::numeric_limits<float>::infinity();
    // FLT_MAX minus -FLT_MAX overflows a float, and 1e-30 to 2e-30 is a very narrow span. The NaN
    // comes first because the line takes its first visible point as both extremes, and no later
    // value compares above or below NaN.
    const std::vector<std::vector<float>> series = {
        {1.0f, inf}, {-inf, 1.0f}, {FLT_MAX, -FLT_MAX}, {1e-30f, 2e-30f}, {std::numeric_limits<float>::quiet_NaN(), 1.0f}};
    for (const auto& values : series) {
        const auto start = std::chrono::steady_clock::now();
        auto p = pane(values, 400, true);
        RecordingDC dc({800, 600});
        p->Draw(dc, true);
        // A label loop whose step is lost in rounding would not advance; the bounds on label count
        // and time catch that.
        EXPECT_LT(dc.CallsNamed("TextOut").size(), 400u);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    }
}

TEST(PIdxDrawAreaTest, CentredPaneReadsChangesOnTheRightAxis)
{
    PChartDisplay display;
    display.Decimals = 4;
    PIdxDrawArea p(true, true, 60, 9, 1, false);
    p.SetDisplay(&display);
    addLineIndex(p, {1.30f, 1.32f});
    p.SetRect(TRect{0, 0, 600, 160});
    p.SetRange(0, 4.0f, 1.0f);
    p.SetScreenMid(1.30f);
    // The range must reach equally far both ways from the middle value: if it holds 1.32, it goes
    // down to 1.28 or lower. The tolerance allows for float rounding.
    EXPECT_NEAR(p.GetTopValue() - 1.30f, 1.30f - p.GetBottomValue(), 1e-5);
    RecordingDC dc({800, 600});
    p.Draw(dc, true);
    bool mid = false;
    for (const auto& c : dc.CallsNamed("TextOut")) {
        // The right axis shows the change from the middle value, so the middle itself reads as
        // zero per cent.
        if (c.text == "+0.000%") {
            mid = true;
        }
        if (c.text == "1.3" && c.args[0] < 88) {
            EXPECT_EQ(c.textColor, PUtilData::Instance()->GetColor(CLR_TEXT_BASE));
        }
    }
    EXPECT_TRUE(mid);
}

TEST(PIdxDrawAreaTest, MarginNeverBelowZeroAndNullIndicatorFails)
{
    PIdxDrawArea p(false, false, 60, 9, 1, true);
    p.SetMarginStep(0.5);
    p.WidenValueMargin();
    p.NarrowValueMargin();
    p.NarrowValueMargin();
    // There is one more step down than up, and the margin must stop at 0 instead of turning
    // negative.
    EXPECT_EQ(p.GetValueMargin(), 0.0);
    EXPECT_THROW(p.AddIndex(static_cast<PIndex*>(nullptr)), wkl::XAssertionFailed);
    p.RemoveIndex(5); // out of range: nothing
    // The pane is made with a title strip, but its height decides whether the strip is shown: 21
    // px is too low and 23 px is enough.
    p.SetRect(TRect{0, 0, 100, 21});
    EXPECT_FALSE(p.TitleShown());
    p.SetRect(TRect{0, 0, 100, 23});
    EXPECT_TRUE(p.TitleShown());
}
