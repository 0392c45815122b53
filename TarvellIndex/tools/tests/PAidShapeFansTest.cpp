/*
 * Checks the tools that spread rays from their first anchor and those that draw horizontal levels
 * between two anchor values. Fans are placed by pixel anchors and their recorded line ends are
 * compared with slopes worked out by hand. Level tools are placed by data values, so the expected
 * heights go through yOf, at 3 px per unit of value. Both groups are also probed with HitTest,
 * including set-ups in which Draw must refuse or a level lies off the pane.
 */
#include "PAidShapeFans.h"
#include "ToolTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace platform::gdi;
using namespace tooltest;

namespace {

// Values of the pane (0..100 over 300 px) at a screen y.
int yOf(float value) { return static_cast<int>(std::lround((100.0f - value) * 3.0f)); }
} // namespace

// Every ray starts at anchor one and is extended to the edge of the pane it meets first. The box
// has a height of 50, and the top edge is 200 above anchor one, so a ray aimed at the box's far
// side is stretched four times: ray 5 goes 14 * 4 = 56 px right and ends at x 156.
TEST(PAidShapeFansTest, GunsLineRaysPassThroughFifthsOfTheBox)
{
    PAidShapeGunsLine t; // dx = 14 -> sx = 2; dy = -50 -> sy = -10
    Place(t, kPane, {{100, 200}, {114, 150}});
    // The indices below follow the drawing order, with ray k at index k - 1.
    ASSERT_EQ(t.GetRayCount(), 9);
    RecordingDC dc;
    EXPECT_TRUE(t.Draw(dc));
    const auto lines = Lines(dc);
    ASSERT_EQ(lines.size(), 9u);
    for (const auto& l : lines)
        EXPECT_EQ(l.first, (TPoint{100, 200}));
    // Rays 1-4 through x1 + 2, 4, 6, 8 at y2: the top edge at x1 + 4 k * 2 (height 200 = 4 x 50).
    for (int k = 1; k <= 4; ++k)
        EXPECT_EQ(lines[static_cast<size_t>(k - 1)].second, (TPoint{100 + 8 * k, 0})) << k;
    EXPECT_EQ(lines[4].second, (TPoint{156, 0})); // through P2
    EXPECT_EQ(dc.CallsNamed("LineTo")[4].pen.style, PS_SOLID);
    EXPECT_EQ(dc.CallsNamed("LineTo")[0].pen.style, PS_DOT);
    // Ray 6 through (114, 190): would leave the right edge above the pane, so it ends
    // on the top edge at x = 100 + 14 / 10 * 200.
    EXPECT_EQ(lines[5].second, (TPoint{380, 0}));
    // Ray 5 has risen 100 px here, twice the box height, so its x is 100 + 2 * 14 = 128.
    EXPECT_EQ(t.HitTest({128, 100}), kAidHitBody); // on ray 5
    EXPECT_EQ(t.HitTest({300, 290}), kAidHitNone);
}

// A fan opens to the right only. With anchor two on the left, Draw returns false and records
// nothing, yet the anchors can still be hit, so a user can grab one and drag it back.
TEST(PAidShapeFansTest, FansRefuseAnchorTwoLeftOfAnchorOne)
{
    PAidShapeGunsLine g;
    Place(g, kPane, {{200, 200}, {150, 150}});
    PAidShapeSRLine s;
    Place(s, kPane, {{200, 200}, {150, 150}});
    for (PAidShapeFan* t : {static_cast<PAidShapeFan*>(&g), static_cast<PAidShapeFan*>(&s)}) {
        RecordingDC dc;
        EXPECT_FALSE(t->Draw(dc));
        EXPECT_TRUE(dc.DrawCalls().empty());
        EXPECT_EQ(t->HitTest({150, 150}), 2);
        // This point is on the extended line through both anchors, so a miss shows that no ray is
        // there to be hit.
        EXPECT_EQ(t->HitTest({100, 100}), kAidHitNone);
    }
}

