/*
 * Tests the point-based shapes: which points fall in the visible window, what value range they
 * give, what Draw emits and what HitTest reports. The window tests compare a shape with a
 * brute-force scan, with a second shape or with its own earlier state. The drawing tests place a
 * shape with place() on a fixed scale and read the calls back from a RecordingDC, so expected
 * pixels can be worked out by hand. The time-line test goes through timeLabels(), which reduces a
 * drawing to its label texts.
 */
#include "PIdxShapeStyles.h"
#include "PKLineShape.h"
#include "PModulePath.h"
#include "PRSIsignal.h"
#include "PTimeLineShape.h"
#include "PTimeFunc.h"
#include "PUtilData.h"
#include "platform/gdi/RecordingDC.h"

#include <wkl/common/PSingletonHolder.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <vector>

using namespace platform::gdi;

namespace {

// 100 bars over 500 px, values 0..100 over 200 px.
const PTDataRect kIdxData{0, 100.0f, 100, 0.0f};
const TRect kIdxScreen{0, 0, 500, 200};

// With the default window, bar b starts at x = 5b and value v lies at y = 2(100 - v). The bar
// width is given separately and needn't fill the 5 pixel slot.
void place(PIdxShape& s, int first = 0, int last = 100, float barWidth = 4.0f)
{
    s.SetDataRect(PTDataRect{first, 100.0f, last, 0.0f});
    s.SetScreenRect(kIdxScreen);
    s.SetVisibleRange(first, last, barWidth);
}

} // namespace

// Points dropped from a bar on (before the first, inside gaps and repeated bars, at the
// newest, after it) leave exactly the points before that bar, and the window and its
// extremes of a shape holding only those.
TEST(PIdxShapeTest, DroppedPointsLeaveWhatAShapeOfTheKeptPointsHolds)
{
    // A fixed seed with plain remainders gives the same data on every run and platform, so a
    // failing round can be repeated.
    std::mt19937 rng(7);
    for (int round = 0; round < 40; ++round) {
        std::vector<PTPoint::PTIndexPoint> all;
        int bar = static_cast<int>(rng() % 5);
        for (int i = 0; i < 300; ++i) {
            // A step of 0 repeats a bar and a step of 2 leaves a gap. Bars never go down, which
            // the early break below relies on.
            bar += static_cast<int>(rng() % 3);
            all.push_back({bar, static_cast<float>(rng() % 1000) / 10.0f});
        }
        const int first = static_cast<int>(rng() % 300), last = first + 1 + static_cast<int>(rng() % 200);
        // Every fourth round cuts within one bar of the newest, from bar - 1 to bar + 1. The
        // others cut anywhere from -1, before all points, to bar + 1, after all of them.
        const int from = round % 4 == 0 ? bar + 1 - static_cast<int>(rng() % 3) : static_cast<int>(rng() % (bar + 3)) - 1;
        PSimpleLine line;
        line.SetVisibleRange(first, last, 4.0f);
        for (const auto& p : all)
            line.AddPoint(p);
        // Gives the line a full window and extremes first, so the drop has to correct them rather
        // than find them unset.
        line.RecalcValueRange();
        line.DropPointsFrom(from);
        PSimpleLine kept;
        kept.SetVisibleRange(first, last, 4.0f);
        int count = 0;
        for (const auto& p : all) {
            // Bars are in ascending order, so the first point at or past the cut ends the part to
            // keep.
            if (p.index >= from)
                break;
            kept.AddPoint(p);
            ++count;
        }
        kept.RecalcValueRange();
        ASSERT_EQ(line.GetPointCount(), count) << "round " << round << " from " << from;
        ASSERT_EQ(line.HasValueRange(), kept.HasValueRange()) << "round " << round;
        // Without a visible point there are no extremes to compare, and the position of the empty
        // window isn't fixed.
        if (!kept.HasValueRange())
            continue;
        EXPECT_EQ(line.GetWindowBegin(), kept.GetWindowBegin()) << "round " << round;
        EXPECT_EQ(line.GetWindowEnd(), kept.GetWindowEnd()) << "round " << round;
        EXPECT_EQ(line.GetMaxValue(), kept.GetMaxValue()) << "round " << round;
        EXPECT_EQ(line.GetMinValue(), kept.GetMinValue()) << "round " << round;
    }
}

