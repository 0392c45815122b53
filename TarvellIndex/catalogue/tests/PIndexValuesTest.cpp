/*
 * Compares the indicator engine's results with a small independent calculation in double
 * precision. Reference series hold an optional value per bar and are combined by operators and
 * window functions into the expected formula, which is then matched point by point against the
 * engine's line for the same fixture bars. Further groups compare related types with each other,
 * run each catalogued type on ordinary and extreme parameters, and check where a calculation stops
 * or leaves gaps. A parameter override always has to be set on the record before it is calculated.
 */
#include "CatalogueCalc.h"
#include "PIndexParameters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>
#include <optional>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------
// Independent reference in double precision. A series has one optional value per bar;
// window functions count the series' own points (bars that have a value).
using Ser = std::vector<std::optional<double>>;

// Each bar gets a value here; gaps arise later, through shifts, windows and divisions.
Ser fromFloats(const std::vector<float>& v)
{
    return Ser(v.begin(), v.end());
}

// A bar missing in either input stays empty in the result, and f can leave further bars empty by
// returning no value. The loop runs over the length of a, so b must be at least as long.
Ser zip(const Ser& a, const Ser& b, const std::function<std::optional<double>(double, double)>& f)
{
    Ser out(a.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] && b[i])
            out[i] = f(*a[i], *b[i]);
    return out;
}

Ser mapEach(const Ser& a, const std::function<double(double)>& f)
{
    Ser out(a.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i])
            out[i] = f(*a[i]);
    return out;
}

Ser operator+(const Ser& a, const Ser& b) { return zip(a, b, [](double x, double y) { return x + y; }); }
Ser operator-(const Ser& a, const Ser& b) { return zip(a, b, [](double x, double y) { return x - y; }); }
Ser operator/(const Ser& a, const Ser& b)
{
    return zip(a, b, [](double x, double y) -> std::optional<double> {
        // A divisor near zero leaves the bar without a value instead of producing an infinity that
        // would spread through later windows.
        if (std::fabs(y) < 1e-10)
            return std::nullopt;
        return x / y;
    });
}
Ser operator*(double k, const Ser& a) { return mapEach(a, [k](double x) { return k * x; }); }
// Subtracting a constant is written as adding a negative one, as in "+ -1.0" below.
Ser operator+(const Ser& a, double k) { return mapEach(a, [k](double x) { return x + k; }); }

// The points of a series as (bar, value).
std::vector<std::pair<std::size_t, double>> points(const Ser& a)
{
    std::vector<std::pair<std::size_t, double>> p;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i])
            p.emplace_back(i, *a[i]);
    return p;
}

// Shifts by points, not by bars. With values at bars 0, 2 and 3 and n = 1, bar 2 gets the value of
// bar 0 and bar 3 that of bar 2. The first n points have no predecessor and stay empty.
Ser ref(const Ser& a, std::size_t n)
{
    const auto p = points(a);
    Ser out(a.size());
    for (std::size_t i = n; i < p.size(); ++i)
        out[p[i].first] = p[i - n].second;
    return out;
}

// f over the last n points (n = 0: all points so far), from the first full window on.
Ser window(const Ser& a, std::size_t n, const std::function<double(const std::vector<double>&)>& f,
           std::size_t firstCumulative = 0)
{
    // Each window is summed afresh, which is slow but keeps rounding errors from building up as
    // they do in running sums.
    const auto p = points(a);
    Ser out(a.size());
    for (std::size_t i = 0; i < p.size(); ++i) {
        // For n = 3 the points 0 and 1 are skipped and point 2 covers points 0 to 2. The test is
        // written as i + 1 < n because n - 1 would wrap around for an unsigned zero.
        if (n ? i + 1 < n : i < firstCumulative)
            continue;
        std::vector<double> w;
        for (std::size_t j = n ? i + 1 - n : 0; j <= i; ++j)
            w.push_back(p[j].second);
        out[p[i].first] = f(w);
    }
    return out;
}

// Needs at least one value; window never passes an empty list.
double mean(const std::vector<double>& w)
{
    return std::accumulate(w.begin(), w.end(), 0.0) / static_cast<double>(w.size());
}

