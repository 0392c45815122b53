/*
 * Checks the edges of point conversion, shape editing, hit routines and filling around holes. A
 * point has a data half (bar and value) and a screen half (pixels), each worked out from the other
 * through a data and a screen rectangle; reading a screen half that is not set throws. The shape
 * tests supply the rectangles one at a time to show when conversion starts, and the fill test
 * replays recorded draw calls on a pixel grid.
 */
#include "PShape.h"
#include "PShapeDraw.h"
#include "platform/gdi/RecordingDC.h"

#include <gtest/gtest.h>

#include <vector>

#include <string>

namespace {

class TestShape : public PShape {
public:
    bool Draw(DeviceContext&) override { return true; }
    int HitTest(const TPoint&) override { return 0; }
};

// The fields run first bar, top value, last bar, bottom value. Together with kScreen this makes
// one bar one pixel wide and one pixel 0.01 of value high.
const PTDataRect kData{100, 2.0f, 200, 1.0f};
const TRect kScreen{10, 20, 110, 120};

} // namespace

// Heights are measured up from the bottom edge: value 1.5 is 50 pixels above the bottom, so y =
// 120 - 50 = 70. Halves round away from zero before that subtraction, so 2.5 gives 10 - 3 = 7 and
// -2.5 gives 10 + 3 = 13.
TEST(PTPointTest, ToScreenTable)
{
    struct Case {
        int bar;
        float value;
        PTDataRect d;
        TRect r;
        bool usable;
        TPoint expect;
    };
    const Case cases[] = {
        {100, 1.0f, kData, kScreen, true, {10, 120}},                 // first bar, bottom value
        {200, 2.0f, kData, kScreen, true, {110, 20}},                 // last bar, top value
        {150, 1.5f, kData, kScreen, true, {60, 70}},                  // centre
        {5, 0.0f, {0, 10.0f, 2, 0.0f}, {0, 0, 1, 100}, false, {}},   // zero-width plot
        {5, 0.0f, {0, 10.0f, 2, 0.0f}, {0, 0, 100, 1}, false, {}},   // one pixel high
        {5, 0.0f, {3, 10.0f, 3, 0.0f}, {0, 0, 100, 100}, false, {}}, // no bars
        {5, 1.0f, {0, 1.0f, 10, 1.0f}, {0, 0, 100, 100}, false, {}}, // flat window
        {1, 2.5f, {0, 10.0f, 10, 0.0f}, {0, 0, 25, 10}, true, {3, 7}},     // qx = 2.5 -> 3, qy = 2.5 -> 3
        {-1, -2.5f, {0, 10.0f, 10, 0.0f}, {0, 0, 25, 10}, true, {-3, 13}}, // -2.5 -> -3
        {0, 1e30f, {0, 10.0f, 10, 0.0f}, {0, 0, 100, 100}, true, {0, 100 - PTPoint::kScreenLimit}}, // saturates
        {0, -1e30f, {0, 10.0f, 10, 0.0f}, {0, 0, 100, 100}, true, {0, PTPoint::kScreenLimit}},
    };
    int row = 0;
    for (const Case& c : cases) {
        PTPoint p(c.bar, c.value);
        EXPECT_EQ(p.ToScreen(c.d, c.r), c.usable) << "row " << row;
        // A refused conversion has to leave the point without a screen half, not merely return
        // false.
        EXPECT_EQ(p.HasScreen(), c.usable) << "row " << row;
        if (c.usable) {
            EXPECT_EQ(p.Screen(), c.expect) << "row " << row;
        }
        ++row;
    }
}

// Bar 160 and value 1.25 land on pixel (70, 95). The way back recovers the bar exactly, but the
// value only to within the 0.01 that one pixel covers.
TEST(PTPointTest, ToDataInvertsToScreen)
{
    PTPoint p(160, 1.25f);
    ASSERT_TRUE(p.ToScreen(kData, kScreen));
    PTPoint q(p.Screen());
    ASSERT_TRUE(q.ToData(kData, kScreen));
    EXPECT_EQ(q.Data().index, 160);
    EXPECT_NEAR(q.Data().value, 1.25f, 0.01f);
    PTPoint r(5, 5);
    EXPECT_FALSE(r.ToData(kData, TRect{0, 0, 1, 1}));
    EXPECT_FALSE(r.HasData());
}

TEST(PTPointTest, UnsetHalfThrows)
{
    PTPoint p;
    EXPECT_THROW(
        {
            try {
                (void)p.Screen();
            } catch (const std::exception& e) {
                EXPECT_STREQ(e.what(), "PMustInitObj error: visited before initialized!");
                // Rethrown so that EXPECT_THROW still sees the exception after its text has been
                // checked.
                throw;
            }
        },
        std::exception);
}

