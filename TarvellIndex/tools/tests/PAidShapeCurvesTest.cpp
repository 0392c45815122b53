#include "PAidShapeCurves.h"
#include "ToolTestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

using namespace platform::gdi;
using namespace tooltest;

namespace {

// The points of every Polyline call in order.
std::vector<std::vector<TPoint>> Polylines(const RecordingDC& dc)
{
    std::vector<std::vector<TPoint>> out;
    for (const auto& c : dc.CallsNamed("Polyline")) {
        std::vector<TPoint> pts;
        for (size_t i = 0; i + 1 < c.args.size(); i += 2)
            pts.push_back(TPoint{c.args[i], c.args[i + 1]});
        out.push_back(std::move(pts));
    }
    return out;
}
} // namespace

TEST(PAidShapeCurvesTest, SineWaveRepeatsTheQuarterPeriodBothWays)
{
    const SineWave w({100, 200}, {150, 150});
    struct Case { int x, y; };
    for (Case c : {Case{100, 200}, Case{150, 151}, Case{200, 200}, Case{250, 249}, Case{300, 200}, Case{50, 249},
                   Case{0, 200}})
        EXPECT_EQ(w.YAt(c.x), c.y) << c.x;
}

TEST(PAidShapeCurvesTest, SineWaveMatchesTheExtendedPrecisionFormula)
{
    std::mt19937 rng(41);
    std::uniform_int_distribution<int> coord(-3000, 3000);
    for (int n = 0; n < 400; ++n) {
        const TPoint p1{coord(rng), coord(rng)}, p2{coord(rng), coord(rng)};
        if (p1.x == p2.x)
            continue;
        const SineWave w(p1, p2);
        for (int x = -2500; x <= 2500; x += 13) {
            const long double phase = (static_cast<long double>(x) - p1.x) * 3.14159L / (2.0L * p2.x - 2.0L * p1.x);
            const long double y = p1.y + std::trunc(std::sin(phase) * (static_cast<long double>(p2.y) - p1.y));
            ASSERT_EQ(w.YAt(x), static_cast<int>(y)) << p1.x << "," << p1.y << " " << p2.x << "," << p2.y << " x " << x;
        }
    }
}

TEST(PAidShapeCurvesTest, SineWaveAcrossColumnsEqualsEachColumn)
{
    // Waves of every size, including ones whose values land on whole numbers (a
    // quarter period of whole columns) and ones past the double fast path.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> small(-3000, 3000);
    std::uniform_int_distribution<int> huge(-2000000000, 2000000000);
    for (int n = 0; n < 300; ++n) {
        TPoint p1{small(rng), small(rng)}, p2{small(rng), small(rng)};
        if (n % 5 == 0)
            p2 = {p1.x + 50 * (1 + n % 7), p1.y + 100}; // y = p1.y + 100 sin(...) meets whole numbers
        if (n % 11 == 0)
            p2.y = huge(rng);
        if (n % 13 == 0)
            p2.x = p1.x + 1; // a phase that grows past the fast path
        if (p1.x == p2.x)
            continue;
        const SineWave w(p1, p2);
        const long long from = -2000 + n, to = 2000 + n;
        const std::vector<int> ys = w.YAcross(from, to);
        ASSERT_EQ(ys.size(), static_cast<size_t>(to - from));
        for (long long x = from; x < to; ++x)
            ASSERT_EQ(ys[static_cast<size_t>(x - from)], w.YAt(x))
                << p1.x << "," << p1.y << " " << p2.x << "," << p2.y << " x " << x;
    }
    EXPECT_TRUE(SineWave({0, 0}, {10, 10}).YAcross(5, 5).empty());
}

