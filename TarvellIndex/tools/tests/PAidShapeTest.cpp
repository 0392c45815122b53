/*
 * Exercises the behaviour drawing tools inherit from their base class, using a minimal subclass
 * with two anchors. Layout tests set the data and screen rectangles first and then add anchors,
 * either as bar and value or as pixels, before they draw, hit or move. Storage tests fill the
 * dates and values directly, turn them into text and load that text into a second tool. The rest
 * cover the factory, the distance test for segments and the saved ini keys.
 */
#include "PAidShape.h"
#include "ToolTestSupport.h"
#include "platform/base/IniFile.h"
#include "platform/gdi/RecordingDC.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <chrono>
#include <cmath>
#include <filesystem>

#include <unistd.h>

using namespace platform::gdi;
using tooltest::FixedOwner;

namespace {

// Overrides just the anchor count and type id, so drawing, hit testing and moving run the base
// code. The borrowed type id is what the ini test reads back as 1.
class TwoAnchorTool : public PAidShape {
public:
    int GetAnchorCount() const override { return 2; }
    int GetTypeId() const override { return AST_SEGLINE; }
};

// 100 bars over 500 px (5 px per bar), values 0..100 over 200 px.
const PTDataRect kData{0, 100.0f, 100, 0.0f};
// Rows grow downwards at 2 px per value, so value 75 lies at (100 - 75) * 2 = 50.
const TRect kScreen{0, 0, 500, 200};

} // namespace

TEST(PAidShapeTest, FactoryKnowsNoIdOutsideTheTable)
{
    // Id 8 lies inside the table's range but still yields null, which is why the loop below skips
    // null results.
    for (int id : {-1, 8, 17, 255})
        EXPECT_EQ(CreateAidShape(id), nullptr) << id;
    for (int id = 0; id < AST_COUNT; ++id)
        if (auto tool = CreateAidShape(id)) {
            EXPECT_EQ(tool->GetTypeId(), id);
        }
}

TEST(PAidShapeTest, AnchorsSitOnBarCentresAndHitLastFirst)
{
    FixedOwner owner(4.0f);
    TwoAnchorTool t;
    t.SetOwner(&owner);
    t.SetDataRect(kData);
    t.SetScreenRect(kScreen);
    t.AddPoint(PTPoint::PTIndexPoint{20, 75.0f});
    EXPECT_EQ(t.GetPoint(0).Screen(), (TPoint{102, 50})); // 100 + 4 * 0.5
    // Writing the same position again must not add the half-bar offset a second time.
    t.EditPoint(0, PTPoint::PTIndexPoint{20, 75.0f});
    EXPECT_EQ(t.GetPoint(0).Screen(), (TPoint{102, 50}));
    // Two anchors close together: the last one is tested first.
    TwoAnchorTool u;
    u.SetDataRect(kData);
    u.SetScreenRect(kScreen);
    u.AddPoint(TPoint{100, 50});
    u.AddPoint(TPoint{103, 52});
    // Anchors are numbered from 1 in the result, so 2 is the second one and 0 means no hit.
    EXPECT_EQ(u.HitTest({102, 51}), 2);
    EXPECT_EQ(u.HitTest({96, 50}), 0);
}

TEST(PAidShapeTest, MarksOnlyWellInsideTheRectangle)
{
    struct Case { int x; bool marked; };
    // A mark needs 4 px of room on either side: 4 and 496 pass in a 500 px wide pane, 3 and 497 do
    // not.
    for (Case c : {Case{3, false}, Case{4, true}, Case{496, true}, Case{497, false}}) {
        TwoAnchorTool t;
        t.SetDataRect(kData);
        t.SetScreenRect(kScreen);
        t.AddPoint(TPoint{c.x, 100});
        RecordingDC dc;
        // Draw still returns true when the mark is left out; the tool without anchors below
        // returns false.
        EXPECT_TRUE(t.Draw(dc));
        EXPECT_EQ(dc.CallsNamed("Rectangle").size(), c.marked ? 1u : 0u) << c.x;
        if (c.marked) {
            const auto call = dc.CallsNamed("Rectangle")[0];
            // Drawing an XOR outline twice restores the pixels beneath, and the null brush leaves
            // the inside untouched.
            EXPECT_EQ(call.rop2, R2_XORPEN);
            EXPECT_TRUE(call.brush.null);
        }
    }
    TwoAnchorTool empty;
    RecordingDC dc;
    EXPECT_FALSE(empty.Draw(dc));
}

TEST(PAidShapeTest, MoveKeepsDistancesBetweenAnchors)
{
    FixedOwner owner(5.0f);
    TwoAnchorTool t;
    t.SetOwner(&owner);
    t.SetDataRect(kData);
    t.SetScreenRect(kScreen);
    t.AddPoint(PTPoint::PTIndexPoint{10, 20.0f});
    t.AddPoint(PTPoint::PTIndexPoint{30, 60.0f});
    const TPoint a = t.GetPoint(0).Screen();
    // The grab point is off the anchor by (7, -3), which must cancel out. The drag of 50 px right
    // and 40 px up is then 10 bars and 20 values, taking the anchor from (10, 20) to (20, 40).
    t.BeginMove({a.x + 7, a.y - 3});
    t.MoveTo({a.x + 7 + 50, a.y - 3 - 40});
    const auto p0 = t.GetPoint(0).Data();
    const auto p1 = t.GetPoint(1).Data();
    EXPECT_EQ(p0.index, 20);
    // One pixel is worth half a value, so the tolerance allows for rounding to a pixel.
    EXPECT_NEAR(p0.value, 40.0f, 0.6f);
    EXPECT_EQ(p1.index - p0.index, 20);
    EXPECT_NEAR(p1.value - p0.value, 40.0f, 1e-3f);
}