// After each append the window and extremes kept by the shape are compared with a scan over all
// points so far.
TEST(PIdxShapeTest, WindowAndExtremesMatchBruteForceAfterRandomAppends)
{
    std::mt19937 rng(42);
    for (int round = 0; round < 30; ++round) {
        PSimpleLine line;
        const int first = static_cast<int>(rng() % 50), last = first + 1 + static_cast<int>(rng() % 60);
        line.SetVisibleRange(first, last, 4.0f);
        int bar = static_cast<int>(rng() % 20);
        std::vector<PTPoint::PTIndexPoint> all;
        for (int i = 0; i < 150; ++i) {
            bar += static_cast<int>(rng() % 3); // repeated bars too
            const PTPoint::PTIndexPoint p{bar, static_cast<float>(rng() % 1000) / 10.0f};
            all.push_back(p);
            line.AddPoint(p);
            // A full recalculation at i = 0, 37, 74, 111 and 148 mixes with the appends, so the
            // step-by-step update must also carry on correctly from a recalculated state.
            if (i % 37 == 0)
                line.RecalcValueRange();
            // brute force
            int begin = -1, end = -1;
            float hi = 0, lo = 0;
            for (size_t k = 0; k < all.size(); ++k) {
                // The window is half open: bar first belongs to it, bar last doesn't.
                if (all[k].index >= last)
                    break;
                if (all[k].index < first)
                    continue;
                if (begin < 0) {
                    begin = static_cast<int>(k);
                    // The extremes start from the first visible value; starting from 0 would give
                    // a wrong minimum whenever all the values are positive.
                    hi = lo = all[k].value;
                }
                hi = std::max(hi, all[k].value);
                lo = std::min(lo, all[k].value);
                end = static_cast<int>(k) + 1;
            }
            // No visible point means no range, and then begin and end are not compared.
            if (begin < 0) {
                ASSERT_FALSE(line.HasValueRange());
                continue;
            }
            ASSERT_TRUE(line.HasValueRange());
            ASSERT_EQ(static_cast<int>(line.GetWindowBegin()), begin);
            ASSERT_EQ(static_cast<int>(line.GetWindowEnd()), end);
            ASSERT_EQ(line.GetMaxValue(), hi);
            ASSERT_EQ(line.GetMinValue(), lo);
        }
    }
}

// Each style derives its range in its own way, and these cases pin down the rules for negative
// values, the zero line, constants and unreadable text.
TEST(PIdxShapeTest, RangesByStyle)
{
    PVolStick vol;
    vol.SetVisibleRange(0, 10, 4.0f);
    vol.AddPoint(PTPoint::PTIndexPoint{1, -5.0f});
    vol.AddPoint(PTPoint::PTIndexPoint{2, 3.0f});
    // Volume counts by size from a zero base, so -5 and 3 give the range 0 to 5. The recalculation
    // must agree with what the appends gave.
    EXPECT_EQ(vol.GetMaxValue(), 5.0f);
    EXPECT_EQ(vol.GetMinValue(), 0.0f);
    vol.RecalcValueRange();
    EXPECT_EQ(vol.GetMaxValue(), 5.0f);

    PColorStick up, down;
    up.SetVisibleRange(0, 10, 4.0f);
    down.SetVisibleRange(0, 10, 4.0f);
    up.AddPoint(PTPoint::PTIndexPoint{1, 2.0f});
    up.AddPoint(PTPoint::PTIndexPoint{2, 3.0f});
    down.AddPoint(PTPoint::PTIndexPoint{1, -2.0f});
    // Colour sticks stand on zero, so the range is stretched to include it: 2 and 3 give 0 to 3,
    // and -2 alone has its maximum at 0.
    EXPECT_EQ(up.GetMinValue(), 0.0f);
    EXPECT_EQ(up.GetMaxValue(), 3.0f);
    EXPECT_EQ(down.GetMaxValue(), 0.0f);

    PSimpleLine constant;
    constant.SetVisibleRange(5, 10, 4.0f);
    constant.AddPoint(PTPoint::PTIndexPoint{6, 99.0f});
    constant.SetConstant(42.0f);
    // The constant replaces the point values in the range; the 99 at visible bar 6 doesn't count.
    EXPECT_EQ(constant.GetMaxValue(), 42.0f);
    EXPECT_EQ(constant.GetMinValue(), 42.0f);

    PReferenceLine ref("70"), bad("seventy");
    EXPECT_EQ(ref.GetMaxValue(), 70.0f);
    EXPECT_FALSE(bad.HasValueRange());
    RecordingDC dc;
    // Both rectangles are set, so the refusal to draw comes from the missing value and not from
    // missing geometry.
    bad.SetDataRect(kIdxData);
    bad.SetScreenRect(kIdxScreen);
    EXPECT_FALSE(bad.Draw(dc));
}

