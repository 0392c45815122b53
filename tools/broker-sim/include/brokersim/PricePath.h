#pragma once

#include <cstdint>
#include <string>

namespace brokersim {

// One bar of a price path.
struct PathBar
{
    double open = 0.0;
    double high = 0.0;
    double low = 0.0;
    double close = 0.0;
    std::int64_t volume = 0;
};

// The mid price of one contract as a function of time, the one source of both its chart
// history and its live quotes, so that the live bars carry on where the history ends.
// The path is a sum of smooth random waves whose periods run from seconds to months,
// each with an amplitude that grows with the square root of its period, so that moves
// over a minute, an hour and a day have the sizes of a calm currency market (about two
// pips a minute, under one per cent a day). It is repeatable: the same contract, anchor
// and seed always give the same prices.
class PricePath
{
public:
    static constexpr std::uint32_t kDefaultSeed = 20240601u;

    // The path of `contract` that passes through `anchorPrice` (greater than 0) at
    // `anchorTime` (seconds on the chart clock).
    PricePath(const std::string& contract, double anchorPrice, std::int64_t anchorTime,
              std::uint32_t seed = kDefaultSeed);

    // The mid price at time t (seconds on the chart clock, fractions allowed); always > 0.
    double at(double t) const;

    // The bar from `start` over `length` seconds: open at its start, close at its end,
    // high and low over the path between, and a volume of quotes that grows with the
    // bar's length and with how far the price moved in it.
    PathBar bar(std::int64_t start, std::int64_t length) const;

private:
    double wave(double t) const;   // the sum of the waves, in log-price

    std::uint64_t m_seed;
    double m_anchorPrice;
    double m_anchorWave;
};

} // namespace brokersim