// Degenerate anchors must still give rays with bounded ends and a successful Draw. Equal x values
// are accepted, unlike an anchor two to the left. In the last row the x distance is 2^31, one more
// than a 32-bit int can hold, so the differences need a wider type.
TEST(PAidShapeFansTest, FlatNarrowAndOffPaneFansGiveLimitingRays)
{
    struct Case { TPoint a, b; };
    const Case cases[] = {
        {{100, 150}, {200, 150}},       // flat: all rays horizontal
        {{100, 150}, {103, 100}},       // narrower than five pixels
        {{100, 150}, {100, 250}},       // vertical
        {{500, 150}, {502, 100}},       // right of the pane
        {{-50, -40}, {-48, -10}},       // above and left of the pane
        {{-(1 << 30), 1 << 30}, {1 << 30, -(1 << 30)}},
    };
    for (const Case& c : cases) {
        PAidShapeGunsLine g;
        Place(g, kPane, {c.a, c.b});
        PAidShapeSRLine s;
        Place(s, kPane, {c.a, c.b});
        // Both fans are viewed through their common base, so one loop checks ray ends and drawing
        // for the two kinds.
        for (PAidShapeFan* t : {static_cast<PAidShapeFan*>(&g), static_cast<PAidShapeFan*>(&s)}) {
            ASSERT_GT(t->GetRayCount(), 0);
            for (int k = 0; k < t->GetRayCount(); ++k) {
                const TPoint e = t->GetRayEnd(k);
                EXPECT_LE(std::llabs(e.x), 1LL << 30);
                EXPECT_LE(std::llabs(e.y), 1LL << 30);
            }
            RecordingDC dc;
            EXPECT_TRUE(t->Draw(dc));
        }
        // With no height to divide, all nine rays fall on one horizontal that ends at the right
        // edge.
        if (c.a.y == c.b.y) {
            for (int k = 0; k < 9; ++k)
                EXPECT_EQ(g.GetRayEnd(k), (TPoint{400, 150})) << k;
        }
    }
}

// The anchors are 60 px apart both ways, so the solid ray has slope 1 and climbs the 200 px to the
// top edge at x 300. It is recorded last, at index 2.
TEST(PAidShapeFansTest, SRLineSolidRayReachesTheTopEdge)
{
    PAidShapeSRLine t;
    Place(t, kPane, {{100, 200}, {160, 140}});
    RecordingDC dc;
    EXPECT_TRUE(t.Draw(dc));
    const auto lines = Lines(dc);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], (Segment{{100, 200}, {300, 0}}));
    EXPECT_EQ(dc.CallsNamed("LineTo")[2].pen.style, PS_SOLID);
    // Slope 1/3 over the 300 px to the right edge gives a rise of 100.
    EXPECT_EQ(lines[0].second, (TPoint{400, 200 - 100})); // third of the height: slope 1/3
    EXPECT_EQ(t.HitTest({250, 50}), kAidHitBody);
}