// A stored point gets its screen half only once both rectangles are known. From then on an edit of
// either half refreshes the other: pixel x = 10 is the left edge, hence bar 100.
TEST(PShapeTest, ScreenHalfFollowsRectangles)
{
    TestShape s;
    s.AddPoint(PTPoint::PTIndexPoint{150, 1.5f});
    EXPECT_FALSE(s.GetPoint(0).HasScreen());
    s.SetDataRect(kData);
    EXPECT_FALSE(s.GetPoint(0).HasScreen());
    s.SetScreenRect(kScreen);
    EXPECT_EQ(s.GetPoint(0).Screen(), (TPoint{60, 70}));
    s.EditPoint(0, PTPoint::PTIndexPoint{200, 2.0f});
    EXPECT_EQ(s.GetPoint(0).Screen(), (TPoint{110, 20}));
    s.EditPoint(0, TPoint{10, 120});
    EXPECT_EQ(s.GetPoint(0).Data().index, 100);
}

// With only a screen rectangle, a pixel position cannot be turned into a bar and value, so adding
// it throws and the count stays 0. A point given as bar and value needs no rectangle.
TEST(PShapeTest, FailuresChangeNothing)
{
    TestShape s;
    s.SetScreenRect(kScreen);
    EXPECT_THROW(s.AddPoint(TPoint{1, 2}), std::exception);
    EXPECT_EQ(s.GetPointCount(), 0);
    s.AddPoint(PTPoint::PTIndexPoint{1, 1.0f});
    auto expectText = [](auto fn, const char* text) {
        try {
            fn();
            ADD_FAILURE() << "no throw";
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), text);
        }
    };
    expectText([&] { s.EditPoint(1, PTPoint::PTIndexPoint{1, 1.0f}); }, "PShape::EditPoint error: Pno out of range!");
    expectText([&] { (void)s.GetPoint(1); }, "PShape::GetPoint error: Pno out of range!");
    expectText([&] { (void)s.GetPoint(-1); }, "PShape::GetPoint error: Pno out of range!");
}

// Nearness to a point is judged per axis: 3 pixels off on both still counts, 4 on one does not. A
// level segment already misses at 1 pixel, while the diagonal one accepts 2.
TEST(HitRoutines, NearPointAndSegment)
{
    EXPECT_TRUE(IsNearPoint({10, 10}, {13, 7}));
    EXPECT_FALSE(IsNearPoint({10, 10}, {14, 10}));
    EXPECT_FALSE(IsNearPoint({10, 10}, {10, 6}));
    EXPECT_TRUE(IsNearSegment({50, 10}, {0, 10}, {100, 10}));
    EXPECT_FALSE(IsNearSegment({50, 11}, {0, 10}, {100, 10}));
    EXPECT_TRUE(IsNearSegment({5, 5}, {3, 3}, {3, 3}));
    EXPECT_TRUE(IsNearSegment({50, 52}, {0, 0}, {100, 100}));
    EXPECT_FALSE(IsNearSegment({50, 60}, {0, 0}, {100, 100}));
    // Extreme coordinates do not overflow.
    EXPECT_TRUE(IsNearSegment({0, 0}, {-2000000000, -2000000000}, {2000000000, 2000000000}));
}

// Counts how often each pixel is painted, so that a gap, a pixel painted twice where holes overlap
// and paint outside the area all show up as a wrong count.
TEST(FillRectExcept, EveryPixelOutsideTheHolesOnceAndNoOther)
{
    using platform::gdi::RecordingDC;
    const TRect area{2, 3, 30, 25};
    struct Case {
        const char* name;
        std::vector<TRect> holes;
    };
    const Case cases[] = {
        {"no holes", {}},
        {"an axis column each side and a strip below",
         {{2, 3, 8, 20}, {24, 3, 30, 20}, {2, 20, 30, 25}}},
        {"overlapping and touching holes", {{5, 5, 15, 15}, {10, 10, 20, 20}, {20, 5, 25, 10}}},
        {"holes reaching outside the area", {{-5, -5, 4, 40}, {28, 0, 100, 4}, {0, 24, 40, 90}}},
        {"empty holes and holes beside the area", {{10, 10, 10, 20}, {12, 12, 20, 12}, {40, 3, 50, 25}}},
        {"a hole over everything", {{0, 0, 40, 40}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingDC dc;
        FillRectExcept(dc, area, 0x123456, c.holes);
        std::vector<int> count(40 * 40, 0);
        for (const auto& call : dc.DrawCalls()) {
            ASSERT_EQ(call.op, "FillSolidRect");
            ASSERT_EQ(call.args[4], 0x123456);
            // The arguments are left, top, right and bottom, with right and bottom exclusive.
            for (int y = call.args[1]; y < call.args[3]; ++y)
                for (int x = call.args[0]; x < call.args[2]; ++x)
                    ++count[static_cast<size_t>(y * 40 + x)];
        }
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                bool inHole = false;
                for (const TRect& h : c.holes)
                    inHole = inHole || h.Contains(TPoint{x, y});
                const int expected = area.Contains(TPoint{x, y}) && !inHole ? 1 : 0;
                ASSERT_EQ(count[static_cast<size_t>(y * 40 + x)], expected) << x << "," << y;
            }
    }
}
