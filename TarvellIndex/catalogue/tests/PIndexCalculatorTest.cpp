// The live path must give what a full calculation gives: every catalogue type is driven
// through random sequences of ticks (the newest bar changes), new bars, corrections of
// older bars, dropped bars and parameter changes, and after each step every line's
// result is compared, point by point and bit by bit, with a full calculation of a fresh
// record over the same bars.
#include "CatalogueCalc.h"
#include "CatalogueDump.h"
#include "PIndexCalculator.h"
#include "PIndexParameters.h"
#include "PIntermediateTails.h"
#include "PFusedFunc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

namespace {

using Points = std::vector<PTPoint::PTIndexPoint>;

// The six series of a bar series, kept as objects that are updated in place.
struct LiveSeries {
    PIndexCalculator::Series s;
    std::vector<Points*> all;

    explicit LiveSeries(const OhlcvBars& bars)
    {
        s.date = makeSeries({});
        s.open = makeSeries(bars.open);
        s.high = makeSeries(bars.high);
        s.low = makeSeries(bars.low);
        s.close = makeSeries(bars.close);
        s.vol = makeSeries(bars.vol);
        all = {&s.date.GetPointArray(), &s.open.GetPointArray(), &s.high.GetPointArray(), &s.low.GetPointArray(),
               &s.close.GetPointArray(), &s.vol.GetPointArray()};
        sync(bars, 0);
    }