// With n = 0 this becomes a running total from the first point on, which the OBV and ASI checks
// use.
Ser sum(const Ser& a, std::size_t n)
{
    return window(a, n, [](const std::vector<double>& w) { return std::accumulate(w.begin(), w.end(), 0.0); });
}
Ser ma(const Ser& a, std::size_t n) { return window(a, n, mean); }
Ser hhv(const Ser& a, std::size_t n)
{
    return window(a, n, [](const std::vector<double>& w) { return *std::max_element(w.begin(), w.end()); });
}
Ser llv(const Ser& a, std::size_t n)
{
    return window(a, n, [](const std::vector<double>& w) { return *std::min_element(w.begin(), w.end()); });
}
// Sample standard deviation (divided by n - 1).
Ser stdev(const Ser& a, std::size_t n)
{
    // Needs a window of at least two points, since the divisor is the size less one.
    return window(a, n, [](const std::vector<double>& w) {
        const double m = mean(w);
        double q = 0;
        for (double x : w)
            q += (x - m) * (x - m);
        return std::sqrt(q / static_cast<double>(w.size() - 1));
    });
}
// Mean absolute deviation from the window's mean.
Ser aveDev(const Ser& a, std::size_t n)
{
    // For the values 1, 2 and 6 the mean is 3 and the result (2 + 1 + 3) / 3 = 2, while the sample
    // deviation of the same values is the square root of 7.
    return window(a, n, [](const std::vector<double>& w) {
        const double m = mean(w);
        double d = 0;
        for (double x : w)
            d += std::fabs(x - m);
        return d / static_cast<double>(w.size());
    });
}
// Exponential smoothing with weight alpha, starting at the first value.
Ser smooth(const Ser& a, double alpha)
{
    // A bar without a value gets no output and does not disturb y, so smoothing resumes from the
    // last result. With alpha 0.5 the values 10 and 20 give 10 and 15.
    Ser out(a.size());
    std::optional<double> y;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!a[i])
            continue;
        y = y ? *y + (*a[i] - *y) * alpha : *a[i];
        out[i] = y;
    }
    return out;
}
// A period of 12 gives the weight 2 / 13. Unlike a moving average, the result starts at the first
// point, with no warm-up.
Ser ema(const Ser& a, int n) { return smooth(a, 2.0 / (n + 1)); }
// The weight is m / n, so n = 3 and m = 1 move the result a third of the way to each new value.
Ser sma(const Ser& a, int n, int m) { return smooth(a, static_cast<double>(m) / n); }
Ser maxOf(const Ser& a, const Ser& b) { return zip(a, b, [](double x, double y) { return std::max(x, y); }); }
Ser absOf(const Ser& a) { return mapEach(a, [](double x) { return std::fabs(x); }); }
// Where the condition holds the value, else 0 (on the condition's bars).
Ser select(const Ser& a, const Ser& b, const std::function<std::optional<double>(double, double)>& f)
{
    return zip(a, b, f);
}

// An engine result as a reference series (to compare two engine results).
Ser asSeries(const std::optional<PValue>& value)
{
    // A failed line or a result that is no point array becomes an empty series, which expectSeries
    // rejects when it is used as the reference.
    Ser out;
    if (!value || !value->IsPointArray())
        return out;
    for (const auto& p : value->GetPointArray()) {
        // The series grows to the last point's index, so it can be shorter than the bars. Bars
        // skipped by the engine stay empty, and gaps are preserved.
        if (out.size() <= static_cast<std::size_t>(p.index))
            out.resize(static_cast<std::size_t>(p.index) + 1);
        out[static_cast<std::size_t>(p.index)] = p.value;
    }
    return out;
}

// ---------------------------------------------------------------------------------------

class IndicatorValuesTest : public ::testing::Test
{
protected:
    IndicatorValuesTest()
        : m_bars(makeFixtureBars()), m_open(fromFloats(m_bars.open)), m_high(fromFloats(m_bars.high)),
          m_low(fromFloats(m_bars.low)), m_close(fromFloats(m_bars.close)), m_vol(fromFloats(m_bars.vol))
    {
    }

