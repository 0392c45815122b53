// The lines of the chart's indicators over real minute bars made from ticks: what the
// shapes hold against the formulas evaluated one by one over the same series.
#include "IndexFixture.h"
#include "PIdxData.h"
#include "PIndex.h"
#include "PRSIsignal.h"
#include "PTechIndex.h"
#include "PTimeLineShape.h"

#include <bit>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <tuple>

using namespace indextest;

namespace {

// The types the tests run through: the default layout's and the bands and DMI.
constexpr int kMa = 4, kDmi = 13, kMacd = 17, kKdj = 28, kRsi = 31, kBoll = 40, kVol = 77;
const int kFormulaTypes[] = {kMa, kDmi, kMacd, kKdj, kRsi, kBoll, kVol};

// One-minute bars (period 2, count 1) of an instrument fed tick by tick: ticks in the
// newest minute, ticks that open the next minute and ticks that open the next day.
class TickFeed {
public:
    explicit TickFeed(std::string code, std::uint32_t seed = 7) : m_code(std::move(code)), m_random(seed)
    {
        m_tick.time = PTDateTime::Make(2013, 6, 3, 9, 0, 10, 1);
        m_tick.price = 1300.0;
        m_tick.volume = 1;
        m_oldest = m_tick.time;
    }

    const std::string& Code() const { return m_code; }

    // `minutes` minutes of two ticks each, in one call to the cache.
    void AddHistory(int minutes)
    {
        std::vector<PTTickData> ticks;
        for (int m = 0; m < minutes; ++m) {
            for (int s : {10, 40}) {
                step();
                m_tick.time.second = static_cast<unsigned>(s);
                ticks.push_back(m_tick);
            }
            PTimeFunc::AddUnit(m_tick.time, PTimeFunc::Minute);
        }
        // Back to the newest minute's last tick.
        m_tick = ticks.back();
        PIndexDataManager::Instance()->AddTickData(m_code, "Tarvell", m_code, ticks);
    }

    void SameBar() { send(m_tick.time); }
    void NewBar()
    {
        PTDateTime t = m_tick.time;
        PTimeFunc::AddUnit(t, PTimeFunc::Minute);
        t.second = 5;
        send(t);
    }
    void NewDay()
    {
        PTDateTime t = m_tick.time;
        PTimeFunc::AddUnit(t, PTimeFunc::Day);
        t.hour = 9;
        t.minute = 0;
        t.second = 5;
        send(t);
    }
    // Half an hour of ticks on the day before the oldest stored one: history that arrives
    // after the newer ticks.
    void OlderDay()
    {
        PTDateTime t = PTimeFunc::PrevDay(PTimeFunc::StartOfDay(m_oldest));
        t.hour = 10;
        m_oldest = t;
        std::vector<PTTickData> ticks;
        PTTickData tick = m_tick;
        for (int m = 0; m < 30; ++m) {
            tick.time = t;
            tick.time.second = 20;
            tick.time.millisecond = 1;
            tick.price += std::uniform_real_distribution<double>(-0.6, 0.6)(m_random);
            ticks.push_back(tick);
            PTimeFunc::AddUnit(t, PTimeFunc::Minute);
        }
        PIndexDataManager::Instance()->AddTickData(m_code, "Tarvell", m_code, ticks);
    }
    std::mt19937& Random() { return m_random; }

private:
    void step()
    {
        m_tick.price += std::uniform_real_distribution<double>(-0.6, 0.6)(m_random);
        m_tick.volume = 1 + std::uniform_int_distribution<int>(0, 15)(m_random);
    }
    void send(const PTDateTime& time)
    {
        step();
        m_tick.time = time;
        m_tick.time.millisecond = 1;
        PIndexDataManager::Instance()->AddTickData(m_code, "Tarvell", m_code, {m_tick});
    }

