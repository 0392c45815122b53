/*
 * Checks the straight-line tools: a line across the whole pane, a clipped segment, three parallels
 * and a rectangle. Anchors are given in pixels, and the resulting ends are read either from the
 * recorded calls or from the tools' getters, which work without a Draw. Hit tests use the same
 * geometry and report an anchor number ahead of a body hit. Several cases put anchors far outside
 * the pane, where coordinate differences no longer fit in an int.
 */
#include "PAidShapeLines.h"
#include "ToolTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace platform::gdi;
using namespace tooltest;

namespace {
}

// The line is extended past both anchors to the pane's edges. In the first row the slope is -1/2,
// so it passes x 0 at y 150 and reaches y 0 at x 300, before the right edge. A line lying on the
// top or left edge is refused, while two equal anchors give a horizontal instead of an undefined
// slope.
TEST(PAidShapeLinesTest, BeeLineRunsAcrossThePaneAndStopsAtTheEdgeItMeets)
{
    struct Case { TPoint a, b; bool drawn; TPoint s, e; };
    const Case cases[] = {
        {{100, 100}, {200, 50}, true, {0, 150}, {300, 0}},   // right end meets the top first
        {{50, 120}, {300, 120}, true, {0, 120}, {400, 120}}, // horizontal
        {{50, 0}, {300, 0}, false, {}, {}},                  // horizontal on the top edge
        {{120, 40}, {120, 80}, true, {120, 0}, {120, 300}},  // vertical
        {{0, 40}, {0, 80}, false, {}, {}},                   // vertical on the left edge
        {{70, 70}, {70, 70}, true, {0, 70}, {400, 70}},      // one point: the horizontal through it
    };
    for (const Case& c : cases) {
        PAidShapeBeeLine t;
        Place(t, kPane, {c.a, c.b});
        RecordingDC dc;
        EXPECT_EQ(t.Draw(dc), c.drawn) << c.a.x << "," << c.a.y;
        const auto lines = Lines(dc);
        // Refused rows hold no ends to compare, so they stop after the check that nothing was
        // recorded.
        if (!c.drawn) {
            EXPECT_TRUE(dc.DrawCalls().empty());
            continue;
        }
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], (Segment{c.s, c.e})) << c.a.x << "," << c.a.y;
        EXPECT_EQ(dc.CallsNamed("LineTo")[0].pen.color, t.GetColor());
    }
}

TEST(PAidShapeLinesTest, BeeLineHitsAnchorsThenBodyWithinThreePixels)
{
    PAidShapeBeeLine t;
    Place(t, kPane, {{100, 100}, {200, 100}});
    // This point is also within 3 px of the line, so the result 1 shows that anchors are tested
    // before the body.
    EXPECT_EQ(t.HitTest({101, 101}), 1);
    EXPECT_EQ(t.HitTest({199, 98}), 2);
    EXPECT_EQ(t.HitTest({350, 103}), kAidHitBody);
    EXPECT_EQ(t.HitTest({350, 104}), kAidHitNone);
    PAidShapeBeeLine dot;
    Place(dot, kPane, {{70, 70}, {70, 70}});
    EXPECT_EQ(dot.HitTest({300, 67}), kAidHitBody);
    EXPECT_EQ(dot.HitTest({300, 74}), kAidHitNone);
    PAidShapeBeeLine one; // one anchor: neither drawn nor hit
    Place(one, kPane, {{70, 70}});
    RecordingDC dc;
    EXPECT_FALSE(one.Draw(dc));
    EXPECT_EQ(one.HitTest({70, 70}), 0);
}

// Unlike the full line, a segment keeps any end that is inside the pane and moves the others along
// its own slope. From (100, 100) to (150, -100) it drops 4 px of y per px of x, so it meets the
// top at x 125.
TEST(PAidShapeLinesTest, SegLineIsClippedToThePane)
{
    struct Case { TPoint a, b; bool drawn; TPoint s, e; };
    const Case cases[] = {
        {{100, 100}, {200, 50}, true, {100, 100}, {200, 50}},
        {{-100, 200}, {100, 100}, true, {0, 150}, {100, 100}},
        {{300, 100}, {500, 300}, true, {300, 100}, {400, 200}},
        {{100, 100}, {150, -100}, true, {100, 100}, {125, 0}},
        {{-10, 50}, {-10, 100}, false, {}, {}}, // vertical left of the pane
    };
    for (const Case& c : cases) {
        PAidShapeSegLine t;
        Place(t, kPane, {c.a, c.b});
        RecordingDC dc;
        EXPECT_EQ(t.Draw(dc), c.drawn) << c.a.x << "," << c.a.y;
        if (c.drawn) {
            ASSERT_EQ(Lines(dc).size(), 1u);
            EXPECT_EQ(Lines(dc)[0], (Segment{c.s, c.e})) << c.a.x << "," << c.a.y;
        }
    }
}

