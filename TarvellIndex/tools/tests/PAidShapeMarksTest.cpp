/*
 * Checks the marks that hang on a single anchor: a text and two arrows. Each is placed at a pixel,
 * drawn into a RecordingDC and compared with the exact recorded call, its font, colour and mode
 * included. Hit tests then probe the area around the anchor, which for the text depends on the
 * size measured by an earlier Draw.
 */
#include "PAidShapeMarks.h"
#include "PUtilData.h"
#include "ToolTestSupport.h"

#include <gtest/gtest.h>

using namespace platform::gdi;
using namespace tooltest;

namespace {
}

// The size is unknown until a Draw has measured the text, so the same tool is probed before and
// after. Five characters of 8 x 13 px give 40 x 13, and the box from (100, 50) to (140, 63)
// includes its far corner.
TEST(PAidShapeMarksTest, TextIsDrawnAtItsAnchorAndHitInItsLastDrawnBox)
{
    Font font;
    font.faceName = "DejaVu Sans";
    font.size = 10;
    font.italic = true;
    PAidShapeText t("abcde", font, 0x0000FF);
    Place(t, kPane, {{100, 50}});
    EXPECT_EQ(t.HitTest({120, 55}), kAidHitNone); // never drawn: only the anchor
    EXPECT_EQ(t.HitTest({102, 52}), kAidHitBody);
    RecordingDC dc;
    dc.SetCharCell(8, 13); // 40 x 13
    EXPECT_TRUE(t.Draw(dc));
    const auto out = dc.CallsNamed("TextOut");
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].args, (std::vector<int>{100, 50}));
    EXPECT_EQ(out[0].text, "abcde");
    EXPECT_EQ(out[0].font, font);
    EXPECT_EQ(out[0].textColor, 0x0000FFu);
    EXPECT_EQ(out[0].bkMode, TRANSPARENT);
    EXPECT_EQ(dc.CallsNamed("Rectangle").size(), 0u); // no anchor marks
    EXPECT_EQ(t.DrawnSize(), (TSize{40, 13}));
    EXPECT_EQ(t.HitTest({140, 63}), kAidHitBody);
    EXPECT_EQ(t.HitTest({141, 50}), kAidHitNone);
    EXPECT_EQ(t.HitTest({99, 40}), kAidHitNone);
}

TEST(PAidShapeMarksTest, ArrowsDrawTheirOutlineInThemeColours)
{
    PAidShapeUpArrow up;
    Place(up, kPane, {{100, 100}});
    RecordingDC dc;
    EXPECT_TRUE(up.Draw(dc));
    auto lines = dc.CallsNamed("Polyline");
    ASSERT_EQ(lines.size(), 1u);
    // The points are x, y pairs. The tip is 6 px above the anchor, and the first point is repeated
    // at the end because Polyline does not close a figure itself.
    EXPECT_EQ(lines[0].args, (std::vector<int>{100, 94, 96, 98, 98, 98, 98, 106, 102, 106, 102, 98, 104, 98, 100, 94}));
    EXPECT_EQ(lines[0].pen.color, PUtilData::Instance()->GetColor(CLR_UPARROW));
    EXPECT_EQ(lines[0].rop2, R2_COPYPEN);

    PAidShapeDownArrow down;
    Place(down, kPane, {{100, 100}});
    RecordingDC dc2;
    EXPECT_TRUE(down.Draw(dc2));
    lines = dc2.CallsNamed("Polyline");
    ASSERT_EQ(lines.size(), 1u);
    // The up arrow mirrored about the anchor's y: each y becomes 200 - y, so the tip moves from 94
    // to 106.
    EXPECT_EQ(lines[0].args, (std::vector<int>{100, 106, 96, 102, 98, 102, 98, 94, 102, 94, 102, 102, 104, 102, 100, 106}));
    EXPECT_EQ(lines[0].pen.color, PUtilData::Instance()->GetColor(CLR_DOWNARROW));
}

// The hit area is a box, not the drawn outline: (104, 100) misses although the head reaches x 104.
// A hit on the anchor itself returns 255 like the rest of the box, not an anchor number.
TEST(PAidShapeMarksTest, ArrowHitBoxes)
{
    PAidShapeUpArrow up;
    Place(up, kPane, {{100, 100}});
    PAidShapeDownArrow down;
    Place(down, kPane, {{100, 100}});
    struct Case { PAidShape* tool; TPoint p; int code; };
    const Case cases[] = {
        {&up, {96, 91}, 255},  {&up, {103, 102}, 255}, {&up, {104, 100}, 0}, {&up, {100, 104}, 0},
        {&up, {100, 100}, 255}, {&down, {100, 108}, 255}, {&down, {100, 109}, 0}, {&down, {96, 97}, 255},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.tool->HitTest(c.p), c.code) << c.tool->GetTypeId() << " " << c.p.x << "," << c.p.y;
}
