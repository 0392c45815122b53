/*
 * Drives a chart view through synthesized mouse events, key clicks, numbered commands and menu
 * triggers, then checks the state it exposes. Labels are drawn into a RecordingDC with a fixed 7
 * by 14 character cell, so their text and pixel positions can be computed exactly; repainting is
 * checked by comparing images and counting full renders. Settings travel through Chart.ini in the
 * fixture's folder, so a test that needs a setting at start-up writes it before it builds its
 * Chart. The helpers at the top send events and look up bars, and they borrow the client area's
 * selected bar, which they must put back. Hooks such as the hot key lookup outlive a single test
 * and have to be restored.
 */
#include "ViewFixture.h"

#include "PViewLabels.h"

#include <PTimeFunc.h>

#include <platform/base/IniFile.h>
#include <platform/gdi/RecordingDC.h>

#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include "testsupport/Shots.h"

using namespace viewfixture;
using platform::gdi::RecordingDC;

namespace {

// Keeps the drawing order and duplicates, so a caller can count how often the same label was drawn
// as well as print the list when a check fails.
std::vector<std::string> texts(const RecordingDC& dc)
{
    std::vector<std::string> out;
    for (const auto& c : dc.CallsNamed("TextOut"))
        out.push_back(c.text);
    return out;
}

// Gives the first TextOut with exactly this text, or null if there is none. The result points at
// one static slot that the next successful lookup overwrites, so read its args before calling this
// again.
const RecordingDC::Call* textCall(const RecordingDC& dc, const std::string& text)
{
    // Static, because the pointer handed out must stay valid after the loop and the function have
    // ended.
    static RecordingDC::Call found;
    for (const auto& c : dc.CallsNamed("TextOut"))
        if (c.text == text) {
            found = c;
            return &found;
        }
    return nullptr;
}

// Sends a move with no button held, even in the middle of a drag, so the drag tests rely on the
// view remembering the earlier press. sendEvent delivers at once, so view state can be checked
// right after; queued repaints still need processEvents.
void move(QWidget* w, int x, int y)
{
    QMouseEvent e(QEvent::MouseMove, QPointF(x, y), w->mapToGlobal(QPointF(x, y)), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void press(QWidget* w, int x, int y, Qt::MouseButton b = Qt::LeftButton)
{
    // The button is passed twice: once as the cause of the event and once as the set of buttons
    // held after it.
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(x, y), w->mapToGlobal(QPointF(x, y)), b, b, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void release(QWidget* w, int x, int y, Qt::MouseButton b = Qt::LeftButton)
{
    // The held set is empty here, since the released button no longer counts as down.
    QMouseEvent e(QEvent::MouseButtonRelease, QPointF(x, y), w->mapToGlobal(QPointF(x, y)), b, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// The window x of a bar's centre, from the client area's bar point.
int barX(TestView& v, int bar)
{
    PClientArea* c = v.GetClientArea();
    // GetBarPoint has no bar argument and works on the client area's selection, so that selection
    // is moved for a moment.
    c->SetSelectedBar(bar);
    TPoint p;
    // EXPECT rather than ASSERT, because a fatal gtest check needs a function returning void. A
    // failed lookup is reported, but the function still runs on and returns p.x.
    EXPECT_TRUE(c->GetBarPoint(p));
    // The view keeps its own selected bar, which was not touched, so it serves as the source for
    // putting the client area's selection back.
    c->SetSelectedBar(v.GetSelectedBar());
    return p.x;
}

// The first bar whose time is on 2011-02-16 at the given hour and minute (daily: any).
int barOf(TestView& v, int hour, int minute, bool daily)
{
    PClientArea* c = v.GetClientArea();
    for (int i = 0; i < c->GetDataCount(); ++i) {
        // GetSelectedBarTime reads the selected bar, so the scan has to select each candidate in
        // turn.
        c->SetSelectedBar(i);
        const PTDateTime t = c->GetSelectedBarTime();
        if (t.year == 2011 && t.month == 2 && t.day == 16 && (daily || (int(t.hour) == hour && int(t.minute) == minute))) {
            // Both ways out restore the selection; leaving it on the found bar would make the
            // client area and the view disagree.
            c->SetSelectedBar(v.GetSelectedBar());
            return i;
        }
    }
    c->SetSelectedBar(v.GetSelectedBar());
    // No bar matched. Callers must check for this before using the result as an index.
    return -1;
}

// Puts a hook back whatever way the test ends.
template <class T>
struct Restore {
    // Holds a reference to the hook and a copy of its present value, so it must be constructed
    // before the test installs its own function; otherwise the test's function is what gets put
    // back.
    explicit Restore(T& hook) : m_hook(hook), m_saved(hook) {}
    ~Restore() { m_hook = m_saved; }
    T& m_hook;
    T m_saved;
};

class View : public ::testing::Test {
protected:
    // A fixture member outlives the locals of the test body, so the folder is still there while a
    // Chart is being destroyed.
    Folder folder{"zendra_view"};
};

} // namespace

// ---- labels ----

TEST_F(View, CrosshairTimeLabelOfDailyAndMinuteCharts)
{
    // One chart to open, the bar to point at and the label expected there; step is the zoom step
    // to be in force before the bar is looked up.
    struct Case {
        int period;
        int hour, minute;
        const char* code;
        std::string label;
        int step;
    };
    const Case cases[] = {
        {9, 0, 0, "LBLDAY", "2011-2-16(3)", 28}, // a Wednesday
        {2, 9, 5, "LBLMIN", "2/16 9:05", 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Periods from 9 up get ready-made daily bars as well as the ticks; the minute case gets
        // an empty bar list.
        Chart chart(c.period, 1, 1000, 640, SixteenDays(), c.code, c.period >= 9 ? DailyBars() : std::vector<PTTeckData>{});
        TestView& v = *chart.view;
        if (v.GetStepPitch() != c.step)
            v.SetStepPitch(c.step);
        const int bar = barOf(v, c.hour, c.minute, c.period >= 9);
        ASSERT_GE(bar, 0) << v.GetClientArea()->GetDataCount() << " "
                          << v.GetClientArea()->GetSelectedBarTime().day;
        // Bring the bar into view (minute chart: 23,040 bars, the newest are shown).
        const auto range = v.GetClientArea()->GetRange();
        // Scrolling by this difference makes the first visible bar bar - 10. With firstBar 22000
        // and bar 21000 the shift is -1010, giving 20990, so the bar stands ten places in from the
        // left.
        if (bar < range.firstBar || bar >= range.lastBar)
            v.ScrollBars(bar - range.firstBar - 10);
        // Has to follow the scrolling and the step change, as both alter where a bar lies in the
        // window.
        const int x = barX(v, bar);
        const int y = 200;
        move(&v, x, y);
        EXPECT_EQ(v.GetSelectedBar(), bar);
        RecordingDC dc(platform::gdi::TSize{1000, 640});
        dc.SetCharCell(7, 14);
        v.DrawCursorLabels(dc);
        const auto* time = textCall(dc, c.label);
        ASSERT_NE(time, nullptr) << ::testing::PrintToString(texts(dc));
        EXPECT_EQ(time->args[1], 640 - 20); // on the time axis
        // The value label on both price panels, with five decimals.
        ASSERT_FALSE(v.GetValueText().empty());
        const std::string value = v.GetValueText();
        // Counts the point and what follows it: "1.23456" has size 7 and its point at index 1, so
        // 7 - 1 = 6, which is one point and five digits.
        EXPECT_EQ(value.size() - value.find('.'), 6u) << value;
        const auto all = texts(dc);
        EXPECT_EQ(std::count(all.begin(), all.end(), value), 2);
    }
}

TEST_F(View, TimeLabelStaysInsideTheChart)
{
    // Without the left panel the plot starts at the chart's left edge: a label there
    // starts at the edge instead of half outside.
    platform::IniFile(folder.Path() / "Chart.ini").writeInt("LeftPanel", "IsShow", 0);
    // Built after the setting is written, because the panel's visibility is wanted from the start.
    Chart chart(2, 1, 1000, 640, SixteenDays(), "LBLEDGE");
    TestView& v = *chart.view;
    const QRect plot = v.PlotClip();
    ASSERT_EQ(plot.left(), 0);
    // One position too close to the edge for a centred label and one with plenty of room on both
    // sides.
    for (int x : {plot.left() + 5, 500}) {
        move(&v, x, 200);
        RecordingDC dc(platform::gdi::TSize{1000, 640});
        dc.SetCharCell(7, 14);
        v.DrawCursorLabels(dc);
        bool found = false;
        for (const auto& t : dc.CallsNamed("TextOut")) {
            // The height picks out the time label; value labels are drawn at other heights and
            // would fail the check on x.
            if (t.args[1] != 640 - 20)
                continue;
            found = true;
            // The fixed character cell makes the width exact: nine characters are 63 pixels.
            const int w = 7 * static_cast<int>(t.text.size());
            const int left = t.args[0] - 1;
            // The box is centred on x, with the text one pixel inside it. For a 63 pixel label at
            // x = 500 the left edge is 500 - 31 - 1 = 468; at x = 5 it would be -27, so it is held
            // at 0.
            EXPECT_EQ(left, x < 100 ? 0 : x - w / 2 - 1) << t.text;
        }
        // Without this the loop would pass silently when no time label was drawn.
        EXPECT_TRUE(found) << x;
    }
}

TEST_F(View, RelativeLabelOnATickChart)
{
    // One day of ticks from 1.0: the reference price is the first tick's.
    std::vector<PTTickData> ticks;
    for (int i = 0; i < 120; ++i) {
        PTTickData t;
        t.time = chartfixture::AddMinutes(PTDateTime::Make(2011, 2, 16, 9, 0), i);
        t.time.millisecond = 1;
        // Prices run from 1.0 to 1.0019 and repeat every 20 ticks, so the 1.0015 selected below
        // lies inside the charted range.
        t.price = i == 0 ? 1.0 : 1.0 + 0.0001 * (i % 20);
        t.volume = 5;
        ticks.push_back(t);
    }
    Chart chart(0, 1, 1000, 640, ticks, "LBLTICK");
    TestView& v = *chart.view;
    PIdxData* data = v.GetClientArea()->GetDrawAreas()[0]->GetIndexes()[0]->GetData();
    ASSERT_NE(data, nullptr);
    ASSERT_FLOAT_EQ(data->GetTickReferencePrice(), 1.0f);
    v.SetCursorInsidePlotForTest();
    v.SetKeyboardMoveForTest(true);
    v.SetSelectedValueForTest(1.0015f);
    const TPoint at = v.GetSelectedPoint();
    RecordingDC dc(platform::gdi::TSize{1000, 640});
    dc.SetCharCell(7, 14);
    v.DrawCursorLabels(dc);
    v.SetKeyboardMoveForTest(false);
    // (1.0015 - 1.0) / 1.0 is 0.0015, shown as a percentage with three decimals and an explicit
    // plus sign.
    const auto* relative = textCall(dc, "+0.150%");
    ASSERT_NE(relative, nullptr) << ::testing::PrintToString(texts(dc)) << " at " << at.x << "," << at.y;
    EXPECT_EQ(relative->args[0], 1000 - 60); // at the right axis's left edge
    EXPECT_NE(textCall(dc, "1.00150"), nullptr);  // the price on the left panel
    EXPECT_EQ(viewlabels::RelativeText(0.9985, 1.0), "-0.150%");
    // A reference price of zero gives an empty text, as no percentage can be formed from it.
    EXPECT_EQ(viewlabels::RelativeText(1.0, 0.0), "");
}

TEST_F(View, CycleLabelPlaceAndText)
{
    // leftPanel is written as the width wanted, 88 or 0, but the loop uses it just as on or off.
    struct Case {
        int period, count, leftPanel;
        std::string text;
        int x;
    };
    // With the left panel the label starts at 2; without it, it moves to the right side at 944. A
    // count of 1 drops the number, giving "day" instead of "1 day", and periods 0 and 1 have no
    // label.
    const Case cases[] = {
        {14, 3, 88, "3 day", 2}, {4, 7, 0, "7 min", 1000 - 56}, {9, 1, 88, "day", 2}, {0, 1, 88, "", 0}, {1, 2, 0, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Written for every case, on as well as off, because the file keeps the value left by the
        // case before.
        platform::IniFile(folder.Path() / "Chart.ini").writeInt("LeftPanel", "IsShow", c.leftPanel != 0 ? 1 : 0);
        Chart chart(c.period, c.count, 1000, 640, {}, "CYCLE");
        RecordingDC dc(platform::gdi::TSize{1000, 640});
        dc.SetCharCell(7, 14);
        chart.view->DrawCycleLabel(dc);
        const auto calls = dc.CallsNamed("TextOut");
        // Nothing may be drawn here, not even an empty string, so the calls themselves are
        // checked.
        if (c.text.empty()) {
            EXPECT_TRUE(calls.empty());
            continue;
        }
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].text, c.text);
        EXPECT_EQ(calls[0].args[0], c.x);
        // The text's top is one character height and two pixels above the bottom: 640 - 14 - 2 =
        // 624.
        EXPECT_EQ(calls[0].args[1], 640 - 14 - 2);
    }
}

// ---- zoom, scrolling, dragging ----

TEST_F(View, ZoomStopsAtBothEndsOfTheTable)
{
    Chart chart(2, 1, 1000, 640, SixteenDays(), "ZOOM");
    TestView& v = *chart.view;
    ASSERT_EQ(v.GetStepPitch(), 16);
    // Command 12 zooms in one step. From 16 only 12 steps remain up to 28, so most of the 40 calls
    // hit the limit.
    for (int i = 0; i < 40; ++i)
        v.ExecuteCommand(12);
    EXPECT_EQ(v.GetStepPitch(), 28);
    auto r = v.GetClientArea()->GetRange();
    EXPECT_FLOAT_EQ(r.barWidth, 25.0f);
    EXPECT_FLOAT_EQ(r.barGap, 3.0f);
    const int renders = v.FullRenders();
    v.ExecuteCommand(12);
    EXPECT_EQ(v.FullRenders(), renders); // at step 28 zooming in changes nothing
    // Command 13 zooms out; 28 steps reach 0 and the remaining 12 must leave it there.
    for (int i = 0; i < 40; ++i)
        v.ExecuteCommand(13);
    EXPECT_EQ(v.GetStepPitch(), 0);
    r = v.GetClientArea()->GetRange();
    EXPECT_FLOAT_EQ(r.barWidth, 0.5f);
    EXPECT_FLOAT_EQ(r.barGap, 0.0f);
    v.ExecuteCommand(13);
    EXPECT_EQ(v.GetStepPitch(), 0);
    // Commands stop quietly at the ends, while setting a step outside 0 to 28 directly throws.
    EXPECT_THROW(v.SetStepPitch(29), std::exception);
    EXPECT_THROW(v.SetStepPitch(-1), std::exception);
}

TEST_F(View, ZoomKeepsTheNewestBarOrTheFirstVisibleBar)
{
    Chart chart(2, 1, 1000, 640, SixteenDays(), "ZOOMANCHOR");
    TestView& v = *chart.view;
    const int count = v.GetClientArea()->GetDataCount();
    ASSERT_GT(count, 1000);
    v.ExecuteCommand(12);
    // lastBar is one past the last visible bar, so reaching count means the newest bar is still in
    // view.
    EXPECT_GE(v.GetClientArea()->GetRange().lastBar, count);
    EXPECT_TRUE(v.IsAtRightEdge());
    v.ScrollBars(-300); // older bars
    // Taken after scrolling away from the newest bar, where the left end of the range becomes the
    // anchor for zooming.
    const int first = v.GetClientArea()->GetRange().firstBar;
    EXPECT_FALSE(v.IsAtRightEdge());
    v.ExecuteCommand(13);
    EXPECT_EQ(v.GetClientArea()->GetRange().firstBar, first);
    v.ExecuteCommand(12);
    EXPECT_EQ(v.GetClientArea()->GetRange().firstBar, first);
}

TEST_F(View, TickChartZoomChangesTheDaysNotTheStep)
{
    Chart chart(1, 3, 1000, 640, {}, "ZOOMTICK");
    TestView& v = *chart.view;
    // Here the count is what zooming changes. From 3, two commands reach the lower limit of 1 and
    // three more do nothing; the eight below go from 1 to the upper limit of 5.
    for (int i = 0; i < 5; ++i)
        v.ExecuteCommand(12);
    EXPECT_EQ(v.GetPeriodCount(), 1);
    for (int i = 0; i < 8; ++i)
        v.ExecuteCommand(13);
    EXPECT_EQ(v.GetPeriodCount(), 5);
    EXPECT_EQ(v.GetStepPitch(), 16);
}

TEST_F(View, TimeAxisDragKeepsTheRemainderBelowOnePitch)
{
    Chart chart(2, 1, 1000, 640, SixteenDays(), "DRAG");
    TestView& v = *chart.view;
    // Moves off the newest bar, so the drag has room towards newer bars as well as older ones.
    v.ScrollBars(-500);
    const auto before = v.GetClientArea()->GetRange();
    const float pitch = before.barWidth + before.barGap; // 6 at step 16
    ASSERT_FLOAT_EQ(pitch, 6.0f);
    // Ten pixels above the bottom, inside the 20 pixel time axis, so the press starts an axis drag
    // and not something in a pane.
    const int y = 640 - 10;
    press(&v, 500, y);
    ASSERT_TRUE(v.IsDraggingTimeAxis());
    move(&v, 503, y); // half a pitch: nothing moves
    EXPECT_EQ(v.GetClientArea()->GetRange().firstBar, before.firstBar);
    EXPECT_FLOAT_EQ(v.GetDragStartX(), 500.0f);
    move(&v, 505, y); // 5 px: still less than one pitch from the start
    EXPECT_EQ(v.GetClientArea()->GetRange().firstBar, before.firstBar);
    move(&v, 509, y); // 9 px: one bar older, 3 px kept
    EXPECT_EQ(v.GetClientArea()->GetRange().firstBar, before.firstBar - 1);
    // The start moves on by whole pitches only: 500 + 6 = 506. The 3 pixels left over count
    // towards the next bar, so slow drags lose no distance.
    EXPECT_FLOAT_EQ(v.GetDragStartX(), 506.0f);
    move(&v, 512, y); // 3 + 3 = one more pitch
    EXPECT_EQ(v.GetClientArea()->GetRange().firstBar, before.firstBar - 2);
    // The start is now 512, so this is -36 pixels or six pitches towards newer bars: -2 + 6 = +4
    // from the first position.
    move(&v, 476, y); // to the left: newer bars, 6 pitches
    EXPECT_EQ(v.GetClientArea()->GetRange().firstBar, before.firstBar + 4);
    release(&v, 476, y);
    EXPECT_FALSE(v.IsDraggingTimeAxis());
    // With the drag ended, a move over the axis must no longer scroll.
    move(&v, 400, y);
    EXPECT_EQ(v.GetClientArea()->GetRange().firstBar, before.firstBar + 4);
}

TEST_F(View, ScrollingStopsAtBothEnds)
{
    Chart chart(2, 1, 1000, 640, SixteenDays(), "SCROLL");
    TestView& v = *chart.view;
    const int count = v.GetClientArea()->GetDataCount();
    v.ScrollBars(100); // already at the newest bar
    auto r = v.GetClientArea()->GetRange();
    // At the right edge the range ends exactly at count, with no empty space past the newest bar.
    EXPECT_EQ(r.firstBar, count - (r.lastBar - r.firstBar));
    EXPECT_TRUE(v.IsAtRightEdge());
    // Far more than the 23,040 bars there are, so the range must stop at 0 and not go negative.
    v.ScrollBars(-100000);
    r = v.GetClientArea()->GetRange();
    EXPECT_EQ(r.firstBar, 0);
    EXPECT_FALSE(v.IsAtRightEdge());
    // Scrolling takes the selection along, so it never stays on a bar outside the view.
    EXPECT_GE(v.GetSelectedBar(), r.firstBar);
    EXPECT_LT(v.GetSelectedBar(), r.lastBar);
    // Left at the oldest bar leaves the range at 0.
    v.ExecuteCommand(14);
    for (int i = 0; i < 500; ++i)
        v.ExecuteCommand(14);
    EXPECT_EQ(v.GetClientArea()->GetRange().firstBar, 0);
    EXPECT_EQ(v.GetSelectedBar(), 0);
    // Right scrolls once the selection reaches the last visible bar.
    const int last = v.GetClientArea()->GetRange().lastBar;
    // The selection starts at 0 and needs last - 1 moves to reach the last visible bar. The other
    // 4 of the last + 3 moves scroll one bar each, hence a first bar of 4.
    for (int i = 0; i < last + 3; ++i)
        v.ExecuteCommand(15);
    EXPECT_EQ(v.GetClientArea()->GetRange().firstBar, 4);
}

TEST_F(View, PaneBorderDragKeepsBothPanesAtLeast21Pixels)
{
    Chart chart(2, 1, 1000, 640, SixteenDays(), "BORDER");
    TestView& v = *chart.view;
    PClientArea* c = v.GetClientArea();
    const auto h0 = c->GetDrawAreaHeights();
    ASSERT_EQ(h0.size(), 3u);
    const int border = h0[0];
    press(&v, 500, border);
    ASSERT_EQ(v.GetDraggedBorder(), 0);
    move(&v, 500, 20); // pane 0 would be 20 px
    // A move that would make a pane too small is ignored outright, not cut back to the limit: the
    // heights stay as they were.
    EXPECT_EQ(c->GetDrawAreaHeights(), h0);
    move(&v, 500, 21);
    EXPECT_EQ(c->GetDrawAreaHeights()[0], 21);
    // Only the two panes beside the border share the change, so their sum stays constant.
    EXPECT_EQ(c->GetDrawAreaHeights()[1], h0[0] + h0[1] - 21);
    const int sum = h0[0] + h0[1];
    move(&v, 500, sum - 20); // pane 1 would be 20 px
    // Still 21 from the last accepted move, since this one was refused for the sake of the lower
    // pane.
    EXPECT_EQ(c->GetDrawAreaHeights()[0], 21);
    move(&v, 500, sum - 21);
    EXPECT_EQ(c->GetDrawAreaHeights()[0], sum - 21);
    EXPECT_EQ(c->GetDrawAreaHeights()[1], 21);
    release(&v, 500, sum - 21);
    EXPECT_EQ(v.GetDraggedBorder(), -1);
    // The border below the last pane cannot be grabbed.
    const auto h = c->GetDrawAreaHeights();
    press(&v, 500, h[0] + h[1] + h[2]);
    EXPECT_EQ(v.GetDraggedBorder(), -1);
    release(&v, 500, h[0] + h[1] + h[2]);
}

// ---- repainting ----

TEST_F(View, CrosshairMoveRepaintsOnlyStripsAndNeverThePlots)
{
    Chart chart(2, 1, 1000, 640, SixteenDays(), "STRIPS");
    TestView& v = *chart.view;
    // Puts the old crosshair at a known point and lets its painting finish, so what is measured
    // later belongs to the second move alone.
    move(&v, 400, 200);
    QApplication::processEvents();
    const QRect clip = v.PlotClip();
    // The plot bodies: below each pane's title row, inside the axes.
    QRegion bodies;
    {
        int top = 0;
        for (int h : v.GetClientArea()->GetDrawAreaHeights()) {
            // Leaves out the 21 pixel title row, the bottom row and one column at each side, where
            // text and borders may rightly be repainted.
            bodies += QRect(clip.left() + 1, top + 21, clip.width() - 2, h - 22);
            top += h;
        }
    }
    const QImage before = v.Bitmap().copy();
    const int fullBefore = v.FullRenders();
    // The result is dropped on purpose: this clears what was painted so far.
    v.TakePainted();
    move(&v, 430, 250);
    QApplication::processEvents();
    const QRegion painted = v.TakePainted();
    EXPECT_EQ(v.FullRenders(), fullBefore);
    ASSERT_FALSE(painted.isEmpty());
    // Inside the plots only the old and the new crosshair lines were repainted.
    const QRegion strips = QRegion(QRect(clip.left(), 200, clip.width(), 1)) + QRect(400, clip.top(), 1, clip.height()) +
                           QRect(clip.left(), 250, clip.width(), 1) + QRect(430, clip.top(), 1, clip.height());
    const QRegion inPlots = painted.intersected(bodies);
    EXPECT_TRUE(inPlots.subtracted(strips).isEmpty());
    long long area = 0;
    // The rectangles of a QRegion do not overlap, so their areas can simply be added.
    for (const QRect& r : painted)
        area += static_cast<long long>(r.width()) * r.height();
    EXPECT_LT(area, 1000LL * 640 / 2) << "a crosshair move repaints less than half the window";
    // The cached plots are untouched.
    for (const QRect& r : bodies)
        EXPECT_EQ(before.copy(r), v.Bitmap().copy(r));
    // What the partial render left in the picture is what a full render draws.
    const QImage partial = v.Bitmap().copy();
    v.RenderView(true);
    EXPECT_EQ(partial, v.Bitmap());
    // The crosshair shows at the new point on the window, not at the old one.
    const QImage window = v.grab().toImage();
    const QImage cache = v.Bitmap();
    // The crosshair is painted on the window and not into the cached picture, so the two differ on
    // its new column. Row 300 avoids both horizontal lines, at 200 and 250.
    EXPECT_NE(window.pixel(430, 300), cache.pixel(430, 300));
    EXPECT_EQ(window.pixel(400, 300), cache.pixel(400, 300));
}

TEST_F(View, NewDataKeepsTheNewestBarOrTheRangeInView)
{
    auto ticks = SixteenDays();
    // The last 120 ticks are held back and arrive later in two halves, one with the newest bar in
    // view and one after scrolling away.
    std::vector<PTTickData> first(ticks.begin(), ticks.end() - 120);
    std::vector<PTTickData> rest(ticks.end() - 120, ticks.end());
    Chart chart(2, 1, 1000, 640, first, "LIVE");
    TestView& v = *chart.view;
    const int count = v.GetClientArea()->GetDataCount();
    chartfixture::LoadTicks({rest.begin(), rest.begin() + 60}, "LIVE");
    QApplication::processEvents();
    // The ticks are a minute apart, so on a one-minute chart 60 of them make 60 new bars.
    EXPECT_EQ(v.GetClientArea()->GetDataCount(), count + 60);
    EXPECT_GE(v.GetClientArea()->GetRange().lastBar, count + 60);
    v.ScrollBars(-200);
    const int firstBar = v.GetClientArea()->GetRange().firstBar;
    chartfixture::LoadTicks({rest.begin() + 60, rest.end()}, "LIVE");
    QApplication::processEvents();
    // Once the user has scrolled back, arriving data must not shift the view, although the bar
    // count has grown.
    EXPECT_EQ(v.GetClientArea()->GetRange().firstBar, firstBar);
}

// ---- contracts, keys, menus ----

TEST_F(View, SelectingContracts)
{
    Chart chart(2, 1, 800, 500, {}, "SEL");
    TestView& v = *chart.view;
    EXPECT_EQ(v.GetCurrentContract(), 0);
    const int renders = v.FullRenders();
    // Choosing the contract already shown must not cost a full render.
    v.SelectStock(0);
    EXPECT_EQ(v.FullRenders(), renders);
    // -1 clears the chart: the title loses its contract part and the first stock's code becomes
    // empty.
    v.SelectStock(-1);
    EXPECT_EQ(chart.frame->windowTitle().toStdString(), "Chart");
    EXPECT_EQ(v.GetClientArea()->GetStocks().front().Code, "");
    v.SelectStock(0);
    EXPECT_EQ(chart.frame->windowTitle().toStdString(), "Chart - Tarvell - SEL - SEL - EUR/USD");
    EXPECT_EQ(v.GetClientArea()->GetStocks().front().Code, "SEL");
    v.SelectStock(7); // not in the list: nothing
    EXPECT_EQ(v.GetCurrentContract(), 0);
}

TEST_F(View, KeysGoThroughTheHotKeyLookup)
{
    Chart chart(2, 1, 800, 500, SixteenDays(), "KEYS");
    TestView& v = *chart.view;
    // Turns on automatic adjustment, so the next key can show that zooming by hand ends both the
    // mode and its timer.
    chart.frame->StartAutoZoom();
    ASSERT_TRUE(v.AutoAdjust());
    QTest::keyClick(&v, Qt::Key_Up);
    EXPECT_EQ(v.GetStepPitch(), 17);
    EXPECT_FALSE(v.AutoAdjust());
    EXPECT_FALSE(chart.frame->ZoomTime.isActive());
    QTest::keyClick(&v, Qt::Key_Down);
    QTest::keyClick(&v, Qt::Key_Down);
    EXPECT_EQ(v.GetStepPitch(), 15);

    // A hooked table replaces the built-in bindings.
    Restore restore(TDrawView::HotKeyLookup());
    std::vector<std::pair<int, int>> seen;
    // The lookup returns a command number, with 0 for no command. Restore was declared after the
    // chart, so this function is taken out before the view is destroyed.
    TDrawView::HotKeyLookup() = [&](TDrawView&, int key, Qt::KeyboardModifiers m) {
        seen.emplace_back(key, int(m));
        return key == Qt::Key_Tab ? 12 : 0;
    };
    // The key is mapped to command 12, so the step goes from 15 to 16.
    QTest::keyClick(&v, Qt::Key_Tab); // Tab reaches the view
    EXPECT_EQ(v.GetStepPitch(), 16);
    QTest::keyClick(&v, Qt::Key_F8, Qt::ControlModifier);
    EXPECT_NE(std::find(seen.begin(), seen.end(), std::make_pair(int(Qt::Key_F8), int(Qt::ControlModifier))), seen.end());
}

TEST_F(View, TypingOpensTheKeyboardWizard)
{
    Chart chart(2, 1, 800, 500, SixteenDays(), "WIZ");
    TestView& v = *chart.view;
    Restore restore(TDrawView::KeyboardWizard());
    QString typed;
    int answer = 12, mode = 0;
    // Stands in for the dialog: it records the character, hands back a choice through the two
    // references and returns true for an accepted choice.
    TDrawView::KeyboardWizard() = [&](TDrawView&, QChar c, int& result, int& m) {
        typed += c;
        result = answer;
        m = mode;
        return true;
    };
    QTest::keyClicks(&v, "m.7");
    EXPECT_EQ(typed, QStringLiteral("m.7"));
    // Each of the three characters opened the wizard once, and each answer was command 12: 16 + 3
    // = 19.
    EXPECT_EQ(v.GetStepPitch(), 19); // three zoom-ins chosen
    QTest::keyClick(&v, Qt::Key_Plus);
    QTest::keyClick(&v, Qt::Key_Space);
    // Plus and space do not open the wizard, so nothing was added to the text.
    EXPECT_EQ(typed, QStringLiteral("m.7"));
    // A contract chosen with "=" is overlaid; else it becomes the main instrument.
    chart.frame->OpenContract("WIZ2", "Tarvell", "WIZ2", "GBP/USD", "WIZ2");
    // Results from kContractBase up mean a contract, counted from the base by its place in the
    // list; 1 is the one just opened.
    answer = TDrawView::kContractBase + 1;
    // Mode 2 asks for an overlay; the same answer with mode 0 below replaces the main instrument.
    mode = 2;
    QTest::keyClick(&v, Qt::Key_G);
    EXPECT_EQ(v.GetOverlays(), std::vector<int>{1});
    EXPECT_EQ(v.GetClientArea()->GetDrawAreas()[0]->GetIndexes().size(), 2u);
    mode = 0;
    QTest::keyClick(&v, Qt::Key_G);
    EXPECT_EQ(v.GetCurrentContract(), 1);
}

TEST_F(View, CursorTypeFromTheMenu)
{
    Chart chart(2, 1, 800, 500, {}, "CURSOR");
    TestView& v = *chart.view;
    const auto ini = folder.Path() / "Chart.ini";
    // Removed so that the file's existence afterwards shows whether a trigger wrote the setting.
    std::filesystem::remove(ini);
    const int renders = v.FullRenders();
    v.MenuItem("CrossCursor")->trigger(); // already the type: nothing
    EXPECT_FALSE(std::filesystem::exists(ini));
    EXPECT_EQ(v.FullRenders(), renders);
    v.MenuItem("HorizontalCursor")->trigger();
    EXPECT_EQ(chart.frame->CursorType(), 1);
    EXPECT_EQ(v.CrossLine().type, 1);
    EXPECT_TRUE(v.MenuItem("HorizontalCursor")->isChecked());
    platform::IniFile file(ini);
    // The default of -1 tells a missing entry apart from a stored value.
    EXPECT_EQ(file.readInt("TypeID", "CursorType", -1), 1);
    EXPECT_GT(v.FullRenders(), renders);
}

TEST_F(View, DataWindowItemShowsHidesAndRemembers)
{
    Chart chart(2, 1, 800, 500, {}, "DATAWIN");
    TestView& v = *chart.view;
    ASSERT_TRUE(v.DataWindow()->isVisible());
    v.MenuItem("MIDataWindow")->trigger();
    EXPECT_FALSE(v.DataWindow()->isVisible());
    EXPECT_FALSE(v.MenuItem("MIDataWindow")->isChecked());
    platform::IniFile file(folder.Path() / "Chart.ini");
    EXPECT_EQ(file.readInt("DataWindow", "IsShow", -1), 0);
    v.MenuItem("MIDataWindow")->trigger();
    EXPECT_TRUE(v.DataWindow()->isVisible());
    EXPECT_EQ(platform::IniFile(folder.Path() / "Chart.ini").readInt("DataWindow", "IsShow", -1), 1);
    EXPECT_FALSE(v.MenuItem("MILanguage")->isVisible());
}

TEST_F(View, OverlaysOnThePricePane)
{
    Chart chart(2, 1, 800, 500, SixteenDays(), "OVL");
    TestView& v = *chart.view;
    chart.frame->OpenContract("OVL2", "Tarvell", "OVL2", "GBP/USD", "OVL2");
    chart.frame->OpenContract("OVL3", "Tarvell", "OVL3", "USD/JPY", "OVL3");
    PIdxDrawArea* price = v.GetClientArea()->GetDrawAreas()[0];
    v.AddIndexToPane(price, 4); // a moving average: removed when an overlay comes
    ASSERT_EQ(price->GetIndexes().size(), 2u);
    // The argument is the contract's place in the frame's list, where the main instrument is 0.
    v.AddOverlay(1);
    v.AddOverlay(2);
    // The price chart and two overlays; the moving average has gone, otherwise there would be
    // four.
    ASSERT_EQ(price->GetIndexes().size(), 3u);
    EXPECT_EQ(price->GetIndexes()[1]->GetType(), 9);
    // Overlay k's indicator shows overlay k first.
    EXPECT_EQ(price->GetIndexes()[0]->GetStocks().front().Code, "OVL");
    EXPECT_EQ(price->GetIndexes()[1]->GetStocks().front().Code, "OVL2");
    EXPECT_EQ(price->GetIndexes()[2]->GetStocks().front().Code, "OVL3");
    EXPECT_EQ(v.GetClientArea()->GetStocks().size(), 3u);
    // This argument is a position among the overlays, not a contract number. Removing position 0
    // drops contract 1, so contract 2 remains and moves up to indicator 1.
    v.RemoveOverlay(0);
    EXPECT_EQ(v.GetOverlays(), std::vector<int>{2});
    EXPECT_EQ(price->GetIndexes()[1]->GetStocks().front().Code, "OVL3");
    EXPECT_THROW(v.RemoveOverlay(3), std::exception);
    v.RemoveAllOverlays();
    EXPECT_TRUE(v.GetOverlays().empty());
    EXPECT_EQ(price->GetIndexes().size(), 1u);
    EXPECT_TRUE(v.HasIndexType(17));
    EXPECT_FALSE(v.HasIndexType(31));
}

TEST_F(View, WindowShowsChartCrosshairLabelsAndPriceTags)
{
    Chart chart(2, 1, 1100, 680, chartfixture::MakeTicks(2 * 1440, 4), "LOOK");
    TestView& v = *chart.view;
    v.SetShowPriceTags(true, true, false);
    PIdxData* data = v.GetClientArea()->GetDrawAreas()[0]->GetIndexes()[0]->GetData();
    // Rounds to the five decimals that prices are shown with, so 1.234567 becomes 1.23457.
    const double close = std::round(data->GetBar(data->GetBarCount() - 1).close * 1e5) / 1e5;
    v.SetBidPrice(close);
    v.SetOfferPrice(close + 0.0003);
    v.RenderView(true); // the price chart placed the tags at its last draw
    move(&v, 700, 180);
    QApplication::processEvents();
    const QImage shot = v.grab().toImage();
    vuka::test::saveShot(shot, "view");
    // The value tag at the crosshair's height on both panels, the time tag at its x.
    const QImage cache = v.Bitmap();
    // Looks at the cached picture, which holds the tags but not the crosshair lines; a pixel other
    // than black means something was drawn over the background.
    auto differs = [&](int x, int y) { return cache.pixel(x, y) != QColor(Qt::black).rgb(); };
    EXPECT_TRUE(differs(40, 180));         // left panel tag
    EXPECT_TRUE(differs(1100 - 30, 180));  // right axis tag
    EXPECT_TRUE(differs(700, 680 - 12));   // time tag
    EXPECT_FALSE(v.GetValueText().empty());
    // Checked first with ASSERT, because bidY is used as a pixel row on the next line.
    ASSERT_GT(v.GetRSIsignal()->bidY, 0);
    EXPECT_TRUE(differs(1100 - 30, v.GetRSIsignal()->bidY));
}

TEST_F(View, MenuAndPeriodLabelFollowTheLanguage)
{
    for (const char* name : {"lang_en.ini", "lang_chs.ini", "lang_hk.ini"})
        std::filesystem::copy_file(std::filesystem::path(ZENDRA_LANG_DIR) / name, folder.Path() / name);
    // The string resource is one shared instance, so its folder and languages must be set before
    // the chart builds its menus from it.
    auto* res = PChartStringResource::Instance();
    res->SetFolder(folder.Path().string());
    res->LoadLanguages({}, 0);
    TMainFrame::SystemLanguageId() = [] { return 2052; };
    Chart chart(9, 1, 800, 500, {}, "LANG");
    TestView& v = *chart.view;
    struct Case {
        int code;
        const char* dataWindow;
        const char* cycle;
    };
    // English has to stay last, since the language chosen here remains set in the shared resource
    // after the test.
    const Case cases[] = {{134, "显示数据窗口", "日线"}, {135, "顯示數據窗口", "日線"}, {0, "Data window", "day"}};
    for (const Case& c : cases) {
        v.MenuItem(c.code == 134 ? "SimplifiedChinese" : c.code == 135 ? "TraditionalChinese" : "English")->trigger();
        EXPECT_EQ(chart.frame->LanguageType(), c.code);
        // Menu texts must change on the living view, without a new chart being built.
        EXPECT_EQ(v.MenuItem("MIDataWindow")->text().toStdString(), c.dataWindow);
        RecordingDC dc(platform::gdi::TSize{800, 500});
        v.DrawCycleLabel(dc);
        ASSERT_EQ(dc.CallsNamed("TextOut").size(), 1u);
        EXPECT_EQ(dc.CallsNamed("TextOut")[0].text, c.cycle);
        EXPECT_EQ(platform::IniFile(folder.Path() / "Chart.ini").readInt("TypeID", "LanguageType", -1), c.code);
    }
    // Later suites run in English.
}

TEST_F(View, BindingReadsTheDataWindowSetting)
{
    // No LeftPanel section: it follows DataWindow, so both are off.
    platform::IniFile(folder.Path() / "Chart.ini").writeInt("DataWindow", "IsShow", 0);
    // Only the DataWindow entry exists when the chart starts, so the left panel's state has to
    // come from it.
    Chart chart(2, 1, 800, 500, {}, "BINDDW");
    EXPECT_FALSE(chart.view->DataWindow()->isVisible());
    EXPECT_FALSE(chart.view->MenuItem("MIDataWindow")->isChecked());
    EXPECT_EQ(chart.view->LeftPanelWidth(), 0);
    // With the panel's width at 0 the plot begins at the window's left edge.
    EXPECT_EQ(chart.view->PlotClip().left(), 0);
}