    std::string m_code;
    std::mt19937 m_random;
    PTTickData m_tick;
    PTDateTime m_oldest;
};

// An indicator of the type on the instrument's bars of the period (one-minute bars unless
// told), calculated in full (with the parameter values of `like` when given); with an
// overlay, on the time axis the overlay instrument shares.
std::unique_ptr<PIndex> makeIndex(int type, const std::string& code, PRSIsignal* signal, const PIndex* like = nullptr,
                                  int period = 2, const std::string& overlay = {})
{
    std::unique_ptr<PIndex> index;
    if (type == 9)
        index = std::make_unique<PKLine>(signal);
    else
        index = std::make_unique<PIndex>(type, period, 1);
    index->SetPeriod(period, 1);
    if (type == kRsi)
        index->SetRSIsignal(signal);
    if (like != nullptr) {
        auto& params = index->GetParameters().GetParams();
        const auto& values = like->GetParameters().GetParams();
        if (params.size() != values.size())
            return nullptr;
        for (size_t k = 0; k < params.size(); ++k)
            params[k].second.m_value = values[k].second.m_value;
    }
    if (overlay.empty())
        index->SetStocks({Stock(code)});
    else
        index->SetStocks({Stock(code), Stock(overlay)});
    return index;
}

using Points = std::vector<std::pair<int, std::uint32_t>>; // bar and the value's bits

Points pointsOf(const PIdxShape& shape)
{
    Points out;
    out.reserve(static_cast<size_t>(shape.GetPointCount()));
    for (int i = 0; i < shape.GetPointCount(); ++i) {
        const PTPoint::PTIndexPoint d = shape.GetPoint(i).Data();
        out.emplace_back(d.index, std::bit_cast<std::uint32_t>(d.value));
    }
    return out;
}

// What a shape shows: its points, the window of visible points (when it has one) and
// the range of the window's values.
struct ShapeState {
    Points points;
    std::optional<std::pair<unsigned, unsigned>> window;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> range;
    std::optional<std::uint32_t> constant;
    bool operator==(const ShapeState&) const = default;
};

ShapeState stateOf(const PIdxShape& shape)
{
    ShapeState s;
    s.points = pointsOf(shape);
    if (shape.GetWindowBegin() < shape.GetWindowEnd() && shape.GetWindowEnd() <= s.points.size())
        s.window.emplace(shape.GetWindowBegin(), shape.GetWindowEnd());
    if (shape.HasValueRange())
        s.range.emplace(std::bit_cast<std::uint32_t>(shape.GetMaxValue()), std::bit_cast<std::uint32_t>(shape.GetMinValue()));
    if (const auto* simple = dynamic_cast<const PSimpleLine*>(&shape); simple != nullptr && simple->HasConstant())
        s.constant = std::bit_cast<std::uint32_t>(simple->GetConstant());
    return s;
}

// The first difference between two shapes, or empty.
std::string difference(const ShapeState& a, const ShapeState& b)
{
    if (a.points.size() != b.points.size())
        return "point counts " + std::to_string(a.points.size()) + " and " + std::to_string(b.points.size());
    for (size_t i = 0; i < a.points.size(); ++i)
        if (a.points[i] != b.points[i])
            return "point " + std::to_string(i) + " (bar " + std::to_string(a.points[i].first) + " and " +
                   std::to_string(b.points[i].first) + ")";
    if (a.window != b.window)
        return "windows";
    if (a.range != b.range)
        return "value ranges";
    if (a.constant != b.constant)
        return "constants";
    return {};
}

class PIndexLinesTest : public IndexTest {};

// Every drawn line holds the points of its formula evaluated over the bar series in a
// context of its own (named lines offered to the lines after them), the RSI lines from
// their (N - 2)th point on and the volume sticks negative under falling bars.
TEST_F(PIndexLinesTest, ShapesHoldTheLinesEvaluatedOverTheData)
{
    TickFeed feed("LINES");
    std::vector<std::unique_ptr<PIndex>> indexes;
    for (int type : kFormulaTypes)
        indexes.push_back(makeIndex(type, feed.Code(), nullptr));
    feed.AddHistory(600);
    for (auto& index : indexes) {
        SCOPED_TRACE(index->GetType());
        index->Recalculate();
        PIdxData& data = *index->GetData();
        PIndexParameters record(index->GetType());
        PFuncContext& context = record.GetContext();
        for (const auto& [name, param] : index->GetParameters().GetParams())
            context[name] = PValue(param.m_value);
        context["DATE"] = data.GetDateSeries();
        context["OPEN"] = data.GetOpenSeries();
        context["HIGH"] = data.GetHighSeries();
        context["LOW"] = data.GetLowSeries();
        context["CLOSE"] = data.GetCloseSeries();
        context["VOL"] = data.GetVolSeries();
        const auto& params = index->GetParameters().GetParams();
        for (size_t i = 0; i < record.GetLines().size(); ++i) {
            PIndexParameter& line = record.GetLines()[i];
            ASSERT_TRUE(line.m_formula->Evaluate(context, false)) << line.m_name;
            const PValue& value = *line.m_formula->GetResult();
            if (!line.m_name.empty())
                context[line.m_name] = value;
            const PIdxShape* shape = index->GetLineShape(i);
            if (shape == nullptr || !value.IsPointArray())
                continue;
            size_t skip = 0;
            if (index->GetType() == kRsi && line.m_name.size() == 4 && line.m_name.compare(0, 3, "RSI") == 0)
                skip = static_cast<size_t>(std::max(0, params[static_cast<size_t>(line.m_name[3] - '1')].second.m_value - 2));
            Points expected;
            const auto& points = value.GetPointArray();
            for (size_t k = skip; k < points.size(); ++k) {
                float v = points[k].value;
                if (line.m_style == kVolumeStick) {
                    const PTTeckData bar = data.GetBar(data.FindBarPos(points[k].index));
                    if (bar.open > bar.close)
                        v = -v;
                }
                expected.emplace_back(points[k].index, std::bit_cast<std::uint32_t>(v));
            }
            ASSERT_GT(expected.size(), 500u) << line.m_name;
            EXPECT_EQ(pointsOf(*shape), expected) << line.m_name;
        }
    }
}

// The live path through real pieces: a chart's indicators on minute bars fed random
// ticks (in the newest minute, opening the next minute, opening the next day), with
// parameter changes, reloads and new RSI thresholds in between. After every step each
// shape shows, bit for bit, what a new indicator calculated in full over the same data
// shows, and the RSI signal holds the same records. With a history long enough that the
// calculator keeps only the newest points of the series no line shows, and a short one.
TEST_F(PIndexLinesTest, ContinuedLinesEqualFreshFullCalculations)
{
    struct Case {
        const char* code;
        int history;
        int steps;
        int newDays; // at most (each one adds a whole day of minute bars)
        const char* overlay; // a compared instrument on the same axis, or none
    };
    for (const Case c : {Case{"LIVEA", 700, 80, 2, ""}, Case{"LIVEB", 8400, 20, 1, ""},
                         Case{"LIVEC", 700, 80, 2, "LIVECX"}}) {
        SCOPED_TRACE(c.code);
        TickFeed feed(c.code, static_cast<std::uint32_t>(c.history));
        TickFeed other(c.overlay, 5);
        std::mt19937& random = feed.Random();
        PRSIsignal signal;
        std::vector<std::unique_ptr<PIndex>> live;
        live.push_back(makeIndex(9, feed.Code(), &signal, nullptr, 2, c.overlay));
        for (int type : kFormulaTypes)
            live.push_back(makeIndex(type, feed.Code(), &signal, nullptr, 2, c.overlay));
        if (*c.overlay != 0)
            other.AddHistory(c.history / 2);
        feed.AddHistory(c.history);
        const TRect rect{0, 0, 1000, 300};
        const int firstBar = live.front()->GetData()->GetBarCount() - 150;
        for (auto& index : live) {
            index->SetRect(rect);
            index->SetRange(firstBar, 4.0f, 1.0f);
            index->Recalculate();
        }
        int newBars = 0, newDays = 0;
        for (int step = 0; step < c.steps; ++step) {
            const int action = std::uniform_int_distribution<int>(0, 99)(random);
            std::string what;
            if (*c.overlay != 0 && action % 4 == 1) {
                // The compared instrument: a tick in its newest minute or one opening the
                // next (it starts behind the main one and catches up).
                what = "overlay";
                if (action < 50)
                    other.SameBar();
                else
                    other.NewBar();
            } else if (action < 80 && (action < 45 || newBars == 40)) {
                what = "tick";
                feed.SameBar();
            } else if (action < 80) {
                what = "new bar";
                feed.NewBar();
                ++newBars;
            } else if (action < 84) {
                // A new day, or a tick once the days are used up.
                what = newDays < c.newDays ? "new day" : "tick";
                if (newDays++ < c.newDays)
                    feed.NewDay();
                else
                    feed.SameBar();
            } else if (action < 90) {
                // A parameter changed as the dialog changes it, then the live path.
                PIndex& index = *live[1 + std::uniform_int_distribution<size_t>(0, live.size() - 2)(random)];
                auto& params = index.GetParameters().GetParams();
                auto& param = params[std::uniform_int_distribution<size_t>(0, params.size() - 1)(random)].second;
                param.m_value = std::max(2, param.m_value + std::uniform_int_distribution<int>(-3, 3)(random));
                what = "parameter of " + std::to_string(index.GetType());
            } else if (action < 95) {
                PIndex& index = *live[std::uniform_int_distribution<size_t>(0, live.size() - 1)(random)];
                index.SetPeriod(2, 1); // a reload
                index.SetRange(firstBar, 4.0f, 1.0f);
                what = "reload of " + std::to_string(index.GetType());
            } else {
                const float upper = static_cast<float>(std::uniform_int_distribution<int>(60, 80)(random));
                signal.SetThresholds(upper, 100.0f - upper);
                what = "thresholds";
            }
            SCOPED_TRACE("step " + std::to_string(step) + ": " + what);
            for (auto& index : live)
                index->Recalculate();
            for (auto& index : live) {
                SCOPED_TRACE(index->GetType());
                PRSIsignal freshSignal;
                freshSignal.SetThresholds(signal.GetUpper(), signal.GetLower());
                std::unique_ptr<PIndex> fresh =
                    makeIndex(index->GetType(), feed.Code(), &freshSignal, index.get(), 2, c.overlay);
                ASSERT_NE(fresh, nullptr);
                fresh->SetRect(rect);
                fresh->SetRange(firstBar, 4.0f, 1.0f);
                const auto shapes = index->GetIdxShapes();
                const auto freshShapes = fresh->GetIdxShapes();
                ASSERT_EQ(shapes.size(), freshShapes.size());
                for (size_t k = 0; k < shapes.size(); ++k)
                    ASSERT_EQ(difference(stateOf(*shapes[k]), stateOf(*freshShapes[k])), "") << "shape " << k;
                if (index->GetType() == kRsi) {
                    ASSERT_FALSE(freshSignal.GetSignals().empty());
                    ASSERT_EQ(signal.GetSignals(), freshSignal.GetSignals());
                }
            }
        }
        // Most steps continued the lines: the evaluations outnumber the reloads.
        EXPECT_GT(live.back()->EvaluationCount(), live.back()->ReloadCount() + c.steps / 2);
    }
}

// The day chart on the live path: every quote delivers the running day bar, which
// replaces the stored bar of its day; new days, a missing day inserted, an older bar
// replaced and reloads come in between. After every step each indicator, the candles and
// the time line show, bit for bit, what new ones calculated in full over the same bars
// show, and most steps continued the lines.
TEST_F(PIndexLinesTest, ContinuedLinesOnDayBarsEqualFreshFullCalculations)
{
    const std::string code = "DAYLINES";
    constexpr int kDay = 9;
    std::mt19937 random(99);
    PRSIsignal signal;
    std::vector<std::unique_ptr<PIndex>> live;
    live.push_back(std::make_unique<PTimeLine>());
    live.back()->SetPeriod(kDay, 1);
    live.back()->SetStocks({Stock(code)});
    live.push_back(makeIndex(9, code, &signal, nullptr, kDay));
    for (int type : kFormulaTypes)
        live.push_back(makeIndex(type, code, &signal, nullptr, kDay));
    std::vector<PTTeckData> bars;
    PTDateTime day = PTDateTime::Make(2012, 1, 2, 10, 10, 10, 10);
    double price = 1300.0;
    const auto nextBar = [&] {
        PTTeckData bar;
        bar.time = day;
        bar.open = price;
        price += std::uniform_real_distribution<double>(-6.0, 6.0)(random);
        bar.close = price;
        bar.high = std::max(bar.open, bar.close) + std::uniform_real_distribution<double>(0.0, 3.0)(random);
        bar.low = std::min(bar.open, bar.close) - std::uniform_real_distribution<double>(0.0, 3.0)(random);
        bar.volume = std::uniform_int_distribution<int>(100, 900)(random);
        return bar;
    };
    for (int d = 0; d < 400; ++d) {
        bars.push_back(nextBar());
        day = PTimeFunc::NextDay(day);
    }
    AddBars(code, bars);
    PTTeckData running = bars.back();
    const TRect rect{0, 0, 1000, 300};
    const int firstBar = live[1]->GetData()->GetBarCount() - 150;
    ASSERT_GT(firstBar, 0);
    for (auto& index : live) {
        index->SetRect(rect);
        index->SetRange(firstBar, 4.0f, 1.0f);
        index->Recalculate();
    }
    int reloads = 0;
    for (int step = 0; step < 60; ++step) {
        const int action = std::uniform_int_distribution<int>(0, 99)(random);
        std::string what;
        const std::vector<PTTeckData> stored =
            PIndexDataManager::Instance()->FindOriginalData(code, "Tarvell", code)->GetBars();
        if (action < 60) {
            what = "quote";
            running.close += std::uniform_real_distribution<double>(-1.0, 1.0)(random);
            running.high = std::max(running.high, running.close);
            running.low = std::min(running.low, running.close);
            AddBars(code, {running});
        } else if (action < 85) {
            what = "new day";
            day = PTimeFunc::NextDay(running.time);
            running = nextBar();
            AddBars(code, {running});
        } else if (action < 90) {
            what = "missing day inserted";
            PTTeckData bar = nextBar();
            bar.time = PTimeFunc::PrevDay(stored[stored.size() - 1 - static_cast<size_t>(step % 40)].time);
            AddBars(code, {bar});
        } else if (action < 95) {
            what = "older bar replaced";
            PTTeckData bar = stored[stored.size() - 1 - static_cast<size_t>(step % 40)];
            bar.close += 1.5;
            bar.high = std::max(bar.high, bar.close);
            AddBars(code, {bar});
        } else {
            PIndex& index = *live[std::uniform_int_distribution<size_t>(0, live.size() - 1)(random)];
            index.SetPeriod(kDay, 1); // a reload
            index.SetRange(firstBar, 4.0f, 1.0f);
            what = "reload";
            ++reloads;
        }
        SCOPED_TRACE("step " + std::to_string(step) + ": " + what);
        for (auto& index : live)
            index->Recalculate();
        for (size_t k = 0; k < live.size(); ++k) {
            PIndex& index = *live[k];
            SCOPED_TRACE(k == 0 ? std::string("time line") : std::to_string(index.GetType()));
            PRSIsignal freshSignal;
            std::unique_ptr<PIndex> fresh;
            if (k == 0) {
                fresh = std::make_unique<PTimeLine>();
                fresh->SetPeriod(kDay, 1);
                fresh->SetStocks({Stock(code)});
            } else {
                fresh = makeIndex(index.GetType(), code, &freshSignal, &index, kDay);
            }
            fresh->SetRect(rect);
            fresh->SetRange(firstBar, 4.0f, 1.0f);
            const auto shapes = index.GetIdxShapes();
            const auto freshShapes = fresh->GetIdxShapes();
            ASSERT_EQ(shapes.size(), freshShapes.size());
            for (size_t s = 0; s < shapes.size(); ++s)
                ASSERT_EQ(difference(stateOf(*shapes[s]), stateOf(*freshShapes[s])), "") << "shape " << s;
            if (k == 0) {
                const auto* line = dynamic_cast<const PTimeLineShape*>(shapes.front());
                const auto* freshLine = dynamic_cast<const PTimeLineShape*>(freshShapes.front());
                ASSERT_NE(line, nullptr);
                ASSERT_NE(freshLine, nullptr);
                ASSERT_EQ(line->GetDates(), freshLine->GetDates());
            }
        }
    }
    // Most steps continued the lines.
    EXPECT_GT(live.back()->EvaluationCount(), live.back()->ReloadCount() + 30);
    EXPECT_GT(reloads, 0);
}

// The time line and the tower chart, continued on the live path through random ticks
// (in the newest bar, opening the next bar, opening the next day, a reload in between):
// after every step each shows, bit for bit, what a new one calculated in full over the
// same data shows, points, dates and the reference date. Over one-minute bars, over
// five-minute bars (whose newest bar changes its close and stays at its date) and, for
// the time line alone, over the intraday minutes of the sessions (period 1).
TEST_F(PIndexLinesTest, ContinuedTimeLineAndTowerChartEqualFreshFullCalculations)
{
    struct Case {
        const char* code;
        int period;
        int count; // days of the tick window in the tick periods
        int history;
        int steps;
    };
    using Dates = std::vector<std::tuple<unsigned, unsigned, unsigned, unsigned, unsigned, unsigned, unsigned>>;
    const auto datesOf = [](const PIdxShape& shape) {
        Dates out;
        if (const auto* line = dynamic_cast<const PTimeLineShape*>(&shape)) {
            for (const PTDateTime& d : line->GetDates())
                out.emplace_back(d.year, d.month, d.day, d.hour, d.minute, d.second, d.millisecond);
            const PTDateTime& r = line->GetReferenceDate();
            out.emplace_back(r.year, r.month, r.day, r.hour, r.minute, r.second, r.millisecond);
        }
        return out;
    };
    const auto make = [](bool timeLine, int period, int count, const std::string& code) {
        std::unique_ptr<PIndex> index;
        if (timeLine)
            index = std::make_unique<PTimeLine>();
        else
            index = std::make_unique<PTLine>();
        index->SetPeriod(period, count);
        index->SetStocks({Stock(code)});
        return index;
    };
    for (const Case c : {Case{"AXISA", 2, 1, 500, 90}, Case{"AXISB", 5, 1, 900, 60}, Case{"AXISC", 1, 1, 400, 40},
                         Case{"AXISD", 0, 3, 300, 60}}) {
        SCOPED_TRACE(c.code);
        TickFeed feed(c.code, static_cast<std::uint32_t>(c.history));
        std::mt19937& random = feed.Random();
        std::vector<std::unique_ptr<PIndex>> live;
        live.push_back(make(true, c.period, c.count, feed.Code()));
        if (c.period >= 2)
            live.push_back(make(false, c.period, c.count, feed.Code()));
        feed.AddHistory(c.history);
        const TRect rect{0, 0, 1000, 300};
        live.front()->Recalculate();
        const int firstBar = live.front()->GetDataCount() - 150;
        ASSERT_GT(firstBar, 0);
        for (auto& index : live) {
            index->SetRect(rect);
            index->SetRange(firstBar, 4.0f, 1.0f);
            index->Recalculate();
        }
        int newDays = 0;
        int olderDays = 0;
        for (int step = 0; step < c.steps; ++step) {
            int action = std::uniform_int_distribution<int>(0, 99)(random);
            if (step == c.steps / 2)
                action = 90; // a new day at least once
            if (step == c.steps / 3)
                action = 95; // older history at least once
            if (c.period == 1 && step % 8 == 3)
                action = 99; // the sessions of the intraday line change
            std::string what;
            if (action < 55) {
                what = "tick";
                feed.SameBar();
            } else if (action < 90) {
                what = "new bar";
                feed.NewBar();
            } else if (action < 95 && (newDays < 2 || step == c.steps / 2)) {
                what = "new day";
                feed.NewDay();
                ++newDays;
            } else if (action < 97 && olderDays < 2) {
                what = "older day";
                feed.OlderDay();
                ++olderDays;
            } else if (action == 99 && c.period == 1) {
                // One session from 09:00 to an hour from 12:00 to 16:00, the day unchanged.
                const auto end = static_cast<std::uint32_t>(std::uniform_int_distribution<int>(12, 16)(random));
                PIndexDataManager::Instance()->SetTradeTimes(
                    "Tarvell", feed.Code(), {PTTickTime{PTDateTime::Make(0, 0, 0, 9, 0), PTDateTime::Make(0, 0, 0, end, 0)}});
                what = "sessions";
            } else {
                PIndex& index = *live[std::uniform_int_distribution<size_t>(0, live.size() - 1)(random)];
                index.SetPeriod(c.period, c.count); // a reload
                index.SetRange(firstBar, 4.0f, 1.0f);
                what = "reload";
            }
            SCOPED_TRACE("step " + std::to_string(step) + ": " + what);
            for (auto& index : live)
                index->Recalculate();
            for (size_t k = 0; k < live.size(); ++k) {
                SCOPED_TRACE(k == 0 ? "time line" : "tower chart");
                std::unique_ptr<PIndex> fresh = make(k == 0, c.period, c.count, feed.Code());
                fresh->SetRect(rect);
                fresh->SetRange(firstBar, 4.0f, 1.0f);
                const auto shapes = live[k]->GetIdxShapes();
                const auto freshShapes = fresh->GetIdxShapes();
                ASSERT_EQ(shapes.size(), 1u);
                ASSERT_EQ(freshShapes.size(), 1u);
                ASSERT_GT(freshShapes.front()->GetPointCount(), 150);
                ASSERT_EQ(difference(stateOf(*shapes.front()), stateOf(*freshShapes.front())), "");
                ASSERT_EQ(datesOf(*shapes.front()), datesOf(*freshShapes.front()));
            }
        }
        EXPECT_GT(newDays, 0);
        EXPECT_GT(olderDays, 0);
    }
}

// A line without a formula ends the evaluation as a failed line does: the lines before
// it show their points, it and the lines after it show none, and once it has its formula
// again every line shows what a fresh indicator shows.
TEST_F(PIndexLinesTest, ALineWithoutFormulaEndsTheEvaluation)
{
    TickFeed feed("NOFORMULA");
    std::unique_ptr<PIndex> macd = makeIndex(kMacd, feed.Code(), nullptr);
    feed.AddHistory(300);
    macd->Recalculate();
    auto& lines = macd->GetParameters().GetLines();
    ASSERT_GE(lines.size(), 3u);
    const PFuncPtr kept = lines[1].m_formula;
    lines[1].m_formula = PFuncPtr();
    feed.NewBar();
    macd->Recalculate();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (const PIdxShape* shape = macd->GetLineShape(i)) {
            EXPECT_EQ(shape->GetPointCount() > 0, i < 1) << i;
        }
    }
    lines[1].m_formula = kept;
    feed.SameBar();
    macd->Recalculate();
    const std::unique_ptr<PIndex> fresh = makeIndex(kMacd, feed.Code(), nullptr);
    for (size_t i = 0; i < lines.size(); ++i) {
        ASSERT_EQ(macd->GetLineShape(i) == nullptr, fresh->GetLineShape(i) == nullptr);
        if (macd->GetLineShape(i) != nullptr) {
            EXPECT_FALSE(pointsOf(*fresh->GetLineShape(i)).empty());
            EXPECT_EQ(pointsOf(*macd->GetLineShape(i)), pointsOf(*fresh->GetLineShape(i))) << i;
        }
    }
}

} // namespace