    // The points from bar `from` on made again from the bars.
    void sync(const OhlcvBars& bars, std::size_t from)
    {
        const std::vector<float>* columns[5] = {&bars.open, &bars.high, &bars.low, &bars.close, &bars.vol};
        for (Points* p : all)
            p->resize(std::min(from, bars.size()));
        for (std::size_t i = from; i < bars.size(); ++i) {
            const auto bar = static_cast<std::int32_t>(i);
            all[0]->push_back({bar, static_cast<float>(i)});
            for (int c = 0; c < 5; ++c)
                all[static_cast<std::size_t>(c) + 1]->push_back({bar, (*columns[c])[i]});
        }
    }
};

bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

void expectSameValue(const PValue& got, const PValue& want, const std::string& what)
{
    ASSERT_EQ(got.GetTypeInfo(), want.GetTypeInfo()) << what;
    if (want.IsPointArray()) {
        const Points& g = got.GetPointArray();
        const Points& w = want.GetPointArray();
        ASSERT_EQ(g.size(), w.size()) << what;
        for (std::size_t i = 0; i < w.size(); ++i) {
            ASSERT_EQ(g[i].index, w[i].index) << what << " point " << i;
            ASSERT_TRUE(sameBits(g[i].value, w[i].value))
                << what << " bar " << w[i].index << ": " << g[i].value << " != " << w[i].value;
        }
    } else if (want.IsBoolArray()) {
        const auto& g = got.GetBoolArray();
        const auto& w = want.GetBoolArray();
        ASSERT_EQ(g.size(), w.size()) << what;
        for (std::size_t i = 0; i < w.size(); ++i) {
            ASSERT_EQ(g[i].index, w[i].index) << what;
            ASSERT_EQ(g[i].value, w[i].value) << what;
        }
    } else if (want.IsFloat()) {
        ASSERT_TRUE(sameBits(got.GetFloat(), want.GetFloat())) << what;
    } else if (want.IsInt()) {
        ASSERT_EQ(got.GetInt(), want.GetInt()) << what;
    } else if (want.IsBool()) {
        ASSERT_EQ(got.GetBool(), want.GetBool()) << what;
    }
}

// A hidden line may keep only its newest points (PIntermediateTails::kKeep of them when
// it was cut, fewer after bars were withdrawn): those of the whole series.
void expectSameTail(const PValue& got, const PValue& want, const std::string& what)
{
    const Points& g = got.GetPointArray();
    const Points& w = want.GetPointArray();
    ASSERT_GE(g.size(), PIntermediateTails::kKeep / 2) << what;
    ASSERT_LE(g.size(), w.size()) << what;
    const std::size_t skip = w.size() - g.size();
    for (std::size_t i = 0; i < g.size(); ++i) {
        ASSERT_EQ(g[i].index, w[skip + i].index) << what << " point " << i;
        ASSERT_TRUE(sameBits(g[i].value, w[skip + i].value)) << what << " bar " << g[i].index;
    }
}

void expectAsFull(PIndexCalculator& live, const PIndexParameters& liveRecord, const OhlcvBars& bars,
                  const std::string& what)
{
    PIndexParameters fresh(liveRecord.GetType());
    fresh.GetParams() = liveRecord.GetParams();
    const LineResults want = calculate(fresh, bars);
    for (std::size_t i = 0; i < want.size(); ++i) {
        const PValue* got = live.GetLineResult(i);
        ASSERT_EQ(got != nullptr, want[i].has_value()) << what << " line " << i;
        if (got == nullptr)
            continue;
        const std::string line = what + " line " + std::to_string(i);
        if (liveRecord.GetLines()[i].m_hidden && got->IsPointArray() && want[i]->IsPointArray() &&
            got->GetPointArray().size() < want[i]->GetPointArray().size())
            expectSameTail(*got, *want[i], line);
        else
            expectSameValue(*got, *want[i], line);
    }
}

float cents(double v)
{
    return static_cast<float>(std::round(v * 100.0) / 100.0);
}

// Random live steps over `barCount` bars of one type, each checked against a full
// calculation.
void driveLiveSteps(int typeId, std::size_t barCount, int steps)
{
    std::mt19937 rng(static_cast<std::uint32_t>(typeId) * 7919u + 1u);
    std::uniform_int_distribution<int> op(0, 99);
    std::uniform_real_distribution<double> move(-0.6, 0.6);

    OhlcvBars bars = makeFixtureBars(barCount, static_cast<std::uint32_t>(typeId) + 5u);
    PIndexParameters record(typeId);
    PIndexCalculator live(record);
    LiveSeries series(bars);
    live.Calculate(series.s);
    expectAsFull(live, record, bars, "start");

    auto setBar = [&](std::size_t i, double close) {
        const float c = cents(std::max(1.0, close));
        bars.close[i] = c;
        bars.high[i] = std::max({bars.high[i], c, bars.open[i]});
        bars.low[i] = std::min({bars.low[i], c, bars.open[i]});
        bars.vol[i] += 10;
    };
    for (int step = 0; step < steps && !::testing::Test::HasFatalFailure(); ++step) {
        std::size_t from = bars.size();
        const int kind = op(rng);
        if (kind < 45 && !(bars.size() == 0)) { // a tick: the newest bar changes
            setBar(bars.size() - 1, bars.close.back() + move(rng));
            from = bars.size() - 1;
        } else if (kind < 80) { // a new bar, now and then two, with a tick on the one before
            const int count = kind < 75 ? 1 : 2;
            if (!(bars.size() == 0) && kind % 2 == 0) {
                setBar(bars.size() - 1, bars.close.back() + move(rng));
                from = bars.size() - 1;
            }
            for (int k = 0; k < count; ++k) {
                const float last = (bars.size() == 0) ? 20.0f : bars.close.back();
                const float open = cents(last + move(rng) / 4);
                bars.open.push_back(open);
                bars.close.push_back(open);
                bars.high.push_back(open + 0.01f);
                bars.low.push_back(open - 0.01f);
                bars.vol.push_back(100);
            }
        } else if (kind < 88 && bars.size() > 1) { // an older bar corrected
            const std::size_t i = static_cast<std::size_t>(op(rng)) * (bars.size() - 1) / 100;
            setBar(i, bars.close[i] + move(rng));
            from = i;
        } else if (kind < 93 && bars.size() > 1) { // the newest bar withdrawn
            for (auto* column : {&bars.open, &bars.high, &bars.low, &bars.close, &bars.vol})
                column->pop_back();
            from = bars.size();
        } else if (kind < 97 && !record.GetParams().empty()) { // a parameter changed
            auto& param = record.GetParams()[static_cast<std::size_t>(op(rng)) % record.GetParams().size()].second;
            param.m_value = std::max(1, param.m_value + (op(rng) % 2 == 0 ? 1 : -1));
        } else { // nothing changed
        }
        series.sync(bars, from);
        live.Recalculate(series.s, static_cast<int>(from));
        expectAsFull(live, record, bars, "type " + std::to_string(typeId) + " step " + std::to_string(step));
    }
}

class IncrementalEveryType : public ::testing::TestWithParam<int> {};

TEST_P(IncrementalEveryType, LiveStepsGiveTheFullResult)
{
    driveLiveSteps(GetParam(), 120 + static_cast<std::size_t>(GetParam()), 120);
}

// Over enough bars the series no drawn line shows are cut to their newest points: the
// live steps (older bars corrected, parameters changed and bars withdrawn among them)
// still give the full result.
TEST_P(IncrementalEveryType, LiveStepsOverCutSeriesGiveTheFullResult)
{
    driveLiveSteps(GetParam(), PIntermediateTails::kCutAt + 40, 24);
}

INSTANTIATE_TEST_SUITE_P(Catalogue, IncrementalEveryType, ::testing::ValuesIn(PIndexCatalogue::TypeIds()));

// Small windows (1 and 2) and a series shorter than the window, then growing past it.
TEST(IncrementalCalculation, ShortSeriesGrowPastTheirWindows)
{
    for (int typeId : {4, 13, 17, 28, 31, 40}) {
        OhlcvBars bars = makeFixtureBars(3, 11u);
        const OhlcvBars more = makeFixtureBars(80, 11u);
        for (int window : {1, 2, 30}) {
            PIndexParameters record(typeId);
            for (auto& [name, param] : record.GetParams())
                param.m_value = window;
            PIndexCalculator live(record);
            OhlcvBars now = bars;
            LiveSeries series(now);
            live.Calculate(series.s);
            for (std::size_t n = now.size(); n < more.size() && !::testing::Test::HasFatalFailure(); ++n) {
                now.appendBarOf(more, n);
                series.sync(now, n);
                live.Recalculate(series.s, static_cast<int>(n));
                expectAsFull(live, record, now, "type " + std::to_string(typeId) + " window " +
                                                    std::to_string(window) + " bars " + std::to_string(n + 1));
            }
        }
    }
}

// The series of the nodes under the lines and of the hidden lines keep between kKeep
// and kCutAt of their newest points (and no room for the whole series) while bars come
// in; the drawn lines keep every point.
TEST(IncrementalCalculation, OnlyDrawnLinesKeepEveryPoint)
{
    for (int typeId : {17, 28, 31}) {
        SCOPED_TRACE(typeId);
        // Cut by the full calculation, and once more by the new bars.
        const std::size_t start = PIntermediateTails::kCutAt + 16;
        const OhlcvBars all = makeFixtureBars(start + PIntermediateTails::kKeep + 16, static_cast<std::uint32_t>(typeId));
        OhlcvBars bars = all;
        for (auto* column : {&bars.open, &bars.high, &bars.low, &bars.close, &bars.vol})
            column->resize(start);
        PIndexParameters record(typeId);
        PIndexCalculator live(record);
        LiveSeries series(bars);
        live.Calculate(series.s);
        auto check = [&](const char* when) {
            SCOPED_TRACE(when);
            std::size_t kept = 0;
            std::vector<const PFuncBase*> nodes;
            for (const PIndexParameter& line : record.GetLines())
                nodes.push_back(line.m_formula.Get());
            for (std::size_t k = 0; k < nodes.size(); ++k) {
                const PFuncBase& node = *nodes[k];
                for (std::size_t i = 0; i < node.GetArgCount(); ++i)
                    nodes.push_back(node.GetArg(i).Get());
                const PValue& result = *const_cast<PFuncBase&>(node).GetResult();
                if (!result.IsPointArray() || result.GetPointArray().size() >= bars.size() - 30)
                    continue;
                const Points& points = result.GetPointArray();
                ASSERT_GE(points.size(), PIntermediateTails::kKeep);
                ASSERT_LT(points.size(), PIntermediateTails::kCutAt);
                ASSERT_LT(points.capacity(), 2 * PIntermediateTails::kCutAt);
                ++kept;
            }
            EXPECT_GE(kept, 2u);
            // The bar series' own points are never cut.
            for (const Points* data : series.all) {
                if (!data->empty()) {
                    ASSERT_EQ(data->size(), bars.size());
                }
            }
            for (std::size_t i = 0; i < record.GetLines().size(); ++i) {
                if (record.GetLines()[i].m_hidden)
                    continue;
                const Points& points = live.GetLineResult(i)->GetPointArray();
                ASSERT_FALSE(points.empty());
                EXPECT_EQ(points.back().index + 1 - points.front().index, static_cast<int>(points.size())) << i;
                EXPECT_LE(points.front().index, 30) << i;
            }
        };
        check("after the full calculation");
        for (std::size_t n = bars.size(); n < all.size() && !HasFatalFailure(); ++n) {
            bars.appendBarOf(all, n);
            series.sync(bars, n);
            live.Recalculate(series.s, static_cast<int>(n));
        }
        check("after new bars");
        expectAsFull(live, record, bars, "type " + std::to_string(typeId));
    }
}

// After a change the lines report from which bar they differ; a tick on the newest bar
// leaves every line's older points as they were.
TEST(IncrementalCalculation, ATickChangesOnlyTheNewestPoints)
{
    OhlcvBars bars = makeFixtureBars(500);
    PIndexParameters record(17); // MACD
    PIndexCalculator live(record);
    LiveSeries series(bars);
    live.Calculate(series.s);
    ASSERT_EQ(live.GetEvaluatedLines(), 3u);
    EXPECT_EQ(live.GetLineChangedFrom(0), kChangedAll);
    bars.close.back() += 0.25f;
    series.sync(bars, 499);
    live.Recalculate(series.s, 499);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(live.GetLineChangedFrom(i), 499) << i;
    live.Recalculate(series.s, static_cast<int>(bars.size())); // nothing new
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_GE(live.GetLineChangedFrom(i), 500) << i;
    expectAsFull(live, record, bars, "macd");
}

// A record of the bars alone (the candlesticks') has nothing to bring up to date; once
// the same record is given lines, the next step calculates them as in full.
TEST(IncrementalCalculation, ARecordWithoutLinesAndThenWithLines)
{
    OhlcvBars bars = makeFixtureBars(300);
    PIndexParameters record(9); // K: no lines
    ASSERT_TRUE(record.GetLines().empty());
    PIndexCalculator live(record);
    LiveSeries series(bars);
    live.Calculate(series.s);
    bars.close.back() += 0.5f;
    series.sync(bars, 299);
    live.Recalculate(series.s, 299);
    EXPECT_EQ(live.GetEvaluatedLines(), 0u);
    EXPECT_EQ(live.GetLineResult(0), nullptr);
    record.InitByType(17); // MACD
    bars.close.back() += 0.5f;
    series.sync(bars, 299);
    live.Recalculate(series.s, 299);
    ASSERT_EQ(live.GetEvaluatedLines(), 3u);
    expectAsFull(live, record, bars, "lines given");
}

} // namespace

