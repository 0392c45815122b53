#pragma once

#include <functional>
#include <string>
#include <vector>

// One bar as the market profile reads it.
struct PProfileBar {
    double close = 0.0;
    double high = 0.0;
    double low = 0.0;
};

// The settings of the market-profile window as its fields hold them. They stay texts so
// that the computation can refuse the one that is not a number and leave the rest alone.
struct PMarketProfileInput {
    bool closeMode = true;     // close mode; false: high-low mode
    std::string letters = "12"; // letter periods N (1..26)
    std::string tickSize = "0"; // price distance of two levels; exactly "0": automatic
    std::string kLines = "5";   // bars per letter period K in close mode (1..60)
    int rows = 0;               // text rows the drawing surface shows (automatic tick)
};

// The time-price-opportunity profile of the newest bars: price levels of one tick from
// the lowest to the highest price of the window, each with the letters of the periods
// whose range covered it. Levels are indexes from 0 (the lowest price); level i lies at
// LevelPrice(i).
struct PMarketProfile {
    enum class Status {
        Computed,   // levels and letters hold the profile
        NoData,     // no bars: nothing computed
        TooFewBars, // close mode with fewer bars than K: nothing computed
        NotANumber, // a field is not a number: nothing computed, `error` says which
    };

    Status status = Status::NoData;
    std::string error; // the conversion error of a field that is not a number

    // The texts the window's fields show afterwards (empty: the field is left as it is).
    std::string lettersText;
    std::string tickText;
    std::string kLinesText;

    int periods = 0;       // letter periods drawn (N after its reductions)
    int barsPerPeriod = 0; // K (1 in high-low mode)
    double minPrice = 0.0;
    double maxPrice = 0.0;
    double tick = 0.0;
    // The tick was widened beyond the one asked for so that the ladder keeps to
    // kMaxLevels levels.
    bool tickWidened = false;
    // Letters per level, index 0 = the lowest price.
    std::vector<std::string> letters;

    int LevelCount() const { return static_cast<int>(letters.size()); }
    double LevelPrice(int level) const { return minPrice + level * tick; }
    // The largest number of letters on one level.
    int MaxLetterCount() const;
};

// The highest number of price levels a profile holds. A fine tick over a wide range is
// widened to the next 0.01 multiple that keeps within it.
inline constexpr int kMaxProfileLevels = 1000;

// The bars of a series, oldest first, read by position.
using PProfileBarSource = std::function<PProfileBar(int position)>;

// Computes the profile of the newest bars (barCount bars, read through `bar`).
PMarketProfile ComputeMarketProfile(int barCount, const PProfileBarSource& bar, const PMarketProfileInput& input);

// The automatic tick: the range over the rows the surface shows (rows - 1 steps, at least
// one), rounded up to the next multiple of 0.01 (an exact multiple stays, 0 gives 0.01).
double AutomaticProfileTick(double range, int rows);
// A tick rounded up to the next multiple of 0.01 (at least 0.01).
double RoundTickUp(double tick);