    // Calculates the type with its defaults and returns the results by line name ("" for
    // an unnamed line; the last one wins).
    std::map<std::string, std::optional<PValue>> run(int typeId, std::map<std::string, int> values = {})
    {
        PIndexParameters record(typeId);
        // Overrides are matched by name, and a name the record does not have is ignored, so a
        // misspelt one would silently test the defaults.
        for (auto& [name, param] : record.GetParams())
            if (auto v = values.find(name); v != values.end())
                param.m_value = v->second;
        LineResults results = calculate(record, m_bars);
        std::map<std::string, std::optional<PValue>> byName;
        for (std::size_t i = 0; i < results.size(); ++i)
            byName[record.GetLines()[i].m_name] = results[i];
        return byName;
    }

    // The engine's series equals the reference: a point exactly where the reference has
    // a value, each within |ref| * rel + abs.
    static void expectSeries(const std::optional<PValue>& got, const Ser& want, double rel, double abs,
                             const std::string& what)
    {
        // A failed ASSERT leaves just this helper; the calling test goes on with its next line.
        ASSERT_TRUE(got.has_value()) << what << ": line failed";
        ASSERT_TRUE(got->IsPointArray()) << what;
        const auto& pts = got->GetPointArray();
        const auto expected = points(want);
        ASSERT_EQ(pts.size(), expected.size()) << what;
        // Two empty series would agree trivially, so a reference without points counts as a
        // failure.
        ASSERT_FALSE(expected.empty()) << what;
        for (std::size_t i = 0; i < pts.size(); ++i) {
            ASSERT_EQ(static_cast<std::size_t>(pts[i].index), expected[i].first) << what << " point " << i;
            // A reference of 100 with rel 2e-5 and abs 1e-4 allows a difference of 0.0021.
            ASSERT_NEAR(pts[i].value, expected[i].second, std::fabs(expected[i].second) * rel + abs)
                << what << " at bar " << pts[i].index;
        }
    }

    // Must be declared before the series: members are initialised in declaration order, and the
    // series are built from these bars.
    OhlcvBars m_bars;
    Ser m_open, m_high, m_low, m_close, m_vol;
};

constexpr double kRel = 2e-5; // single-precision running sums over 300 bars

TEST_F(IndicatorValuesTest, MovingAverages)
{
    auto ma4 = run(4);
    expectSeries(ma4["MA1"], ma(m_close, 5), kRel, 1e-4, "MA1");
    expectSeries(ma4["MA2"], ma(m_close, 10), kRel, 1e-4, "MA2");
    expectSeries(ma4["MA3"], ma(m_close, 20), kRel, 1e-4, "MA3");
    expectSeries(ma4["MA4"], ma(m_close, 60), kRel, 1e-4, "MA4");
    // Period 0 means the mean of all points so far, so this line starts at the first bar instead
    // of the fifth.
    auto zero = run(4, {{"P1", 0}});
    expectSeries(zero["MA1"], ma(m_close, 0), kRel, 1e-4, "MA running mean");

    auto expma = run(16);
    expectSeries(expma["MA1"], ema(m_close, 5), kRel, 1e-4, "EXPMA MA1");
    expectSeries(expma["MA4"], ema(m_close, 60), kRel, 1e-4, "EXPMA MA4");
}

TEST_F(IndicatorValuesTest, Macd)
{
    auto r = run(17);
    const Ser diff = ema(m_close, 12) - ema(m_close, 26);
    const Ser dea = ema(diff, 9);
    // A difference of two averages can come close to zero, where a relative margin would shrink to
    // nothing, so the margin is absolute.
    expectSeries(r["DIFF"], diff, 0, 1e-3, "DIFF");
    expectSeries(r["DEA"], dea, 0, 1e-3, "DEA");
    // The doubled difference also doubles the error, hence twice the margin.
    expectSeries(r["MACD"], 2.0 * (diff - dea), 0, 2e-3, "MACD");
}

TEST_F(IndicatorValuesTest, BollWithSampleDeviation)
{
    auto r = run(40);
    const Ser mid = ma(m_close, 26);
    const Ser dev = stdev(m_close, 26);
    expectSeries(r["MID"], mid, kRel, 1e-4, "MID");
    expectSeries(r["UPPER"], mid + 2.0 * dev, kRel, 5e-3, "UPPER");
    expectSeries(r["LOWER"], mid - 2.0 * dev, kRel, 5e-3, "LOWER");

    // P multiplies the deviation, so with 0 the upper band falls onto the middle line.
    auto flat = run(40, {{"P", 0}});
    expectSeries(flat["UPPER"], mid, kRel, 1e-4, "UPPER with P 0");
}