namespace {

// Lines built with shared subexpressions, from (name, formula) rows.
PIndexParameters recordOf(const std::vector<std::pair<const char*, const char*>>& rows)
{
    PIndexParameters record(0);
    record.GetParams().clear();
    std::vector<PFormulaExpr> formulas;
    for (const auto& [name, formula] : rows) {
        PIndexParameter line;
        line.m_name = name;
        record.GetLines().push_back(line);
        formulas.push_back(PFormulaText::Parse(formula));
    }
    BuildSharedFormulaTrees(record.GetLines(), formulas);
    return record;
}

// Over many bars a full calculation is followed by live steps as over few (the first
// step after it asks for its memory ahead, which must change nothing).
TEST(IncrementalCalculation, LongSeriesContinueAfterAFullCalculation)
{
    for (int typeId : {17, 28, 31}) {
        OhlcvBars bars = makeFixtureBars(40000, static_cast<std::uint32_t>(typeId));
        PIndexParameters record(typeId);
        PIndexCalculator live(record);
        LiveSeries series(bars);
        live.Calculate(series.s);
        for (int step = 0; step < 3 && !HasFatalFailure(); ++step) {
            const std::size_t from = bars.size() - 1;
            bars.close[from] += 0.5f;
            for (auto* column : {&bars.open, &bars.high, &bars.low, &bars.close, &bars.vol})
                column->push_back(column->back());
            series.sync(bars, from);
            live.Recalculate(series.s, static_cast<int>(from));
            expectAsFull(live, record, bars, "type " + std::to_string(typeId) + " step " + std::to_string(step));
            if (step == 1)
                live.Calculate(series.s);
        }
    }
}

// Lines of one name, and lines that fail, through live steps: every line as a full
// calculation of a fresh record gives it; a record whose lines are made again with
// other names is calculated as a new one.
TEST(IncrementalCalculation, NamesDefinedTwiceAndFailedLinesGiveTheFullResult)
{
    using Rows = std::vector<std::pair<const char*, const char*>>;
    const Rows twice = {{"A", "Add(CLOSE, 1)"}, {"B", "Mul(A, 2)"}, {"A", "Sub(CLOSE, 1)"}, {"C", "Mul(A, 2)"}};
    const Rows failing = {{"A", "Add(CLOSE, 1)"}, {"B", "Mul(D, 2)"}, {"D", "Add(A, 1)"}};
    const Rows renamed = {{"D", "Add(CLOSE, 2)"}, {"B", "Mul(D, 2)"}, {"A", "Sub(B, D)"}};
    OhlcvBars bars = makeFixtureBars(80);
    LiveSeries series(bars);
    for (const Rows* first : {&twice, &failing}) {
        PIndexParameters record = recordOf(*first);
        PIndexCalculator live(record);
        live.Calculate(series.s);
        const Rows* rows = first;
        for (int step = 0; step < 12; ++step) {
            if (step == 6) { // the same record made again with other lines
                record = recordOf(renamed);
                rows = &renamed;
            }
            const std::size_t from = bars.size() - 1;
            bars.close[from] += 0.25f;
            if (step % 2 == 1) {
                for (auto* column : {&bars.open, &bars.high, &bars.low, &bars.close, &bars.vol})
                    column->push_back(column->back());
            }
            series.sync(bars, from);
            live.Recalculate(series.s, static_cast<int>(from));

            PIndexParameters freshRecord = recordOf(*rows);
            PIndexCalculator fresh(freshRecord);
            LiveSeries freshSeries(bars);
            fresh.Calculate(freshSeries.s);
            const std::string what = std::string(rows->front().second) + " step " + std::to_string(step);
            ASSERT_EQ(live.GetEvaluatedLines(), fresh.GetEvaluatedLines()) << what;
            ASSERT_EQ(fresh.GetEvaluatedLines(), rows == &failing ? 1u : rows->size()) << what;
            for (std::size_t i = 0; i < fresh.GetEvaluatedLines(); ++i)
                expectSameValue(*live.GetLineResult(i), *fresh.GetLineResult(i), what + " line " + std::to_string(i));
        }
    }
}

// A line sees the names of the lines before it only, in a full calculation and through
// live steps alike: a name that the line itself or a line after it defines is not there
// for it (also when that name is a series'), and one defined before it holds the value
// of the last line before it that defines it.
TEST(IncrementalCalculation, LinesSeeOnlyTheNamesBeforeThem)
{
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> rows;
        std::size_t evaluated;
        float (*want)(float close); // the last line's points, when every line is evaluated
    };
    const Case cases[] = {
        {"a name defined after the line", {{"B", "Add(C, 1)"}, {"C", "Mul(CLOSE, 2)"}}, 0, nullptr},
        {"the line's own name", {{"C", "Add(C, 1)"}}, 0, nullptr},
        {"a series named by a later line", {{"A", "Add(HIGH, 1)"}, {"HIGH", "Mul(CLOSE, 2)"}}, 0, nullptr},
        {"a series named by an earlier line",
         {{"HIGH", "Mul(CLOSE, 2)"}, {"B", "Add(HIGH, 1)"}},
         2,
         [](float c) { return c * 2 + 1; }},
        {"names defined before", {{"C", "Mul(CLOSE, 2)"}, {"B", "Add(C, 1)"}}, 2, [](float c) { return c * 2 + 1; }},
        {"a name defined again after a line that reads it",
         {{"C", "Mul(CLOSE, 2)"}, {"B", "Add(C, 1)"}, {"C", "Sub(CLOSE, 1)"}, {"D", "Mul(Add(C, 1), B)"}},
         4,
         [](float c) { return ((c - 1) + 1) * (c * 2 + 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OhlcvBars bars = makeFixtureBars(50);
        PIndexParameters record = recordOf(c.rows);
        PIndexCalculator live(record);
        LiveSeries series(bars);
        live.Calculate(series.s);
        for (int step = 0; step <= 6 && !HasFatalFailure(); ++step) {
            ASSERT_EQ(live.GetEvaluatedLines(), c.evaluated) << "step " << step;
            if (c.want != nullptr) {
                const Points& got = live.GetLineResult(c.rows.size() - 1)->GetPointArray();
                ASSERT_EQ(got.size(), bars.size()) << "step " << step;
                for (std::size_t i = 0; i < got.size(); ++i)
                    ASSERT_FLOAT_EQ(got[i].value, c.want(bars.close[i])) << "step " << step << " bar " << i;
            }
            if (step == 6)
                break;
            // A tick on the newest bar, then a new bar, by turns.
            std::size_t from = bars.size() - 1;
            if (step % 2 == 0) {
                bars.close[from] += 0.25f;
            } else {
                for (auto* column : {&bars.open, &bars.high, &bars.low, &bars.close, &bars.vol})
                    column->push_back(column->back() + 0.5f);
                from = bars.size() - 1;
            }
            series.sync(bars, from);
            live.Recalculate(series.s, static_cast<int>(from));
        }
    }
}

// A subexpression written twice is shared only where its names mean the same at both
// places: a name that two lines define, or that a line between the two places defines,
// keeps the places apart. Each case is checked against the value the formula must give.
TEST(SharedSubexpressions, ShareOnlyWhereTheNamesMeanTheSame)
{
    const OhlcvBars bars = makeFixtureBars(60);
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> rows;
        std::size_t line;     // the line checked
        float (*want)(float close);
    };
    const Case cases[] = {
        {"a name defined twice",
         {{"A", "Add(CLOSE, 1)"}, {"B", "Mul(A, 2)"}, {"A", "Sub(CLOSE, 1)"}, {"C", "Mul(A, 2)"}},
         3,
         [](float c) { return (c - 1) * 2; }},
        {"a name defined once before both places",
         {{"A", "Add(CLOSE, 1)"}, {"B", "Mul(A, 2)"}, {"C", "Sub(Mul(A, 2), CLOSE)"}},
         2,
         [](float c) { return (c + 1) * 2 - c; }},
        {"the same names everywhere",
         {{"U", "Add(CLOSE, Mul(CLOSE, 2))"}, {"V", "Sub(Mul(CLOSE, 2), U)"}},
         1,
         [](float c) { return c * 2 - (c + c * 2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PIndexParameters record = recordOf(c.rows);
        PIndexCalculator calculator(record);
        calculator.Calculate(LiveSeries(bars).s);
        ASSERT_EQ(calculator.GetEvaluatedLines(), c.rows.size());
        const Points& got = calculator.GetLineResult(c.line)->GetPointArray();
        ASSERT_EQ(got.size(), bars.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            ASSERT_FLOAT_EQ(got[i].value, c.want(bars.close[i])) << i;
    }
}

// A shared subexpression in a record: the same results as the formulas built apart, in
// a full calculation and when continued after a new bar.
TEST(SharedSubexpressions, BandsOfAChannelShareTheirDeviation)
{
    OhlcvBars bars = makeFixtureBars(400);
    PIndexParameters shared(40); // BOLL: Mul(P, Std(CLOSE, N)) in both bands
    PIndexParameters apart(40);
    for (PIndexParameter& line : apart.GetLines())
        line.m_formula = BuildFormulaTree(PFormulaText::Parse(catalogue_dump::formulaText(*line.m_formula)));
    ASSERT_EQ(catalogue_dump::formulaText(*shared.GetLines()[1].m_formula),
              catalogue_dump::formulaText(*apart.GetLines()[1].m_formula));
    PIndexCalculator a(shared);
    PIndexCalculator b(apart);
    LiveSeries series(bars);
    a.Calculate(series.s);
    b.Calculate(series.s);
    for (std::size_t i = 0; i < 3; ++i)
        expectSameValue(*a.GetLineResult(i), *b.GetLineResult(i), "full, line " + std::to_string(i));
    bars.close.push_back(bars.close.back() + 0.5f);
    bars.open.push_back(bars.close.back());
    bars.high.push_back(bars.close.back() + 0.2f);
    bars.low.push_back(bars.close.back() - 0.2f);
    bars.vol.push_back(100);
    series.sync(bars, 400);
    a.Recalculate(series.s, 400);
    b.Calculate(series.s);
    for (std::size_t i = 0; i < 3; ++i)
        expectSameValue(*a.GetLineResult(i), *b.GetLineResult(i), "continued, line " + std::to_string(i));
}


// A chain of operators worked as one fused node gives what the separate operators give,
// bit for bit (bars, values, flags and failures), over series of different lengths,
// zero divisors, NaNs, a series with gaps and numbers only; and when continued after
// the points of one input changed from a bar on.
TEST(FusedChains, GiveWhatTheSeparateOperatorsGive)
{
    const char* formulas[] = {
        "Mul(Div(X, Y), 100)",
        "Div(Mul(Abs(Sub(Y, X)), 100), Add(X, Y))",
        "Max(Max(Sub(X, Y), Abs(Sub(X, Z))), Abs(Minus(Z)))",
        "Min(2, Sub(X, Y))",
        "Max(Sub(X, Y), 0.5)",
        "If(And(Greater(X, 0), Greater(X, Y)), X, 0)",
        "If(Or(Less(X, Y), NotGreater(Z, 1)), Sub(X, Z), Y)",
        "And(NotLess(X, Y), Greater(Z, X))",
        "If(Greater(X, Y), Less(Z, 0), NotLess(Z, X))",
        "Sub(Mul(3, X), Mul(2, N))",
        "Add(Mul(N, 2), 1)",
        "Div(Sub(X, Minus(Y)), Sub(Z, Z))",
    };
    std::mt19937 random(7u);
    std::uniform_real_distribution<float> value(-3.0f, 3.0f);
    auto series = [&](std::int32_t first, std::int32_t count, std::int32_t step) {
        PValue v;
        Points& p = v.NewPointArray();
        for (std::int32_t i = 0; i < count; ++i) {
            // Every fifth value repeats the one before (equal operands), every seventh is
            // zero (a zero divisor), one is NaN.
            const float x = i % 7 == 3 ? 0.0f : i == 11 ? std::nanf("") : i % 5 == 4 && i > 0 ? p.back().value
                                                                                               : value(random);
            p.push_back({first + i * step, x});
        }
        return v;
    };
    struct Inputs {
        const char* what;
        PValue x, y, z;
    };
    const Inputs inputs[] = {
        {"the same bars", series(0, 300, 1), series(0, 300, 1), series(0, 300, 1)},
        {"different bars", series(3, 297, 1), series(0, 260, 1), series(40, 300, 1)},
        {"a series with gaps", series(0, 300, 1), series(0, 150, 2), series(0, 300, 1)},
        {"an empty series", series(0, 300, 1), series(0, 0, 1), series(0, 300, 1)},
        {"numbers only", PValue(1.5f), PValue(2), PValue(-4)},
    };
    for (const char* formula : formulas) {
        for (const Inputs& in : inputs) {
            SCOPED_TRACE(std::string(formula) + ", " + in.what);
            const PFormulaExpr expr = PFormulaText::Parse(formula);
            PFuncPtr fused = PFusedFunc::Fuse(BuildFormulaTree(expr));
            ASSERT_NE(dynamic_cast<PFusedFunc*>(fused.Get()), nullptr);
            PFuncContext context{{"X", in.x}, {"Y", in.y}, {"Z", in.z}, {"N", PValue(3)}};
            PFuncChanges all{{"X", kChangedAll}, {"Y", kChangedAll}, {"Z", kChangedAll}};
            auto expectAsSeparate = [&](const std::string& what) {
                PFuncPtr separate = BuildFormulaTree(expr);
                bool separateOk = false;
                try {
                    separateOk = separate->Evaluate(context, false);
                } catch (const wkl::PTextError&) {
                    EXPECT_THROW(fused->Recalculate(context, false, all), wkl::PTextError) << what;
                    return;
                }
                const bool fusedOk = fused->Recalculate(context, false, all);
                ASSERT_EQ(fusedOk, separateOk) << what;
                if (separateOk)
                    expectSameValue(*fused->GetResult(), *separate->GetResult(), what);
            };
            expectAsSeparate("full");
            // Continued: X changes in place from bar 250 on.
            if (in.x.IsPointArray()) {
                Points& x = in.x.GetPointArray();
                for (auto& p : x)
                    if (p.index >= 250)
                        p.value = value(random);
                all = {{"X", 250}};
                expectAsSeparate("continued");
                all = {};
                expectAsSeparate("unchanged");
            }
        }
    }
}

} // namespace
