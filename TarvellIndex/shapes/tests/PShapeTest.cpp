#include "PShape.h"
#include "PShapeDraw.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class TestShape : public PShape {
public:
    bool Draw(DeviceContext&) override { return true; }
    int HitTest(const TPoint&) override { return 0; }
};

const PTDataRect kData{100, 2.0f, 200, 1.0f};
const TRect kScreen{10, 20, 110, 120};

} // namespace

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
        EXPECT_EQ(p.HasScreen(), c.usable) << "row " << row;
        if (c.usable) {
            EXPECT_EQ(p.Screen(), c.expect) << "row " << row;
        }
        ++row;
    }
}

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
                throw;
            }
        },
        std::exception);
}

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
