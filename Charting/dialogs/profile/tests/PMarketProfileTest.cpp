/*
 * Pins down how ComputeMarketProfile turns bars and raw field texts into a ladder of price levels
 * with letters, together with the tick rounding helpers it relies on. Most tests build a Bars
 * series, wrap the settings with Input, compute, and check the status before looking at levels,
 * letters or the texts meant for the fields. The bars are synthetic and chosen so that the
 * expected levels can be worked out by hand. The tests share no state and can run in any order.
 */
#include "PMarketProfile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

// A series held in memory. Source captures this object's address, so the Bars must outlive the
// function it returns. The use of at() makes an index outside the series throw instead of reading
// stray memory, so a wrong window shows up as a failed test.
struct Bars {
    std::vector<PProfileBar> bars;
    PProfileBarSource Source() const
    {
        return [this](int i) { return bars.at(static_cast<std::size_t>(i)); };
    }
    int Count() const { return static_cast<int>(bars.size()); }
};

// Closes 1.00, 1.01, ... with high and low 0.005 around each.
Bars Rising(int count, double start = 1.0, double step = 0.01)
{
    Bars b;
    for (int i = 0; i < count; ++i) {
        // Multiplied out from the start instead of added up, so rounding errors do not build up
        // along the series.
        const double c = start + step * i;
        // The order is close, high, low, here and in the literal bars further down.
        b.bars.push_back({c, c + 0.005, c - 0.005});
    }
    return b;
}

// The numbers are passed as text because parsing and limiting them is part of what is tested. With
// the default of 20 rows an automatic tick is the range divided by 19.
PMarketProfileInput Input(bool closeMode, const char* n, const char* tick, const char* k, int rows = 20)
{
    PMarketProfileInput in;
    in.closeMode = closeMode;
    in.letters = n;
    in.tickSize = tick;
    in.kLines = k;
    in.rows = rows;
    return in;
}

// Gathers the letters over all levels, so a period missing from the whole ladder shows up as a
// missing letter.
std::set<char> LettersUsed(const PMarketProfile& p)
{
    std::set<char> used;
    for (const auto& l : p.letters) used.insert(l.begin(), l.end());
    return used;
}

// Both ends are included: 'A' to 'L' gives the twelve letters of twelve periods.
std::set<char> Range(char first, char last)
{
    std::set<char> s;
    for (char c = first; c <= last; ++c) s.insert(c);
    return s;
}

} // namespace

TEST(PMarketProfile, CloseModeUsesTheNewestNTimesKBars)
{
    Bars b = Rising(100);
    // If bar 0 were read, the highest price would be 50 and not 1.99, and the check of maxPrice
    // would fail.
    b.bars[0].close = 50.0; // outside the window of the last 60 bars: ignored
    const PMarketProfile p = ComputeMarketProfile(b.Count(), b.Source(), Input(true, "12", "0.01", "5"));
    ASSERT_EQ(p.status, PMarketProfile::Status::Computed);
    EXPECT_EQ(p.periods, 12);
    EXPECT_EQ(p.barsPerPeriod, 5);
    EXPECT_EQ(LettersUsed(p), Range('A', 'L'));
    EXPECT_DOUBLE_EQ(p.minPrice, 1.40); // close of bar 40, the first of the window
    EXPECT_DOUBLE_EQ(p.maxPrice, 1.99);
    // Period A covers the closes 1.40..1.44: levels from one below its low to one above its high.
    for (int level = 0; level < p.LevelCount(); ++level) {
        const bool hasA = p.letters[std::size_t(level)].find('A') != std::string::npos;
        // The closes 1.40 to 1.44 lie on levels 0 to 4 and the extra level above makes 5. There is
        // no level below 1.40 to add.
        EXPECT_EQ(hasA, level <= 5) << level;
    }
    EXPECT_EQ(p.lettersText, "12");
    EXPECT_EQ(p.kLinesText, "5");
    EXPECT_TRUE(p.tickText.empty()); // an explicit tick of at least 0.01 is kept as typed
}