TEST(PAidShapeCurvesTest, SineLineJoinsEveryColumnInsideThePane)
{
    PAidShapeSinLine t;
    t.SetColor(0x0000FF);
    t.SetLineWidth(2);
    Place(t, kPane, {{100, 200}, {150, 150}});
    RecordingDC dc;
    ASSERT_TRUE(t.Draw(dc));
    const auto runs = Polylines(dc);
    ASSERT_EQ(runs.size(), 1u); // the wave stays inside: one run from x = 0 to 399
    EXPECT_EQ(runs[0].front(), (TPoint{0, t.GetWave().YAt(0)}));
    EXPECT_EQ(runs[0].back(), (TPoint{399, t.GetWave().YAt(399)}));
    // The run covers the pixels of every column joined to the one before it (each
    // line without its end pixel), and no others.
    auto covered = [](const std::vector<TPoint>& pts) {
        std::set<std::pair<int, int>> out;
        for (size_t i = 1; i < pts.size(); ++i) {
            auto px = Pixels(pts[i - 1], pts[i]);
            px.pop_back();
            for (const TPoint& p : px)
                out.emplace(p.x, p.y);
        }
        return out;
    };
    std::vector<TPoint> columns;
    for (int x = 0; x < 400; ++x)
        columns.push_back(TPoint{x, t.GetWave().YAt(x)});
    EXPECT_EQ(covered(runs[0]), covered(columns));
    EXPECT_LT(runs[0].size(), columns.size()); // level stretches are single pieces
    EXPECT_EQ(dc.CallsNamed("Polyline")[0].pen, (Pen{PS_SOLID, 2, 0x0000FF}));
    EXPECT_EQ(dc.CallsNamed("Rectangle").size(), 2u); // both anchor marks

    // A wave taller than the pane breaks into runs where it leaves [T, B).
    PAidShapeSinLine tall;
    Place(tall, kPane, {{100, 150}, {150, -50}});
    RecordingDC tallDc;
    ASSERT_TRUE(tall.Draw(tallDc));
    const auto tallRuns = Polylines(tallDc);
    ASSERT_GT(tallRuns.size(), 2u);
    for (const auto& run : tallRuns)
        for (const TPoint& p : run) {
            EXPECT_GE(p.y, kPane.Top);
            EXPECT_LT(p.y, kPane.Bottom);
        }
}

TEST(PAidShapeCurvesTest, SineLineRedrawnAfterAMoveOrResizeFollowsIt)
{
    // The wave's pieces are kept between paints: each change of an anchor or of the pane
    // gives the drawing of a tool placed there afresh, and a repaint without one repeats it.
    PAidShapeSinLine t;
    Place(t, kPane, {{100, 200}, {150, 150}});
    auto drawn = [](PAidShapeSinLine& tool) {
        RecordingDC dc;
        tool.Draw(dc);
        return Polylines(dc);
    };
    auto fresh = [&](const TRect& pane, TPoint p1, TPoint p2) {
        PAidShapeSinLine f;
        Place(f, pane, {p1, p2});
        return drawn(f);
    };
    const auto first = drawn(t);
    EXPECT_EQ(drawn(t), first);
    t.EditPoint(1, TPoint{170, 120});
    EXPECT_EQ(drawn(t), fresh(kPane, {100, 200}, {170, 120}));
    t.EditPoint(0, TPoint{60, 180});
    EXPECT_EQ(drawn(t), fresh(kPane, {60, 180}, {170, 120}));
    const TRect narrow{20, 10, 300, 250};
    t.SetScreenRect(narrow);
    const auto resized = drawn(t);
    EXPECT_NE(resized, fresh(kPane, {60, 180}, {170, 120}));
    EXPECT_EQ(resized, fresh(narrow, t.GetPoint(0).Screen(), t.GetPoint(1).Screen()));
    EXPECT_EQ(resized, drawn(t));
    // Half the bars and values on half the pane: the anchors stay where they were on
    // screen, the pane alone changes, and the wave is cut at its new edges.
    t.SetScreenRect(kPane);
    const TPoint a0 = t.GetPoint(0).Screen(), a1 = t.GetPoint(1).Screen();
    drawn(t);
    const TRect half{0, 0, 200, 150};
    t.SetDataRect(PTDataRect{0, 100.0f, 50, 50.0f});
    t.SetScreenRect(half);
    ASSERT_EQ(t.GetPoint(0).Screen(), a0);
    ASSERT_EQ(t.GetPoint(1).Screen(), a1);
    EXPECT_EQ(drawn(t), fresh(half, a0, a1));
    EXPECT_NE(drawn(t), fresh(kPane, a0, a1));
}