TEST_F(IndicatorValuesTest, Cci)
{
    auto r = run(27);
    const Ser typ = (1.0 / 3.0) * (m_high + m_low + m_close);
    // The factor 0.015 scales the mean deviation in the divisor, so a window with no deviation has
    // no CCI value.
    const Ser cci = (typ - ma(typ, 14)) / (0.015 * aveDev(typ, 14));
    expectSeries(r[""], cci, 1e-3, 5e-2, "CCI");
}

TEST_F(IndicatorValuesTest, RocMtmBias)
{
    auto roc = run(30);
    const Ser rocRef = 100.0 * (m_close / ref(m_close, 12) + -1.0);
    expectSeries(roc["ROC"], rocRef, 1e-4, 1e-3, "ROC");
    // The shift by 12 puts the first ROC at bar 12, and the average over 6 points then starts at
    // bar 17.
    expectSeries(roc["ROCMA"], ma(rocRef, 6), 1e-4, 1e-3, "ROCMA");

    auto mtm = run(18);
    const Ser mtmRef = m_close - ref(m_close, 6);
    expectSeries(mtm["MTM"], mtmRef, 0, 1e-4, "MTM");
    expectSeries(mtm["MTMMA"], ma(mtmRef, 6), 0, 1e-4, "MTMMA");

    auto bias = run(23);
    expectSeries(bias["BIAS1"], 100.0 * (m_close / ma(m_close, 6) + -1.0), 0, 2e-3, "BIAS1");
    expectSeries(bias["BIAS3"], 100.0 * (m_close / ma(m_close, 24) + -1.0), 0, 2e-3, "BIAS3");
}

TEST_F(IndicatorValuesTest, Trix)
{
    auto r = run(20);
    // Smoothing loses no bars, so the shift by one alone removes bar 0: TRIX starts at bar 1 and
    // its 9-point average at bar 9.
    const Ser tr = ema(ema(ema(m_close, 12), 12), 12);
    const Ser trix = 100.0 * (tr / ref(tr, 1) + -1.0);
    expectSeries(r["TRIX"], trix, 0, 2e-3, "TRIX");
    expectSeries(r["TRMA"], ma(trix, 9), 0, 2e-3, "TRMA");
}

TEST_F(IndicatorValuesTest, Obv)
{
    auto r = run(56);
    const Ser lc = ref(m_close, 1);
    // Bar 0 has no previous close and so no point. An unchanged close adds 0 but still yields a
    // point, which keeps the total defined on that bar.
    const Ser signedVol = zip(m_close - lc, m_vol, [](double d, double v) { return d > 0 ? v : d < 0 ? -v : 0.0; });
    expectSeries(r[""], sum(signedVol, 0), 0, 0.5, "OBV");
}

TEST_F(IndicatorValuesTest, WilliamsAndKdj)
{
    auto wr = run(37);
    const Ser hh = hhv(m_high, 14), ll = llv(m_low, 14);
    expectSeries(wr[""], 100.0 * ((hh - m_close) / (hh - ll)), 0, 1e-3, "W_R");

    // The 9-bar high and low are first complete at bar 8, so K and D both start smoothing there,
    // from the first RSV value.
    auto kdj = run(28);
    const Ser h9 = hhv(m_high, 9), l9 = llv(m_low, 9);
    const Ser rsv = 100.0 * ((m_close - l9) / (h9 - l9));
    const Ser k = sma(rsv, 3, 1), d = sma(k, 3, 1);
    expectSeries(kdj["K"], k, 0, 1e-3, "K");
    expectSeries(kdj["D"], d, 0, 1e-3, "D");
    // J combines three times K with twice D and magnifies their errors, so its margin is wider.
    expectSeries(kdj["J"], 3.0 * k - 2.0 * d, 0, 3e-3, "J");
}