TEST(PMarketProfile, ThirtyBarsWithTwelveLettersOfFiveGiveSixLetters)
{
    const Bars b = Rising(30);
    const PMarketProfile p = ComputeMarketProfile(b.Count(), b.Source(), Input(true, "12", "0", "5"));
    ASSERT_EQ(p.status, PMarketProfile::Status::Computed);
    // 30 bars at 5 to a letter fill 6 periods, fewer than the 12 asked for.
    EXPECT_EQ(p.periods, 6);
    EXPECT_EQ(LettersUsed(p), Range('A', 'F'));
    EXPECT_EQ(p.lettersText, "12"); // shown before the reduction
}

TEST(PMarketProfile, HighLowModeTakesOneBarPerLetter)
{
    const Bars b = Rising(8);
    const PMarketProfile p = ComputeMarketProfile(b.Count(), b.Source(), Input(false, "12", "0.01", "x"));
    ASSERT_EQ(p.status, PMarketProfile::Status::Computed); // K is not read in high-low mode
    EXPECT_EQ(p.periods, 8);
    EXPECT_EQ(LettersUsed(p), Range('A', 'H'));
    // Highs and lows set the range in this mode: the first bar's low is 1.00 - 0.005 and the last
    // bar's high 1.07 + 0.005.
    EXPECT_DOUBLE_EQ(p.minPrice, 0.995);
    EXPECT_DOUBLE_EQ(p.maxPrice, 1.075);
    EXPECT_EQ(p.lettersText, "12");
}

TEST(PMarketProfile, FieldLimits)
{
    // Enough bars for the largest case, 26 letters of 5, so that the limits decide the periods and
    // not the length of the series.
    const Bars b = Rising(2000);
    struct Case {
        const char* n;
        const char* k;
        int periods;
        int perPeriod;
        const char* nText;
        const char* kText;
    };
    // Letters are held to 1 to 26 and bars per letter to 1 to 60, and the corrected numbers come
    // back as text. "$A" is read as hexadecimal and gives 10.
    for (const Case& c : {Case{"40", "5", 26, 5, "26", "5"}, Case{"0", "5", 1, 5, "1", "5"},
                          Case{"-3", "99", 1, 60, "1", "60"}, Case{"12", "0", 12, 1, "12", "1"},
                          Case{"$A", "-1", 10, 1, "10", "1"}}) {
        const PMarketProfile p = ComputeMarketProfile(b.Count(), b.Source(), Input(true, c.n, "0", c.k));
        ASSERT_EQ(p.status, PMarketProfile::Status::Computed) << c.n << "/" << c.k;
        EXPECT_EQ(p.periods, c.periods) << c.n << "/" << c.k;
        EXPECT_EQ(p.barsPerPeriod, c.perPeriod) << c.n << "/" << c.k;
        EXPECT_EQ(p.lettersText, c.nText) << c.n << "/" << c.k;
        EXPECT_EQ(p.kLinesText, c.kText) << c.n << "/" << c.k;
    }
}

TEST(PMarketProfile, FewerBarsThanKComputeNothing)
{
    const Bars b = Rising(4);
    PMarketProfile p = ComputeMarketProfile(b.Count(), b.Source(), Input(true, "12", "0", "5"));
    EXPECT_EQ(p.status, PMarketProfile::Status::TooFewBars);
    EXPECT_TRUE(p.letters.empty());
    // Empty texts make the dialog leave its fields as the user typed them.
    EXPECT_TRUE(p.lettersText.empty());
    EXPECT_TRUE(p.kLinesText.empty());
    // A K of 0 has become 1 in the field before the bars are counted.
    p = ComputeMarketProfile(0, b.Source(), Input(true, "12", "0", "0"));
    EXPECT_EQ(p.status, PMarketProfile::Status::NoData);
    p = ComputeMarketProfile(b.Count(), b.Source(), Input(true, "12", "0", "0"));
    EXPECT_EQ(p.status, PMarketProfile::Status::Computed);
    EXPECT_EQ(p.kLinesText, "1");
    // With one bar to a letter, the 4 bars that were too few for a K of 5 now give 4 periods.
    EXPECT_EQ(p.periods, 4);
}

