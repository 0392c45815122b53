/*
 * Checks the vertical lines of the two cycle tools by drawing into a RecordingDC and reading back
 * the recorded calls. A test gives the tool its data range and pane, adds anchors by bar index,
 * then compares positions, pen styles and labels with plain bar arithmetic. Both views used here
 * are 10 px per bar, so an expected x is the bar's offset from the left bar times 10, plus 5.
 */
#include "PAidShapeCycles.h"
#include "ToolTestSupport.h"

#include <gtest/gtest.h>

using namespace platform::gdi;
using namespace tooltest;

namespace {
// Bars 0..40 over 400 px: 10 px per bar, lines at bar centres.
const PTDataRect kBars{0, 100.0f, 40, 0.0f};
int xOf(int bar) { return bar * 10 + 5; }

template <class Tool>
void placeBars(Tool& t, FixedOwner& owner, std::initializer_list<int> bars)
{
    t.SetOwner(&owner);
    t.SetDataRect(kBars);
    t.SetScreenRect(kPane);
    for (int b : bars)
        t.AddPoint(PTPoint::PTIndexPoint{b, 50.0f});
}

// Keeps the draw order, so a comparison also checks the direction of repetition: anchors 20 and 15
// must give 205, 155, 105, 55, 5.
std::vector<int> lineXs(const RecordingDC& dc)
{
    std::vector<int> xs;
    for (const auto& l : Lines(dc))
        xs.push_back(l.first.x);
    return xs;
}
} // namespace

TEST(PAidShapeCyclesTest, CycleLinesRepeatOnlyTowardAnchorTwo)
{
    struct Case { int b1, b2; std::vector<int> bars; };
    // The signed step is b2 - b1: 10 and 14 give +4 and stop at 38, because 42 is past the view. A
    // step of zero (12, 12) must give one line and not loop forever.
    const Case cases[] = {
        {10, 14, {10, 14, 18, 22, 26, 30, 34, 38}},
        {20, 15, {20, 15, 10, 5, 0}},
        {-1000000000, -999999990, {}}, // far left: no line reaches the pane... unless on a multiple
        {12, 12, {12}},
    };
    FixedOwner owner(10.0f);
    for (const Case& c : cases) {
        PAidShapeCycleLine t;
        placeBars(t, owner, {c.b1, c.b2});
        RecordingDC dc;
        EXPECT_TRUE(t.Draw(dc));
        std::vector<int> want;
        for (int b : c.bars)
            want.push_back(xOf(b));
        // Replaces the empty list of the far-left row. Bar 40 is a multiple too, but its centre is
        // x 405, outside the 400 px pane.
        if (c.b1 < -1000)
            want = {xOf(0), xOf(10), xOf(20), xOf(30)}; // bars that are multiples of 10 from b1
        EXPECT_EQ(lineXs(dc), want) << c.b1 << "," << c.b2;
        const auto calls = dc.CallsNamed("LineTo");
        // The solid line is the one on anchor one. In the far-left row that bar is out of view, so
        // the first recorded line is a repeat and its style is left unchecked here.
        if (!calls.empty() && c.b1 >= 0) {
            EXPECT_EQ(calls[0].pen.style, PS_SOLID);
        }
        if (calls.size() > 1) {
            EXPECT_EQ(calls[1].pen.style, PS_DOT);
        }
    }
}

TEST(PAidShapeCyclesTest, CycleLineHitsWithinThreePixelsOfAnyLine)
{
    FixedOwner owner(10.0f);
    PAidShapeCycleLine t;
    placeBars(t, owner, {10, 14});
    EXPECT_EQ(t.HitTest({xOf(22) + 3, 10}), kAidHitBody);
    EXPECT_EQ(t.HitTest({xOf(22) + 4, 10}), kAidHitNone);
    // A step of 4 taken backwards from bar 10 would put a line exactly here.
    EXPECT_EQ(t.HitTest({xOf(6), 10}), kAidHitNone); // not repeated backwards
    PAidShapeCycleLine one;
    placeBars(one, owner, {12, 12});
    EXPECT_EQ(one.HitTest({xOf(12) - 3, 290}), kAidHitBody);
}

TEST(PAidShapeCyclesTest, FibonacciZonesAreLabelledWithTheirOffsets)
{
    FixedOwner owner(10.0f);
    PAidShapeFabCycleLine t;
    t.SetOwner(&owner);
    t.SetDataRect(PTDataRect{90, 100.0f, 130, 0.0f});
    t.SetScreenRect(kPane);
    t.AddPoint(PTPoint::PTIndexPoint{100, 50.0f});
    ASSERT_TRUE(t.IsComplete());
    RecordingDC dc;
    EXPECT_TRUE(t.Draw(dc));
    std::vector<std::string> labels;
    std::vector<int> xs;
    for (const auto& c : dc.CallsNamed("TextOut")) {
        labels.push_back(c.text);
        // Labels start 2 px right of their line, so taking 2 off gives the line's x.
        xs.push_back(c.args[0] - 2);
        EXPECT_EQ(c.args[1], 0);
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"0", "1", "2", "3", "5", "8", "13", "21"}));
    std::vector<int> want;
    // Offset 1 occurs once, and 34 would land on bar 134, past the right bar 130.
    for (int b : {100, 101, 102, 103, 105, 108, 113, 121})
        want.push_back((b - 90) * 10 + 5);
    EXPECT_EQ(xs, want);
    EXPECT_EQ(lineXs(dc), want);
    EXPECT_EQ(dc.CallsNamed("LineTo")[0].pen.style, PS_SOLID);
    EXPECT_EQ(t.HitTest({(113 - 90) * 10 + 5 + 3, 200}), kAidHitBody);
    // Offset 17 is no zone; the nearest lines are 40 px away on either side.
    EXPECT_EQ(t.HitTest({(117 - 90) * 10 + 5, 200}), kAidHitNone);

    PAidShapeFabCycleLine right; // anchored at the last visible bar: nothing
    right.SetDataRect(PTDataRect{90, 100.0f, 130, 0.0f});
    right.SetScreenRect(kPane);
    right.AddPoint(PTPoint::PTIndexPoint{130, 50.0f});
    RecordingDC none;
    // Draw reports success even when no line falls in view, so its result does not tell whether
    // anything was painted.
    EXPECT_TRUE(right.Draw(none));
    EXPECT_TRUE(none.CallsNamed("LineTo").empty());
    PAidShapeFabCycleLine left; // anchored left of the view: its later zones show
    left.SetOwner(&owner);
    left.SetDataRect(PTDataRect{90, 100.0f, 130, 0.0f});
    left.SetScreenRect(kPane);
    left.AddPoint(PTPoint::PTIndexPoint{80, 50.0f});
    RecordingDC later;
    left.Draw(later);
    labels.clear();
    for (const auto& c : later.CallsNamed("TextOut"))
        labels.push_back(c.text);
    // Offset 8 ends at bar 88, left of the view, and 55 at bar 135, right of it.
    EXPECT_EQ(labels, (std::vector<std::string>{"13", "21", "34"})); // bars 93, 101, 114
}