TEST_F(IndicatorValuesTest, DmiAndAtr)
{
    const Ser c1 = ref(m_close, 1);
    // Bar 0 drops out because it has no previous close, although its high less low would exist.
    const Ser trueRange = maxOf(maxOf(m_high - m_low, absOf(m_high - c1)), absOf(m_low - c1));

    auto dmi = run(13);
    const Ser tr = sum(trueRange, 14);
    const Ser hd = m_high - ref(m_high, 1), ld = ref(m_low, 1) - m_low;
    // A move counts for just the larger positive side: 0.5 up and 0.2 down adds 0.5 here and 0 to
    // dmm, and equal moves add to neither. The zeros matter, because they keep a point on each
    // bar, so the 14-point sums span the same bars as tr.
    const Ser dmp = sum(select(hd, ld, [](double h, double l) { return h > 0 && h > l ? h : 0.0; }), 14);
    const Ser dmm = sum(select(ld, hd, [](double l, double h) { return l > 0 && l > h ? l : 0.0; }), 14);
    const Ser pdi = (100.0 * dmp) / tr, mdi = (100.0 * dmm) / tr;
    // With no gaps from the divisions, the sums start at bar 14, this average at bar 19, and ADXR,
    // shifted by 6 more points, at bar 25.
    const Ser adx = ma(100.0 * (absOf(mdi - pdi) / (mdi + pdi)), 6);
    expectSeries(dmi["PDI"], pdi, 1e-4, 1e-3, "PDI");
    expectSeries(dmi["MDI"], mdi, 1e-4, 1e-3, "MDI");
    expectSeries(dmi["ADX"], adx, 1e-4, 1e-3, "ADX");
    expectSeries(dmi["ADXR"], 0.5 * (adx + ref(adx, 6)), 1e-4, 1e-3, "ADXR");

    auto atr = run(73);
    expectSeries(atr["TR"], trueRange, 0, 1e-5, "TR");
    expectSeries(atr["ATR"], ma(trueRange, 14), 1e-4, 1e-4, "ATR");
}

// The id pairs that share a definition agree where their lines are the same.
TEST_F(IndicatorValuesTest, PairedTypesAgree)
{
    auto si = run(32), asi = run(53);
    Ser siRef(m_bars.size());
    for (const auto& p : si["SI"]->GetPointArray())
        siRef[static_cast<std::size_t>(p.index)] = p.value;
    expectSeries(asi["ASI"], sum(siRef, 0), 1e-5, 1e-2, "ASI = running total of SI");

    auto kdj = run(28), kd = run(38);
    // Has to precede any use of kd["J"], since the map's operator[] would insert the missing name.
    EXPECT_EQ(kd.count("J"), 0u);
    // Zero margins demand identical values, as both sides come from the engine.
    expectSeries(kd["D"], asSeries(kdj["D"]), 0, 0, "KD's D = KDJ's D");

    // N is set to 50 so that RCCD's ARC is calculated on the same period as RC's.
    auto rccd = run(52, {{"N", 50}}), rc = run(75);
    expectSeries(rc["ARC"], asSeries(rccd["ARC"]), 0, 0, "RC's ARC = RCCD's ARC");
}

// CR shifts its averages by the whole part of M / 2.5 + 1 bars.
TEST_F(IndicatorValuesTest, CrShiftsItsAveragesByTheCutParameter)
{
    struct Case
    {
        const char* line;
        const char* param;
        int value;
        int shift;
    };
    // The shifts follow from the cut: 5 / 2.5 + 1 = 3, 10 gives 5 and 20 gives 9. The value 7
    // gives 3.8 and must shift by 3, which tells cutting from rounding.
    for (const Case& c : {Case{"MA1", "M1", 5, 3}, Case{"MA2", "M2", 10, 5}, Case{"MA3", "M3", 20, 9},
                          Case{"MA1", "M1", 7, 3}}) {
        auto cr = run(48, {{c.param, c.value}});
        // The reference starts from the engine's own CR line, so this test covers the averaging
        // and shift but not CR itself.
        const Ser crLine = asSeries(cr["CR"]);
        expectSeries(cr[c.line], ref(ma(crLine, static_cast<std::size_t>(c.value)), static_cast<std::size_t>(c.shift)),
                     1e-5, 1e-3, std::string(c.line) + " with " + c.param + " " + std::to_string(c.value));
    }
}