TEST(PMarketProfile, FieldsThatAreNotNumbersStopTheComputation)
{
    const Bars b = Rising(100);
    struct Case {
        bool closeMode;
        const char* n;
        const char* tick;
        const char* k;
        const char* error;
    };
    // One bad field stops everything: even where the letters field holds a valid "12", its text is
    // not handed back. The decimal sign is a point whatever the locale, and an exponent is refused
    // in a whole number. In the last case high-low mode still checks the letters field.
    for (const Case& c : {Case{true, "abc", "0", "5", "'abc' is not a valid integer value"},
                          Case{true, "", "0", "5", "'' is not a valid integer value"},
                          Case{true, "12", "0,5", "5", "'0,5' is not a valid floating point value"},
                          Case{true, "12", "inf", "5", "'inf' is not a valid floating point value"},
                          Case{true, "12", "0", "5.5", "'5.5' is not a valid integer value"},
                          Case{false, "1e3", "0", "5", "'1e3' is not a valid integer value"}}) {
        const PMarketProfile p = ComputeMarketProfile(b.Count(), b.Source(), Input(c.closeMode, c.n, c.tick, c.k));
        EXPECT_EQ(p.status, PMarketProfile::Status::NotANumber) << c.error;
        EXPECT_EQ(p.error, c.error);
        EXPECT_TRUE(p.letters.empty());
        EXPECT_TRUE(p.lettersText.empty()) << c.error;
    }
}

TEST(PMarketProfile, AutomaticTickRoundsTheRangePerRowUpToHundredths)
{
    struct Case {
        double range;
        int rows;
        double tick;
    };
    // The tick is the range over rows - 1, rounded up to hundredths: 0.38 / 19 is exactly 0.02 and
    // stays, while 0.39 / 19 = 0.0205 becomes 0.03. With 0 or 1 rows the divisor is 1, and a range
    // of 0 gives the smallest tick, 0.01.
    for (const Case& c : {Case{0.37, 20, 0.02}, Case{0.38, 20, 0.02}, Case{0.39, 20, 0.03}, Case{0.0, 20, 0.01},
                          Case{0.05, 1, 0.05}, Case{0.05, 0, 0.05}, Case{0.05, 2, 0.05}, Case{1.0, 3, 0.5},
                          Case{0.3, 4, 0.1}, Case{1234.5, 31, 41.15}}) {
        EXPECT_DOUBLE_EQ(AutomaticProfileTick(c.range, c.rows), c.tick) << c.range << " over " << c.rows;
    }
    EXPECT_DOUBLE_EQ(RoundTickUp(0.001), 0.01);
    EXPECT_DOUBLE_EQ(RoundTickUp(-1), 0.01);
    // 0.07 * 100 comes out slightly above 7 in binary, so a plain ceiling would give 0.08.
    EXPECT_DOUBLE_EQ(RoundTickUp(0.07), 0.07);
}

TEST(PMarketProfile, AutomaticTickIsShownAndLaysOutTheLadder)
{
    Bars b;
    b.bars = {{1.00, 1.0, 1.0}, {1.37, 1.37, 1.37}};
    const PMarketProfile p = ComputeMarketProfile(b.Count(), b.Source(), Input(true, "12", "0", "1", 20));
    ASSERT_EQ(p.status, PMarketProfile::Status::Computed);
    EXPECT_DOUBLE_EQ(p.tick, 0.02); // 0.37 / 19 = 0.0194...
    EXPECT_EQ(p.tickText, "0.02");
    // 19 steps of 0.02 reach 1.38, which makes 20 levels, as many as the rows asked for.
    EXPECT_EQ(p.LevelCount(), 20); // 1.00, 1.02, ..., 1.38: the first level at or above 1.37 ends it
    EXPECT_NEAR(p.LevelPrice(p.LevelCount() - 1), 1.38, 1e-12);
}