TEST(PAidShapeLinesTest, SegLineBodyEndsWhereBothRangesEnd)
{
    PAidShapeSegLine t; // steep: x 100..110, y 50..250
    Place(t, kPane, {{100, 50}, {110, 250}});
    EXPECT_EQ(t.HitTest({105, 150}), kAidHitBody);
    // The extended line passes within a pixel of this point, so the miss comes from the segment's
    // ends and not from the distance.
    EXPECT_EQ(t.HitTest({111, 260}), kAidHitNone);     // beyond both ranges
    // Being past one range alone does not end the body, which matters for steep segments where x
    // barely changes.
    EXPECT_EQ(t.HitTest({112, 245}), kAidHitBody);     // beyond x, inside y
    EXPECT_EQ(t.HitTest({120, 150}), kAidHitNone);
}

TEST(PAidShapeLinesTest, EveryPixelOfRandomSegmentsAndLinesHitsTheBody)
{
    // The fixed seed repeats the same engine sequence on each run, so a failing pair can be found
    // again.
    std::mt19937 rng(19);
    std::uniform_int_distribution<int> x(0, 399), y(0, 299);
    for (int n = 0; n < 200; ++n) {
        const TPoint a{x(rng), y(rng)}, b{x(rng), y(rng)};
        // Equal anchors have no direction and are covered by the single-point cases above.
        if (a == b)
            continue;
        PAidShapeSegLine seg;
        Place(seg, kPane, {a, b});
        PAidShapeBeeLine ray;
        Place(ray, kPane, {a, b});
        // Both tools are walked through their shared base type: the segment between its ends, the
        // full line from edge to edge.
        for (PAidShapeBeeLine* t : {static_cast<PAidShapeBeeLine*>(&seg), &ray})
            for (const TPoint& p : Pixels(t->GetLineStart(), t->GetLineEnd()))
                ASSERT_NE(t->HitTest(p), kAidHitNone) << p.x << "," << p.y << " on " << a.x << "," << a.y << "-" << b.x << "," << b.y;
    }
}

// Anchors at plus and minus 2^30 are 2^31 apart, too much for a 32-bit int. The clipped ends must
// still land on the pane, with one pixel allowed for rounding.
TEST(PAidShapeLinesTest, FarAnchorsGiveFiniteClippedEnds)
{
    const int big = 1 << 30;
    for (auto anchors : {std::pair<TPoint, TPoint>{{-big, -big}, {big, big - 7}},
                         std::pair<TPoint, TPoint>{{-big, 5}, {big, 6}},
                         std::pair<TPoint, TPoint>{{3, -big}, {4, big}}}) {
        PAidShapeSegLine seg;
        Place(seg, kPane, {anchors.first, anchors.second});
        PAidShapeParLine par;
        Place(par, kPane, {anchors.first, anchors.second});
        for (const TPoint& p : {seg.GetLineStart(), seg.GetLineEnd(), par.GetMiddleStart(), par.GetMiddleEnd()}) {
            EXPECT_GE(p.x, kPane.Left - 1);
            EXPECT_LE(p.x, kPane.Right + 1);
            EXPECT_GE(p.y, kPane.Top - 1);
            EXPECT_LE(p.y, kPane.Bottom + 1);
        }
        RecordingDC dc;
        par.Draw(dc);
        seg.Draw(dc);
        EXPECT_NE(seg.HitTest({200, 150}), -1);
    }
}