TEST(PAidShapeFansTest, LevelsShowLabelsAndValuesAtTheirHeights)
{
    struct Case { int id; float v1, v2; std::vector<float> levels; std::vector<std::string> texts; };
    // The first two levels are the anchor values, the others are anchor one plus a ratio of the
    // difference: 10 + 0.382 * 10 = 13.82. Only those ratio levels carry text, as a label followed
    // by its value, hence 10 texts for 7 levels and 6 texts for 5.
    const Case cases[] = {
        {AST_GOLDLINE, 10.0f, 20.0f, {10.0f, 20.0f, 13.82f, 15.0f, 16.18f, 26.18f, 36.18f},
         {"38.2% ", "13.820", "50%   ", "15.000", "61.8% ", "16.180", "161.8%", "26.180", "261.8%", "36.180"}},
        {AST_PERLINE, 10.0f, 20.0f, {10.0f, 20.0f, 12.5f, 15.0f, 17.5f},
         {"25%", "12.500", "50%", "15.000", "75%", "17.500"}},
    };
    for (const Case& c : cases) {
        auto t = CreateAidShape(c.id);
        t->SetColor(0x00AA00);
        t->SetDataRect(PTDataRect{0, 100.0f, 100, 0.0f});
        t->SetScreenRect(kPane);
        t->AddPoint(PTPoint::PTIndexPoint{10, c.v1});
        t->AddPoint(PTPoint::PTIndexPoint{30, c.v2});
        auto* lv = dynamic_cast<PAidShapeLevels*>(t.get());
        ASSERT_EQ(lv->GetLevelCount(), static_cast<int>(c.levels.size()));
        for (int i = 0; i < lv->GetLevelCount(); ++i) {
            EXPECT_NEAR(lv->GetLevel(i).value, c.levels[static_cast<size_t>(i)], 1e-4) << c.id << " " << i;
            EXPECT_EQ(lv->GetLevel(i).left.x, 0);
            EXPECT_EQ(lv->GetLevel(i).right.x, 400);
            // One pixel of tolerance leaves room for a rounding that differs from yOf.
            EXPECT_NEAR(lv->GetLevel(i).left.y, yOf(c.levels[static_cast<size_t>(i)]), 1);
        }
        RecordingDC dc;
        // A fixed character cell makes text widths predictable for the right-alignment check
        // below.
        dc.SetCharCell(6, 12);
        EXPECT_TRUE(t->Draw(dc));
        std::vector<std::string> texts;
        for (const auto& call : dc.CallsNamed("TextOut")) {
            texts.push_back(call.text);
            EXPECT_EQ(call.textColor, 0x00AA00u);
            EXPECT_EQ(call.bkMode, TRANSPARENT);
        }
        EXPECT_EQ(texts, c.texts) << c.id;
        const auto out = dc.CallsNamed("TextOut");
        // Index 1 is the first value text. It has six characters of 6 px in both rows, so it
        // starts at x 364.
        EXPECT_EQ(out[1].args[0], 400 - 6 * 6); // the value ends at the right edge
        // The anchor levels have no text but do get a line.
        EXPECT_EQ(dc.CallsNamed("LineTo").size(), c.levels.size());
        // The lowest level (anchor 1's) is hit within 2 px below, not at 4.
        EXPECT_EQ(t->HitTest({200, lv->GetLevel(0).left.y + 2}), kAidHitBody);
        EXPECT_EQ(t->HitTest({200, lv->GetLevel(0).left.y + 4}), kAidHitNone);
    }
}

TEST(PAidShapeFansTest, LevelsOutsideThePaneAreHitButNotDrawn)
{
    PAidShapeGoldLine t;
    t.SetDataRect(PTDataRect{0, 100.0f, 100, 0.0f});
    t.SetScreenRect(kPane);
    t.AddPoint(PTPoint::PTIndexPoint{10, 40.0f});
    t.AddPoint(PTPoint::PTIndexPoint{30, 60.0f}); // 2.618 -> 92.36; 1.618 -> 72.36, all inside
    PAidShapeGoldLine high;
    high.SetDataRect(PTDataRect{0, 100.0f, 100, 0.0f});
    high.SetScreenRect(kPane);
    high.AddPoint(PTPoint::PTIndexPoint{10, 50.0f});
    high.AddPoint(PTPoint::PTIndexPoint{30, 80.0f}); // 2.618 -> 128.54: above the pane
    RecordingDC dc;
    EXPECT_TRUE(high.Draw(dc));
    // Six of the seven levels are inside. The 1.618 level is at 98.54, just below the top, and
    // only the 2.618 level is left out.
    EXPECT_EQ(dc.CallsNamed("LineTo").size(), 6u);
    // Value 128.54 maps to about 28.54 * 3 = 86 px above the pane, hence the negative y.
    const int y = high.GetLevel(6).left.y;
    ASSERT_LT(y, 0);
    EXPECT_EQ(high.HitTest({200, y + 2}), kAidHitBody);
    PAidShapeGoldLine flat;
    flat.SetDataRect(PTDataRect{0, 100.0f, 100, 0.0f});
    flat.SetScreenRect(kPane);
    flat.AddPoint(PTPoint::PTIndexPoint{10, 50.0f});
    flat.AddPoint(PTPoint::PTIndexPoint{30, 50.0f});
    RecordingDC none;
    EXPECT_FALSE(flat.Draw(none));
    // Equal anchor values leave no range to divide, so nothing is hit even at y 150, where value
    // 50 lies.
    EXPECT_EQ(flat.HitTest({200, 150}), kAidHitNone);
}