TEST(PMarketProfile, TicksBelowOneHundredthBecomeOneHundredth)
{
    const Bars b = Rising(20);
    // "0.0" fits in this list because the 12 newest bars span 1.075 to 1.195, and 0.12 / 19 also
    // rounds up to 0.01.
    for (const char* tick : {"0.001", "0.0", "-2", "0.009"}) {
        const PMarketProfile p = ComputeMarketProfile(b.Count(), b.Source(), Input(false, "12", tick, "5"));
        ASSERT_EQ(p.status, PMarketProfile::Status::Computed) << tick;
        EXPECT_DOUBLE_EQ(p.tick, 0.01) << tick;
        EXPECT_EQ(p.tickText, "0.01") << tick;
    }
}

TEST(PMarketProfile, BoundaryLetters)
{
    // Tick 1 over 0..10: levels 0..10. Period B lies exactly on levels 3 and 6, period C
    // between levels.
    Bars b;
    // High and low count here, not the close: the four bars span 0 to 10, 3 to 6, 3.5 to 5.5 and 0
    // to 0.2.
    b.bars = {{5, 10, 0}, {4, 6, 3}, {4.5, 5.5, 3.5}, {0, 0.2, 0}};
    const PMarketProfile p = ComputeMarketProfile(b.Count(), b.Source(), Input(false, "4", "1", "1"));
    ASSERT_EQ(p.status, PMarketProfile::Status::Computed);
    ASSERT_EQ(p.LevelCount(), 11);
    const auto marked = [&](char letter) {
        std::vector<int> levels;
        for (int i = 0; i < p.LevelCount(); ++i)
            if (p.letters[std::size_t(i)].find(letter) != std::string::npos) levels.push_back(i);
        return levels;
    };
    // A: low on the lowest level (no level below), high on the highest (none above).
    EXPECT_EQ(marked('A'), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    // B: the level below its low and the level above its high too.
    EXPECT_EQ(marked('B'), (std::vector<int>{2, 3, 4, 5, 6, 7}));
    // C: the levels around it.
    EXPECT_EQ(marked('C'), (std::vector<int>{3, 4, 5, 6}));
    // D (0..0.2): levels 0 and 1.
    EXPECT_EQ(marked('D'), (std::vector<int>{0, 1}));
    // Letters follow the period order on each level.
    EXPECT_EQ(p.letters[3], "ABC");
    // Only A and D reach down to price 0; B stops at level 2 and C at level 3.
    EXPECT_EQ(p.letters[0], "AD");
    EXPECT_EQ(p.MaxLetterCount(), 3);
}

TEST(PMarketProfile, LevelsOnDecimalTicksAreExact)
{
    // Prices that are whole multiples of the tick in decimal but not in binary.
    Bars b;
    // Dividing such differences by 0.01 can land just beside a whole number. Taken literally, that
    // would add a sixth level or miss that B's prices lie on levels 2 and 3.
    b.bars = {{1.20, 1.24, 1.20}, {1.22, 1.23, 1.22}};
    const PMarketProfile p = ComputeMarketProfile(b.Count(), b.Source(), Input(false, "2", "0.01", "1"));
    ASSERT_EQ(p.status, PMarketProfile::Status::Computed);
    EXPECT_EQ(p.LevelCount(), 5);
    EXPECT_EQ(p.letters[0], "A");
    EXPECT_EQ(p.letters[1], "AB"); // B's low 1.22 is on a level: the one below too
    EXPECT_EQ(p.letters[4], "AB"); // B's high 1.23 is on a level: the one above too
}

TEST(PMarketProfile, AWideRangeStaysWithinTheLevelCap)
{
    Bars b;
    // The range is 1000001 - 1000 = 999001, and the third bar lies inside it. 999 steps of 1000.01
    // just cover it, while steps of 1000.00 would end one short at 1000000. All three tick texts
    // are too fine for the cap, so they end at the same tick.
    b.bars = {{1000, 1000, 1000}, {1000001, 1000001, 1000001}, {1e5, 2e5, 5e4}};
    for (const char* tick : {"0.01", "1", "0"}) {
        const PMarketProfile p = ComputeMarketProfile(b.Count(), b.Source(), Input(false, "3", tick, "1", 100000));
        ASSERT_EQ(p.status, PMarketProfile::Status::Computed) << tick;
        EXPECT_LE(p.LevelCount(), kMaxProfileLevels) << tick;
        EXPECT_GE(p.LevelCount(), kMaxProfileLevels - 1) << tick; // as fine as the cap allows
        EXPECT_TRUE(p.tickWidened) << tick;
        // Widening must not cut off the top: the last level still reaches the highest price.
        EXPECT_GE(p.LevelPrice(p.LevelCount() - 1), p.maxPrice) << tick;
        EXPECT_NEAR(std::round(p.tick * 100), p.tick * 100, 1e-6) << tick; // a multiple of 0.01
        EXPECT_EQ(p.tickText, "1000.01") << tick;
        EXPECT_EQ(LettersUsed(p), Range('A', 'C'));
    }
    // Astronomical prices still give a bounded ladder.
    b.bars = {{0, 0, 0}, {1e300, 1e300, 1e300}};
    const PMarketProfile p = ComputeMarketProfile(b.Count(), b.Source(), Input(false, "2", "0.01", "1"));
    ASSERT_EQ(p.status, PMarketProfile::Status::Computed);
    EXPECT_LE(p.LevelCount(), kMaxProfileLevels);
}

TEST(PMarketProfile, BarsWithoutUsablePricesComputeNothing)
{
    Bars b;
    // The good first bar does not rescue the profile: one bar with a NaN, or an infinite high as
    // below, gives NoData for the whole window.
    b.bars = {{1, 1, 1}, {NAN, NAN, NAN}};
    EXPECT_EQ(ComputeMarketProfile(b.Count(), b.Source(), Input(false, "2", "0", "1")).status,
              PMarketProfile::Status::NoData);
    b.bars = {{1, 1, 1}, {INFINITY, INFINITY, 1}};
    EXPECT_EQ(ComputeMarketProfile(b.Count(), b.Source(), Input(false, "2", "0", "1")).status,
              PMarketProfile::Status::NoData);
}

// A bar whose low lies above its high (the broker can send one) stays within the ladder.
TEST(PMarketProfile, ABarWithItsLowAboveItsHighStaysOnTheLadder)
{
    for (const double low : {1e10, 1.5, -1e10}) {
        SCOPED_TRACE(low);
        Bars b = Rising(6);
        // The high of 1.0 is below the low for 1e10 and 1.5. With -1e10 the order is normal, but
        // the range is enormous.
        b.bars[2] = {1.02, 1.0, low};
        const PMarketProfile p = ComputeMarketProfile(b.Count(), b.Source(), Input(false, "6", "0.01", "1"));
        // Declining to compute is accepted too. The checks below bind a computed result: it stays
        // within the level cap and every bar, the odd one included, gets its letter.
        if (p.status != PMarketProfile::Status::Computed)
            continue;
        ASSERT_FALSE(p.letters.empty());
        EXPECT_LE(p.letters.size(), static_cast<std::size_t>(kMaxProfileLevels));
        EXPECT_EQ(LettersUsed(p), Range('A', 'F'));
    }
}