// Every type calculates on the fixture: each line succeeds and each drawn line has
// finite values.
TEST_F(IndicatorValuesTest, EveryTypeCalculates)
{
    for (int id : PIndexCatalogue::TypeIds()) {
        PIndexParameters record(id);
        const LineResults results = calculate(record, m_bars);
        for (std::size_t i = 0; i < results.size(); ++i) {
            const PIndexParameter& line = record.GetLines()[i];
            const std::string what = std::to_string(id) + " " + record.GetName() + " line " + std::to_string(i);
            ASSERT_TRUE(results[i].has_value()) << what;
            // Hidden lines have to succeed, but they may hold something other than a point array.
            if (line.m_hidden)
                continue;
            ASSERT_TRUE(results[i]->IsPointArray()) << what;
            const auto& pts = results[i]->GetPointArray();
            // Leaves room for long warm-up periods and gaps while still demanding values on more
            // than half of the 300 bars.
            EXPECT_GT(pts.size(), 150u) << what;
            for (const auto& p : pts)
                ASSERT_TRUE(std::isfinite(p.value)) << what << " bar " << p.index;
        }
    }
}

// ---------------------------------------------------------------------------------------
// Failures the definitions meet: the calculation stops at the failing line, the lines
// before it keep their values, and nothing crashes.

struct FailureCase
{
    const char* label;
    int typeId;
    std::map<std::string, int> values;
    std::size_t firstFailedLine; // lines before it succeed, it and the rest get nothing
};

// GoogleTest finds this overload through the argument's namespace and prints the label instead of
// the object's raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.label;
}

class IndicatorFailureTest : public ::testing::TestWithParam<FailureCase>
{
};

TEST_P(IndicatorFailureTest, CalculationEndsAtTheFailingLine)
{
    const FailureCase& c = GetParam();
    PIndexParameters record(c.typeId);
    for (auto& [name, param] : record.GetParams())
        if (auto v = c.values.find(name); v != c.values.end())
            param.m_value = v->second;
    const LineResults results = calculate(record, makeFixtureBars());
    // A firstFailedLine equal to the number of lines expects them all to succeed. Success includes
    // an empty series, as for the negative MA period.
    for (std::size_t i = 0; i < results.size(); ++i)
        EXPECT_EQ(results[i].has_value(), i < c.firstFailedLine) << "line " << i;
}

// The label becomes part of the test name, so it must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Catalogue, IndicatorFailureTest,
    ::testing::Values(FailureCase{"ExpmaPeriodZero", 16, {{"P1", 0}}, 0},     // EMA with period 0
                      FailureCase{"ExpmaThirdPeriodZero", 16, {{"P3", 0}}, 2}, // earlier lines keep theirs
                      FailureCase{"DdiWeightAboveOne", 11, {{"N1", 5}, {"M", 10}}, 6}, // SMA at ADDI
                      FailureCase{"BbibollDeviationOfOnePoint", 39, {{"N", 1}}, 1},
                      FailureCase{"SarMaximumBelowStep", 19, {{"STEP", 30}, {"MAXP", 20}}, 0},
                      FailureCase{"RsiStoredAboveLimit", 31, {{"N1", 500}}, 7}, // no failure
                      FailureCase{"MaNegativePeriod", 4, {{"P1", -5}}, 4},        // empty series
                      FailureCase{"SlowkdSmoothingOverZero", 33, {{"M1", 0}}, 1},
                      FailureCase{"DmaRunningMean", 12, {{"M", 0}}, 2}),
    [](const ::testing::TestParamInfo<FailureCase>& param) { return std::string(param.param.label); });