TEST(PAidShapeCurvesTest, SineLineDegenerateShapes)
{
    // Both anchors on one vertical: the span of 2|A| centred on anchor 1, clamped.
    PAidShapeSinLine v;
    Place(v, kPane, {{120, 250}, {120, 170}});
    RecordingDC dc;
    ASSERT_TRUE(v.Draw(dc));
    ASSERT_EQ(Lines(dc).size(), 1u);
    EXPECT_EQ(Lines(dc)[0], (Segment{{120, 300}, {120, 170}}));
    EXPECT_EQ(v.HitTest({121, 200}), kAidHitBody);
    EXPECT_EQ(v.HitTest({126, 200}), kAidHitNone);
    // Wholly above the pane: nothing, not even the marks.
    PAidShapeSinLine off;
    Place(off, kPane, {{120, -100}, {120, -120}});
    RecordingDC none;
    EXPECT_FALSE(off.Draw(none));
    EXPECT_TRUE(none.DrawCalls().empty());
    // Same height: the flat line y = y1 across the pane.
    PAidShapeSinLine flat;
    Place(flat, kPane, {{100, 80}, {200, 80}});
    RecordingDC flatDc;
    ASSERT_TRUE(flat.Draw(flatDc));
    ASSERT_EQ(Polylines(flatDc).size(), 1u);
    EXPECT_EQ(Polylines(flatDc)[0].front(), (TPoint{0, 80}));
    EXPECT_EQ(Polylines(flatDc)[0].back(), (TPoint{399, 80}));
    EXPECT_EQ(flat.HitTest({300, 80}), kAidHitBody);
    EXPECT_EQ(flat.HitTest({300, 81}), kAidHitNone); // farther from y1 than |A| = 0
}

TEST(PAidShapeCurvesTest, SineLineHitsItsPathOnlyWithinTheAmplitude)
{
    PAidShapeSinLine t;
    Place(t, kPane, {{100, 200}, {150, 150}});
    EXPECT_EQ(t.HitTest({100, 200}), 1);
    EXPECT_EQ(t.HitTest({150, 150}), 2);
    for (int x = 0; x < 400; x += 7) {
        const int y = t.GetWave().YAt(x);
        EXPECT_NE(t.HitTest({x, y}), kAidHitNone) << x;
    }
    EXPECT_EQ(t.HitTest({200, 230}), kAidHitNone); // crossing at y1, 30 px below
    EXPECT_EQ(t.HitTest({150, 160}), kAidHitNone); // below the crest
    // The crest just beyond the amplitude: on the curve's path but farther than |A|.
    PAidShapeSinLine low;
    Place(low, kPane, {{100, 200}, {150, 196}});
    EXPECT_EQ(low.HitTest({350, 197}), kAidHitBody); // the next crest
    EXPECT_EQ(low.HitTest({350, 195}), kAidHitNone);
}

TEST(PAidShapeCurvesTest, ArcLineDrawsTheHalfEllipseThroughItsApex)
{
    struct Case { TPoint a, b; std::vector<int> args; };
    const Case cases[] = {
        // Right half of the ellipse centred on (0, 50), from (0, 100) through (50, 50) to (0, 0).
        {{0, 100}, {50, 50}, {-50, 0, 50, 100, 0, 100, 0, 0}},
        // Lower half of the ellipse centred on (50, 0), from (0, 0) through (50, 50) to (100, 0).
        {{0, 0}, {50, 50}, {0, -50, 100, 50, 0, 0, 100, 0}},
        // Left half, going up: centre (200, 100), radii -60 and 40.
        {{200, 60}, {140, 100}, {140, 60, 260, 140, 200, 60, 200, 140}},
    };
    for (const Case& c : cases) {
        PAidShapeArcLine t;
        t.SetColor(0x00FF00);
        t.SetLineWidth(3);
        Place(t, kPane, {c.a, c.b});
        RecordingDC dc;
        ASSERT_TRUE(t.Draw(dc));
        const auto arcs = dc.CallsNamed("Arc");
        ASSERT_EQ(arcs.size(), 1u);
        EXPECT_EQ(arcs[0].args, c.args) << c.a.x << "," << c.a.y;
        EXPECT_EQ(arcs[0].pen, (Pen{PS_SOLID, 3, 0x00FF00}));
    }
}