TEST(PIdxShapeTest, PointsOutsideTheVisibleBarsLeaveWindowAndRangeAsTheyAre)
{
    // A snapshot of window and range, taken before and after an append that should change neither.
    struct State {
        unsigned begin, end;
        bool ranged;
        PTPoint::PTIndexPoint hi, lo;
        bool operator==(const State& o) const
        {
            auto same = [](const PTPoint::PTIndexPoint& a, const PTPoint::PTIndexPoint& b) {
                return a.index == b.index && a.value == b.value;
            };
            // The extremes are compared only when a range exists; otherwise hi and lo are just
            // empty placeholders.
            return begin == o.begin && end == o.end && ranged == o.ranged &&
                   (!ranged || (same(hi, o.hi) && same(lo, o.lo)));
        }
    };
    auto stateOf = [](const PIdxShape& s) {
        State st{s.GetWindowBegin(), s.GetWindowEnd(), s.HasValueRange(), {}, {}};
        // The highest and lowest points are asked for only when the shape has a range.
        if (st.ranged) {
            st.hi = s.GetHighestPoint();
            st.lo = s.GetLowestPoint();
        }
        return st;
    };
    struct Case {
        const char* name;
        // Makes a fresh shape for each case, so no points or range carry over.
        std::function<std::unique_ptr<PIdxShape>()> make;
        std::vector<float> visible; // values of bars 10, 11, ... (the window is 10..20)
    };
    // The explicit conversion to the base pointer gives the lambda the return type that make
    // expects.
    auto constant = [] {
        auto line = std::make_unique<PSimpleLine>();
        line->SetConstant(7.0f);
        return std::unique_ptr<PIdxShape>(std::move(line));
    };
    const Case cases[] = {
        {"line", [] { return std::make_unique<PSimpleLine>(); }, {5.0f, -3.0f, 8.0f}},
        {"line, nothing visible", [] { return std::make_unique<PSimpleLine>(); }, {}},
        {"constant line", constant, {5.0f, 9.0f}},
        {"colour sticks below zero", [] { return std::make_unique<PColorStick>(); }, {-5.0f, -2.0f}},
        {"colour sticks", [] { return std::make_unique<PColorStick>(); }, {4.0f, -1.0f}},
        {"volume sticks", [] { return std::make_unique<PVolStick>(); }, {-6.0f, 3.0f}},
        {"volume sticks, nothing visible", [] { return std::make_unique<PVolStick>(); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto shape = c.make();
        shape->SetVisibleRange(10, 20, 4.0f);
        for (int bar = 0; bar < 10; ++bar) {
            const State before = stateOf(*shape);
            // Bars 0 to 9 lie left of the window, with values from 100 down to -170. Both ends are
            // far outside the visible values, so a point counted by mistake would show in the
            // extremes.
            shape->AddPoint(PTPoint::PTIndexPoint{bar, 100.0f - bar * 30.0f});
            EXPECT_TRUE(stateOf(*shape) == before) << "bar " << bar;
            // Extending the range by the newest point directly must change nothing either when
            // that point isn't visible.
            shape->ExtendValueRange(shape->GetPointCount() - 1);
            EXPECT_TRUE(stateOf(*shape) == before) << "bar " << bar;
        }
        for (size_t k = 0; k < c.visible.size(); ++k)
            shape->AddPoint(PTPoint::PTIndexPoint{10 + static_cast<int>(k), c.visible[k]});
        const State filled = stateOf(*shape);
        for (int bar = 20; bar < 30; ++bar) {
            // Bar 20 is already outside, because the window ends before it. Even bars get -1000
            // and odd ones 1000, so both extremes are put to the test.
            shape->AddPoint(PTPoint::PTIndexPoint{bar, bar % 2 ? 1000.0f : -1000.0f});
            EXPECT_TRUE(stateOf(*shape) == filled) << "bar " << bar;
            shape->ExtendValueRange(shape->GetPointCount() - 1);
            EXPECT_TRUE(stateOf(*shape) == filled) << "bar " << bar;
        }
        // What the window and range are, worked out again from all the points (an empty
        // window may sit anywhere).
        shape->RecalcValueRange();
        ASSERT_EQ(shape->HasValueRange(), filled.ranged);
        if (c.visible.empty()) {
            // Only emptiness is required here: begin at or past end, both before and after the
            // recalculation.
            EXPECT_GE(shape->GetWindowBegin(), shape->GetWindowEnd());
            EXPECT_GE(filled.begin, filled.end);
            continue;
        }
        EXPECT_EQ(shape->GetWindowBegin(), filled.begin);
        EXPECT_EQ(shape->GetWindowEnd(), filled.end);
        EXPECT_EQ(shape->GetMaxValue(), filled.hi.value);
        EXPECT_EQ(shape->GetMinValue(), filled.lo.value);
    }
}

// A negative volume is drawn upwards by its size but in the down colour, and a bar narrower than a
// pixel is not drawn as a rectangle.
TEST(PIdxShapeTest, VolumeBarsAndNarrowBars)
{
    PVolStick vol;
    vol.AddPoint(PTPoint::PTIndexPoint{10, -5.0f});
    place(vol, 0, 100, 4.0f);
    RecordingDC dc;
    vol.Draw(dc);
    const auto rects = dc.CallsNamed("Rectangle");
    ASSERT_EQ(rects.size(), 1u);
    // Bar 10 starts at x = 50 and is 4 wide; size 5 puts the top at y = 2(100 - 5) = 190, and the
    // base is at 200.
    EXPECT_EQ(rects[0].args, (std::vector<int>{50, 190, 54, 200})); // 5 high, full bar width
    EXPECT_EQ(rects[0].pen.color, PUtilData::Instance()->GetColor(CLR_KLINE_DOWN_FRAME));
    PVolStick narrow;
    narrow.AddPoint(PTPoint::PTIndexPoint{10, 5.0f});
    place(narrow, 0, 100, 0.6f);
    RecordingDC dc2;
    narrow.Draw(dc2);
    EXPECT_TRUE(dc2.CallsNamed("Rectangle").empty());
}

TEST(PIdxShapeTest, SimpleLineHitsTheNearerPoint)
{
    PSimpleLine line;
    line.AddPoint(PTPoint::PTIndexPoint{10, 50.0f});
    line.AddPoint(PTPoint::PTIndexPoint{20, 50.0f});
    place(line, 0, 100, 10.0f); // centres at 55 and 105
    EXPECT_EQ(line.HitTest({58, 100}), 1);  // 3 px right of the left point: left point (position 1, 1-based)
    // 70 is 15 px past the left centre and 35 short of the right one, yet it belongs to the right
    // point: the change comes half a bar width past a centre, not midway between the two.
    EXPECT_EQ(line.HitTest({70, 100}), 2);  // more than half a bar right: the right point
    // 10 px below the line is out of reach, and 0 means no hit.
    EXPECT_EQ(line.HitTest({70, 110}), 0);
}

TEST(PIdxShapeTest, SimpleLineIsOnePolylineThroughTheBarCentres)
{
    // Every visible point at its bar's centre, in the line's colour and a thin solid pen;
    // the position is left at the last point, the pen as it was.
    PSimpleLine line;
    line.SetColor(RGB(10, 20, 30));
    // The two equal values make a level stretch, and both of its points must still appear in the
    // polyline.
    const float values[] = {50.0f, 70.0f, 20.0f, 20.0f, 90.0f};
    for (int bar = 10; bar < 15; ++bar)
        line.AddPoint(PTPoint::PTIndexPoint{bar, values[bar - 10]});
    place(line, 0, 100, 5.0f);
    RecordingDC dc;
    // Kept to show at the end that Draw selects its pen only for the time of the call.
    const Pen before = dc.GetPen();
    ASSERT_TRUE(line.Draw(dc));
    const auto polylines = dc.CallsNamed("Polyline");
    ASSERT_EQ(polylines.size(), 1u);
    // bar b at x = 5 b, its centre 2 px on; value v at y = 2 (100 - v)
    EXPECT_EQ(polylines[0].args, (std::vector<int>{52, 100, 57, 60, 62, 160, 67, 160, 72, 20}));
    EXPECT_EQ(polylines[0].pen, (Pen{PS_SOLID, 1, RGB(10, 20, 30)}));
    EXPECT_TRUE(dc.CallsNamed("LineTo").empty());
    EXPECT_EQ(dc.GetCurrentPosition(), (TPoint{72, 20}));
    EXPECT_EQ(dc.GetPen(), before);
}

TEST(PIdxShapeTest, SelectedLineMarksAtMostOnePointPerTwentyPixels)
{
    PSimpleLine line;
    // Four points share each bar and so the same x, which makes the choice of the marked point
    // visible.
    for (int bar = 0; bar < 10; ++bar)
        for (int k = 0; k < 4; ++k)
            line.AddPoint(PTPoint::PTIndexPoint{bar, 10.0f * k});
    place(line, 0, 100, 4.0f);
    line.SetSelected(true);
    RecordingDC dc;
    line.Draw(dc);
    const auto marks = dc.CallsNamed("Rectangle");
    ASSERT_EQ(marks.size(), 3u); // bars 0, 4 and 8 (x 0, 20, 40)
    // Value 30 lies at y = 200 - 60 = 140, and the 7x7 mark starts 3 px above its point, at 137.
    EXPECT_EQ(marks[0].args[1], 200 - 60 - 3); // on the last point of the bar (value 30)
}

TEST(PKLineShapeTest, CandleWithEqualOpenAndCloseIsAnUpLine)
{
    PKLineShape k;
    // Four points on one bar make a candle, in the order open, high, low, close.
    for (float v : {50.0f, 60.0f, 40.0f, 50.0f})
        k.AddPoint(PTPoint::PTIndexPoint{10, v});
    place(k, 0, 100, 4.0f);
    RecordingDC dc;
    EXPECT_TRUE(k.Draw(dc));
    const auto lines = dc.CallsNamed("LineTo");
    ASSERT_GE(lines.size(), 2u);
    // The high of 60 gives y = 80 and the low of 40 gives y = 120; the centre is 50 plus half the
    // width of 4.
    EXPECT_EQ(lines[0].position, (TPoint{52, 80})); // wick from the high at the centre
    EXPECT_EQ(lines[0].args, (std::vector<int>{52, 120}));
    EXPECT_EQ(lines[1].position, (TPoint{50, 100})); // body: a line of the bar's width
    EXPECT_EQ(lines[1].args, (std::vector<int>{54, 100}));
    EXPECT_EQ(lines[1].pen.color, PUtilData::Instance()->GetColor(CLR_KLINE_UP_FRAME));
    // An equal open and close leave a body without height, so a line stands in for the rectangle.
    EXPECT_TRUE(dc.CallsNamed("Rectangle").empty());
    // The hit is 1, the candle's number counted from 1, although the candle holds four points.
    EXPECT_EQ(k.HitTest({51, 100}), 1);
}

TEST(PKLineShapeTest, BarChartTicksAndLabelPlacement)
{
    PRSIsignal signal;
    signal.barChart = true;
    PKLineShape k(&signal);
    for (float v : {50.0f, 98.0f, 40.0f, 60.0f}) // high 98: 4 px below the top edge
        k.AddPoint(PTPoint::PTIndexPoint{99, v});
    place(k, 0, 100, 3.0f);
    RecordingDC dc;
    // With text 14 px high and the high only 4 px below the top edge, there is no room for a label
    // above the point.
    dc.SetCharCell(7, 14);
    k.Draw(dc);
    const auto lines = dc.CallsNamed("LineTo");
    // wick, left tick at the open, right tick at the close
    ASSERT_GE(lines.size(), 3u);
    // Bar 99 runs from x = 495 to 498 with its centre truncated from 496.5 to 496. The open of 50
    // lies at y = 100 and the close of 60 at y = 80.
    EXPECT_EQ(lines[1].position, (TPoint{495, 100}));
    EXPECT_EQ(lines[1].args, (std::vector<int>{496, 100}));
    EXPECT_EQ(lines[2].position, (TPoint{498, 80}));
    EXPECT_EQ(lines[2].args, (std::vector<int>{496, 80}));
    // The highest label: below the point (too close to the top) and left of it (right edge).
    for (const auto& t : dc.CallsNamed("TextOut"))
        if (t.text.rfind("98.0", 0) == 0) {
            // The label's top sits at the point's own y, 2(100 - 98) = 4, so the text runs
            // downwards from there.
            EXPECT_EQ(t.args[1], 4);
            EXPECT_LT(t.args[0], 496);
            EXPECT_EQ(t.rop2, R2_XORPEN);
        }
}

TEST(PKLineShapeTest, SignalOnTheNewestBarIsNeitherDrawnNorReported)
{
    PRSIsignal signal;
    signal.signalsOn = true;
    int reports = 0;
    // Only counts the reports, which is enough to show when the callback runs.
    signal.callback = [&](const signalList&) { ++reports; };
    PKLineShape k(&signal);
    for (int bar = 0; bar < 3; ++bar)
        for (float v : {50.0f, 60.0f, 40.0f, 55.0f})
            k.AddPoint(PTPoint::PTIndexPoint{bar, v});
    place(k, 0, 100, 4.0f);
    signal.AddValue(0, 80, 55, 3, 2011, 1, 1, 0, 0);
    signal.AddValue(1, 50, 55, 2, 2011, 1, 2, 0, 0); // sell at bar 1, current (count - bar <= 1)
    signal.AddValue(1, 20, 55, 3, 2011, 1, 2, 0, 0);
    signal.AddValue(2, 50, 55, 3, 2011, 1, 3, 0, 0); // buy at bar 2: the newest bar
    // Four values leave two signals: the sell at bar 1 and the buy at bar 2.
    ASSERT_EQ(signal.GetSignals().size(), 2u);
    RecordingDC dc;
    k.Draw(dc);
    std::vector<std::string> texts;
    // The other texts, such as the price labels, are passed over.
    for (const auto& t : dc.CallsNamed("TextOut"))
        if (t.text == "SELL" || t.text == "BUY")
            texts.push_back(t.text);
    // The buy is on the newest of the three bars and stays undrawn; the sell one bar earlier is
    // shown.
    EXPECT_EQ(texts, std::vector<std::string>{"SELL"});
    EXPECT_EQ(reports, 0); // queued, not called inside the paint
    // Draw only queues the report; the callback runs when the owner of the signal delivers it, so
    // it can't disturb a paint in progress.
    signal.DeliverPending();
    EXPECT_EQ(reports, 1);
    // Three bars of four prices each.
    EXPECT_EQ(signal.pointCount, 12);
}

namespace {

// Draws a time line over the given dates and returns its texts in drawing order. The screen is
// made exactly as wide as the bars, so bar i starts at i * barWidth and label spacing can be
// counted in bars.
std::vector<std::string> timeLabels(int periodType, const std::vector<PTDateTime>& dates, float barWidth = 10.0f)
{
    PTimeLineShape s;
    s.SetPeriodType(periodType);
    for (size_t i = 0; i < dates.size(); ++i) {
        s.AddPoint(PTPoint::PTIndexPoint{static_cast<int>(i), 0.0f});
        s.AddDate(dates[i]);
    }
    const int n = static_cast<int>(dates.size());
    s.SetDataRect(PTDataRect{0, 1.0f, n, -1.0f});
    s.SetScreenRect(TRect{0, 0, static_cast<int>(n * barWidth), 20});
    s.SetVisibleRange(0, n, barWidth);
    RecordingDC dc;
    s.Draw(dc);
    std::vector<std::string> out;
    for (const auto& t : dc.CallsNamed("TextOut"))
        out.push_back(t.text);
    return out;
}

// Returns count dates beginning with start itself, each step units after the one before. start is
// taken by value and serves as the running date.
std::vector<PTDateTime> series(PTDateTime start, int unit, int count, int step = 1)
{
    std::vector<PTDateTime> out;
    for (int i = 0; i < count; ++i) {
        out.push_back(start);
        for (int k = 0; k < step; ++k)
            PTimeFunc::AddUnit(start, unit);
    }
    return out;
}

} // namespace

TEST(PTimeLineShapeTest, LabelsAcrossAYearEnd)
{
    // Daily bars: the year and month at the first month of the new year, the month alone after.
    const auto daily = timeLabels(9, series(PTDateTime::Make(2010, 11, 20), PTimeFunc::Day, 100));
    // At 10 px a bar, 1 December is bar 11 at x = 110, just past the 100 px minimum. 1 January is
    // bar 42 and 1 February bar 73; 1 March would be bar 101, beyond the 100 bars.
    EXPECT_EQ(daily, (std::vector<std::string>{"201011", "12", "201101", "02"}));
    // Monthly bars.
    const auto monthly = timeLabels(11, series(PTDateTime::Make(2010, 10, 1), PTimeFunc::Month, 9), 40.0f);
    // At 40 px a bar, January at x = 120 is the first month far enough from October, and April at
    // 240 the next; June is only 80 px further on.
    EXPECT_EQ(monthly, (std::vector<std::string>{"201010", "201101", "04"}));
    // Hourly bars (minute-type period): times, then the date at a new day, the full date at a new year.
    const auto hourly = timeLabels(8, series(PTDateTime::Make(2010, 12, 31, 20, 0), PTimeFunc::Hour, 30), 30.0f);
    ASSERT_GE(hourly.size(), 3u);
    EXPECT_EQ(hourly[0], "12/31");
    // Midnight is bar 4, at x = 120, where the year differs from that of the first label.
    EXPECT_EQ(hourly[1], "2011/01/01");
    // One day of ticks: hour:minute labels at new half hours, at least 100 px apart.
    const auto ticks = timeLabels(0, series(PTDateTime::Make(2011, 2, 15, 9, 0), PTimeFunc::Minute, 180), 2.0f);
    // At 2 px a minute, half hours are 60 px apart, so every second one gets a label: 10:00 at x =
    // 120 and 11:00 at x = 240.
    EXPECT_EQ(ticks, (std::vector<std::string>{"09:00", "10:00", "11:00"}));
}