// Stored values are applied whatever their limits: every type calculates with every
// parameter at an extreme value without crashing or throwing; lines may fail or be empty.
TEST(IndicatorExtremeValuesTest, EveryTypeFailsCleanlyOnOutOfRangeParameters)
{
    const OhlcvBars bars = makeFixtureBars(40);
    for (int id : PIndexCatalogue::TypeIds()) {
        // 39 and 40 sit just below and at the number of bars, 1000 lies far beyond it, and the int
        // limits reach arithmetic that could overflow.
        for (int value : {std::numeric_limits<int>::min(), -1, 0, 1, 39, 40, 1000, std::numeric_limits<int>::max()}) {
            PIndexParameters record(id);
            for (auto& [name, param] : record.GetParams())
                param.m_value = value;
            // The results are dropped on purpose, because a line may fail or come out empty here.
            EXPECT_NO_THROW(calculate(record, bars)) << id << " with " << value;
        }
    }
}

// Bars with a flat window or no range: the divisions fail at those bars only.
TEST(IndicatorDegenerateBarsTest, FlatTypicalPriceLeavesCciWithoutValuesThere)
{
    // Quarter steps keep every sum exact in single precision, so a flat window has a mean
    // deviation of exactly 0. Bars 20 to 39 have the typical price 20: windows 33..39.
    OhlcvBars bars;
    for (int i = 0; i < 60; ++i) {
        // The remainder less 4 runs from -4 to 4, so prices outside the flat stretch lie between
        // 19 and 21, and nine neighbouring bars all differ.
        const float typical = i >= 20 && i < 40 ? 20.0f : 20.0f + 0.25f * static_cast<float>((i * 7) % 9 - 4);
        bars.open.push_back(typical);
        bars.close.push_back(typical);
        // High and low lie equally far from the close, so the typical price is exactly the chosen
        // number.
        bars.high.push_back(typical + 0.75f);
        bars.low.push_back(typical - 0.75f);
        bars.vol.push_back(1000.0f);
    }
    PIndexParameters cci(27);
    const LineResults r = calculate(cci, bars);
    ASSERT_TRUE(r[1].has_value());
    std::vector<int> bars_with_value;
    for (const auto& p : r[1]->GetPointArray())
        bars_with_value.push_back(p.index);
    // The 14-bar window is first full at bar 13. The one ending at bar 33 covers bars 20 to 33 and
    // the one ending at 39 covers 26 to 39, both flat; at bar 40 a differing price enters.
    for (int bar = 13; bar < 60; ++bar) {
        const bool flat = bar >= 33 && bar <= 39;
        EXPECT_EQ(std::count(bars_with_value.begin(), bars_with_value.end(), bar), flat ? 0 : 1) << bar;
    }
}

TEST(IndicatorDegenerateBarsTest, BarsWithoutRangeHaveNoWvadOrAdValue)
{
    OhlcvBars bars = makeFixtureBars(30);
    // Setting all four prices equal makes high less low exactly 0 on these bars. Two are
    // neighbours and one stands alone, so gaps of both lengths occur.
    for (std::size_t i : {5u, 6u, 17u})
        bars.high[i] = bars.low[i] = bars.open[i] = bars.close[i];
    for (int id : {58, 72}) {
        PIndexParameters record(id);
        const LineResults r = calculate(record, bars);
        ASSERT_TRUE(r[0].has_value()) << id;
        const auto& pts = r[0]->GetPointArray();
        // Of 30 bars, three have no range, which leaves 27 points; the line as a whole still
        // succeeds.
        EXPECT_EQ(pts.size(), 27u) << id;
        for (const auto& p : pts)
            EXPECT_TRUE(p.index != 5 && p.index != 6 && p.index != 17) << id;
    }
    // AD's running total goes on over the other bars: the point after a gap adds to the
    // point before it.
    PIndexParameters ad(72);
    const auto& pts = (*calculate(ad, bars)[0]).GetPointArray();
    double total = 0;
    for (std::size_t i = 0; i < 30; ++i) {
        if (i == 5 || i == 6 || i == 17)
            continue;
        const double h = bars.high[i], l = bars.low[i], c = bars.close[i];
        // The close's position within the range weights the volume: high 11, low 9 and close 10.5
        // give (1.5 - 0.5) / 2 = 0.5, so half the volume is added.
        total += ((c - l) - (h - c)) / (h - l) * bars.vol[i];
        const auto found = std::find_if(pts.begin(), pts.end(), [i](const auto& p) { return p.index == int(i); });
        ASSERT_NE(found, pts.end());
        EXPECT_NEAR(found->value, total, 0.5) << i;
    }
}

} // namespace