TEST(PAidShapeCurvesTest, ArcLineHitsItsCurveWithinThreePixels)
{
    PAidShapeArcLine right; // centre (100, 150), rx = 80, ry = -50: x from 100 to 180
    Place(right, kPane, {{100, 200}, {180, 150}});
    PAidShapeArcLine lower; // centre (180, 100), rx = 80, ry = 50: y from 100 to 150
    Place(lower, kPane, {{100, 100}, {180, 150}});
    struct Case { PAidShapeArcLine* t; TPoint p; int code; };
    const Case cases[] = {
        {&right, {100, 200}, 1}, {&right, {180, 150}, 2},
        {&right, {140, 110}, kAidHitBody}, {&right, {140, 111}, kAidHitNone}, // 3 and 4 px inside
        {&right, {100, 103}, kAidHitBody}, {&right, {100, 104}, kAidHitNone}, // near the far end
        {&right, {20, 150}, kAidHitNone},                                     // the other half
        {&right, {140, 150}, kAidHitNone},
        {&lower, {140, 147}, kAidHitBody}, {&lower, {140, 148}, kAidHitNone},
        {&lower, {260, 100}, kAidHitBody}, {&lower, {180, 50}, kAidHitNone},  // far end; the upper half
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.t->HitTest(c.p), c.code) << c.p.x << "," << c.p.y;
    // Every column of the curve, from its equation, is hit.
    for (int x = 100; x <= 180; ++x) {
        const double u = x - 100.0;
        const int dy = static_cast<int>(50.0 * std::sqrt(1.0 - u * u / 6400.0));
        EXPECT_NE(right.HitTest({x, 150 - dy}), kAidHitNone) << x;
        EXPECT_NE(right.HitTest({x, 150 + dy}), kAidHitNone) << x;
    }
}

TEST(PAidShapeCurvesTest, ArcLineOnSharedXOrYDrawsNothingAndHitsOnlyAnchors)
{
    for (auto anchors : {std::pair<TPoint, TPoint>{{100, 100}, {100, 200}}, std::pair<TPoint, TPoint>{{100, 100}, {200, 100}}}) {
        PAidShapeArcLine t;
        Place(t, kPane, {anchors.first, anchors.second});
        RecordingDC dc;
        EXPECT_FALSE(t.Draw(dc));
        EXPECT_TRUE(dc.DrawCalls().empty());
        EXPECT_EQ(t.HitTest(anchors.second), 2);
        EXPECT_EQ(t.HitTest({150, 150}), kAidHitNone);
        EXPECT_FALSE(t.GetEllipse().has_value());
    }
    // Moving an anchor onto the other's y keeps the former figure but draws nothing.
    PAidShapeArcLine t;
    Place(t, kPane, {{100, 200}, {180, 150}});
    t.EditPoint(1, TPoint{180, 200});
    ASSERT_TRUE(t.GetEllipse().has_value());
    EXPECT_EQ(t.GetEllipse()->RadiusX(), 80);
    RecordingDC dc;
    EXPECT_FALSE(t.Draw(dc));
}

TEST(PAidShapeCurvesTest, OneAnchorNeitherDrawsNorHits)
{
    PAidShapeSinLine s;
    Place(s, kPane, {{100, 100}});
    PAidShapeArcLine a;
    Place(a, kPane, {{100, 100}});
    for (PAidShape* t : {static_cast<PAidShape*>(&s), static_cast<PAidShape*>(&a)}) {
        RecordingDC dc;
        EXPECT_FALSE(t->IsComplete());
        EXPECT_FALSE(t->Draw(dc));
        EXPECT_EQ(t->HitTest({100, 100}), kAidHitNone);
    }
}

TEST(PAidShapeCurvesTest, FarAnchorsStayFinite)
{
    const int big = 1 << 30;
    for (auto anchors : {std::pair<TPoint, TPoint>{{-big, -big}, {big, big}}, std::pair<TPoint, TPoint>{{5, -big}, {big, 7}},
                         std::pair<TPoint, TPoint>{{3, big}, {3, -big}}}) {
        PAidShapeSinLine s;
        Place(s, kPane, {anchors.first, anchors.second});
        PAidShapeArcLine a;
        Place(a, kPane, {anchors.first, anchors.second});
        RecordingDC dc;
        s.Draw(dc);
        a.Draw(dc);
        for (const auto& c : dc.DrawCalls())
            for (int v : c.args) {
                EXPECT_LE(v, big);
                EXPECT_GE(v, -big);
            }
        EXPECT_NE(s.HitTest({200, 150}), -1);
        EXPECT_NE(a.HitTest({200, 150}), -1);
    }
}

TEST(PAidShapeCurvesTest, RandomSineColumnsAreHit)
{
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> x(0, 399), y(0, 299);
    for (int n = 0; n < 50; ++n) {
        const TPoint a{x(rng), y(rng)}, b{x(rng), y(rng)};
        PAidShapeSinLine t;
        Place(t, kPane, {a, b});
        RecordingDC dc;
        t.Draw(dc);
        for (const auto& run : Polylines(dc))
            for (const TPoint& p : run)
                ASSERT_NE(t.HitTest(p), kAidHitNone) << p.x << "," << p.y << " on " << a.x << "," << a.y << "-" << b.x << "," << b.y;
    }
}