// All three lines share the slope of the anchors, here -20 / 100, and the outer two are the middle
// one shifted vertically by the anchors' y distance. At x 300 they are therefore at y 80, 60 and
// 40.
TEST(PAidShapeLinesTest, ParLineDrawsThreeParallels)
{
    PAidShapeParLine t;
    Place(t, kPane, {{100, 100}, {200, 80}});
    RecordingDC dc;
    EXPECT_TRUE(t.Draw(dc));
    const auto lines = Lines(dc);
    ASSERT_EQ(lines.size(), 3u);
    // Lower (through (200, 100)), upper (through (100, 80)), middle (through both anchors).
    EXPECT_EQ(lines[0], (Segment{{0, 140}, {400, 60}}));
    EXPECT_EQ(lines[1], (Segment{{0, 100}, {400, 20}}));
    EXPECT_EQ(lines[2], (Segment{{0, 120}, {400, 40}}));
    EXPECT_EQ(t.HitTest({300, 80}), kAidHitBody);  // on the lower line
    EXPECT_EQ(t.HitTest({300, 40}), kAidHitBody);  // on the upper line
    EXPECT_EQ(t.HitTest({300, 60}), kAidHitBody);  // on the middle line
    // Halfway between the middle and lower lines, about 10 px from each, so the space between
    // parallels is no part of the body.
    EXPECT_EQ(t.HitTest({300, 70}), kAidHitNone);
}

// With slope -1 the lines are y = 300 - x, 200 - x and 100 - x. The upper one must leave through
// the top at x 100; pulling only its y back to 0 at the far end would bend it away from the
// others. GetLineStart gives the lower line.
TEST(PAidShapeLinesTest, ParLineOuterEndsMoveToTheEdgeAlongTheirOwnLine)
{
    PAidShapeParLine t;
    Place(t, kPane, {{100, 100}, {200, 0}}); // dy = -100: upper line runs off the top
    EXPECT_EQ(t.GetUpperStart(), (TPoint{0, 100}));
    EXPECT_EQ(t.GetUpperEnd(), (TPoint{100, 0}));
    EXPECT_EQ(t.GetMiddleEnd(), (TPoint{200, 0}));
    EXPECT_EQ(t.GetLineStart(), (TPoint{0, 300}));
}

// The upper line cannot be made by shifting a middle line that is already clamped, because the
// clamp would swallow part of the 1.2e9 offset and change the slope.
TEST(PAidShapeLinesTest, ParLineWithFarAnchorsKeepsTheSlopeOfItsUpperLine)
{
    // Slope -10, anchors far below and above the pane: the middle line passes the pane's
    // left edge at 1.2e9 + 150, beyond the screen limit, and the upper one (shifted by
    // dy = -1.2e9) enters the pane at (0, 150) and leaves it through the top at x = 15.
    PAidShapeParLine t;
    Place(t, kPane, {{20000000, 1000000150}, {140000000, -199999850}});
    EXPECT_EQ(t.GetUpperStart(), (TPoint{0, 150}));
    EXPECT_EQ(t.GetUpperEnd(), (TPoint{15, 0}));
}

TEST(PAidShapeLinesTest, RectangleDrawsOnlyTheSidesInsideThePane)
{
    PAidShapeRectangle t;
    Place(t, kPane, {{-50, 100}, {200, 200}});
    RecordingDC dc;
    EXPECT_TRUE(t.Draw(dc));
    // The left side at x -50 is dropped, and the top and bottom sides begin at x 0. The order is
    // right, top, bottom.
    EXPECT_EQ(Lines(dc), (std::vector<Segment>{{{200, 100}, {200, 200}}, {{0, 100}, {200, 100}}, {{0, 200}, {200, 200}}}));
    PAidShapeRectangle flat;
    Place(flat, kPane, {{10, 100}, {200, 100}});
    RecordingDC none;
    // Without height there is no rectangle, so Draw refuses.
    EXPECT_FALSE(flat.Draw(none));
}

// Each side is hit up to 3 px away on either side, while the interior misses, so a click inside
// does not pick the rectangle. The corner (200, 200) is on two sides but returns 2, as the anchor
// wins.
TEST(PAidShapeLinesTest, RectangleEdgesHitWithinThreePixels)
{
    PAidShapeRectangle t;
    Place(t, kPane, {{100, 100}, {200, 200}});
    struct Case { TPoint p; int code; };
    for (Case c : {Case{{150, 97}, 255}, Case{{150, 103}, 255}, Case{{150, 96}, 0}, Case{{150, 104}, 0},
                   Case{{203, 150}, 255}, Case{{204, 150}, 0}, Case{{150, 150}, 0}, Case{{200, 200}, 2}})
        EXPECT_EQ(t.HitTest(c.p), c.code) << c.p.x << "," << c.p.y;
}