TEST(PAidShapeTest, SnapToSegmentTable)
{
    struct Case { TPoint p; int x1, y1, x2, y2; bool hit; };
    // A point 2 px off the segment is a hit and 3 px off is a miss. The last row lies on the
    // extended line but past the segment's end, so it misses too.
    const Case cases[] = {
        {{12, 50}, 10, 0, 10, 100, true},
        {{13, 50}, 10, 0, 10, 100, false},
        {{50, 12}, 0, 10, 100, 10, true},
        {{50, 13}, 0, 10, 100, 10, false},
        {{500, 11}, 0, 10, 1000, 12, true},   // nearly flat: every point of it is found
        {{700, 11}, 0, 10, 1000, 12, true},
        {{11, 500}, 10, 0, 12, 1000, true},   // steep
        {{20, 500}, 10, 0, 12, 1000, false},
        {{50, 50}, 0, 0, 100, 100, true},
        {{50, 60}, 0, 0, 100, 100, false},
        {{150, 150}, 0, 0, 100, 100, false},
    };
    for (const Case& c : cases) {
        TPoint p = c.p;
        EXPECT_EQ(SnapToSegment(p, c.x1, c.y1, c.x2, c.y2), c.hit) << c.p.x << "," << c.p.y;
    }
}

TEST(PAidShapeTest, PointsDataWritesSeventeenDigitRuns)
{
    TwoAnchorTool t;
    // The text is the count, then a date and value per anchor, each followed by a space. The date
    // runs from year to milliseconds, and 15 significant digits are more than the nine a float
    // needs to come back unchanged.
    t.dates = {PTDateTime::Make(2011, 2, 15, 9, 30), PTDateTime::Make(2011, 2, 16, 15, 0)};
    t.values = {1.5f, 1.3521f};
    EXPECT_EQ(t.GetPointsDataText(), "2 20110215093000000 1.5 20110216150000000 1.35210001468658 ");
    TwoAnchorTool u;
    u.SetPointsDataText(t.GetPointsDataText());
    EXPECT_EQ(u.dates, t.dates);
    EXPECT_EQ(u.values, t.values);
    u.SetPointsDataText("0 ");
    EXPECT_TRUE(u.dates.empty());
}

TEST(PAidShapeTest, AnchorsAtTheEndsOfTheFloatRangeComeBack)
{
    const float max = FLT_MAX;
    // Written with 15 digits, the largest float becomes 3.40282346638529e38, slightly above itself
    // as a double, so the range check has to allow for rounding.
    const std::vector<float> values = {max, -max, std::nextafter(max, 0.0f), FLT_MIN, -1e-45f};
    TwoAnchorTool t;
    for (size_t i = 0; i < values.size(); ++i)
        t.dates.push_back(PTDateTime::Make(2011, 2, 15, 9, static_cast<std::uint32_t>(i)));
    t.values = values;
    TwoAnchorTool u;
    u.SetPointsDataText(t.GetPointsDataText());
    EXPECT_EQ(u.dates, t.dates);
    EXPECT_EQ(u.values, t.values);
    // Beyond what rounds to a float: refused.
    u.SetPointsDataText("1 20110215093000000 3.4028236e38 ");
    EXPECT_TRUE(u.values.empty());
}

TEST(PAidShapeTest, HostilePointsDataLoadsWhatIsSound)
{
    struct Case { std::string text; size_t anchors; };
    // A count larger than the text holds loads just the pairs present. A bad pair ends the
    // loading, so a good pair after it is not taken either.
    const Case cases[] = {
        {"2147483647 20110215093000000 1.5 ", 1},
        {"9999 20110215093000000 1.5", 1},
        {"2 20110215093000000 1,5 20110216150000000 2 ", 2},       // "1,5" reads as 1
        {"2 201102150930000000 1.5 20110216150000000 2 ", 0},      // 18-digit date
        {"1 20111315093000000 1.5 ", 0},                            // month 13
        {"1 20110215093000000 1e39 ", 0},                           // not a float
        {"1 -20110215093000000 1 ", 0},
        {"x", 0},
        {"", 0},
        {"-5 1 1", 0},
    };
    for (const Case& c : cases) {
        TwoAnchorTool t;
        t.SetPointsDataText(c.text);
        EXPECT_EQ(t.dates.size(), c.anchors) << c.text;
        // A date and a value at the same index form one anchor, so both lists must have equal
        // length.
        EXPECT_EQ(t.values.size(), c.anchors) << c.text;
    }
    EXPECT_EQ(TwoAnchorTool().values.size(), 0u);
    TwoAnchorTool t;
    t.SetPointsDataText("2 20110215093000000 1,5 20110216150000000 2 ");
    EXPECT_EQ(t.values[0], 1.0f);
}

TEST(PAidShapeTest, SaveToIniWritesTheBaseKeys)
{
    // The process id keeps test runs going on at the same time out of each other's directory.
    const auto dir = std::filesystem::temp_directory_path() / ("aidshape_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        platform::IniFile ini(dir / "t.ini");
        TwoAnchorTool t;
        t.SetColor(0x0000FF);
        t.SetLineWidth(2);
        t.SaveToIni(ini, "9.9.AidShapes.0");
        // The default of -1 differs from the expected values, so a missing key fails the check.
        EXPECT_EQ(ini.readInt("9.9.AidShapes.0", "ID", -1), 1);
        EXPECT_EQ(ini.readInt("9.9.AidShapes.0", "color", -1), 255);
        EXPECT_EQ(ini.readInt("9.9.AidShapes.0", "line width", -1), 2);
    }
    std::filesystem::remove_all(dir);
}
