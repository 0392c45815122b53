#include "brokersim/PricePath.h"

#include <algorithm>
#include <cmath>

namespace brokersim {
namespace {

// Volatility of the log-price per square root of a second: 0.7 % over a day.
constexpr double kVolatility = 2.5e-5;
// Wave periods: 4 s, then three times longer each, up to about 74 days.
constexpr double kShortestPeriod = 4.0;
constexpr int kWaves = 14;
// Price samples inside a bar for its high and low.
constexpr int kBarSamples = 30;

std::uint64_t mix(std::uint64_t x)
{
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdull;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ull;
    x ^= x >> 33;
    return x;
}

// A repeatable number in [-1, 1] for a seed and a lattice point.
double lattice(std::uint64_t seed, std::int64_t point)
{
    const std::uint64_t x = mix(seed ^ (static_cast<std::uint64_t>(point) * 0x9E3779B97F4A7C15ull));
    return static_cast<double>(x >> 11) / static_cast<double>(1ull << 52) - 1.0;
}

// Smooth noise: the lattice values, joined with a smooth step between neighbours.
double smoothNoise(std::uint64_t seed, double x)
{
    const double cell = std::floor(x);
    const double f = x - cell;
    const double s = f * f * (3.0 - 2.0 * f);
    const auto i = static_cast<std::int64_t>(cell);
    return lattice(seed, i) * (1.0 - s) + lattice(seed, i + 1) * s;
}

} // namespace

PricePath::PricePath(const std::string& contract, double anchorPrice, std::int64_t anchorTime, std::uint32_t seed)
    : m_anchorPrice(anchorPrice > 0.0 ? anchorPrice : 1.0)
{
    std::uint64_t h = 1469598103934665603ull ^ seed;
    for (unsigned char c : contract)
        h = (h ^ c) * 1099511628211ull;
    m_seed = h;
    m_anchorWave = wave(static_cast<double>(anchorTime));
}

double PricePath::wave(double t) const
{
    double sum = 0.0;
    double period = kShortestPeriod;
    for (int k = 0; k < kWaves; ++k, period *= 3.0)
        sum += kVolatility * std::sqrt(period) * smoothNoise(mix(m_seed + static_cast<std::uint64_t>(k)), t / period);
    return sum;
}

double PricePath::at(double t) const
{
    return m_anchorPrice * std::exp(wave(t) - m_anchorWave);
}

PathBar PricePath::bar(std::int64_t start, std::int64_t length) const
{
    PathBar b;
    length = std::max<std::int64_t>(length, 1);
    const double t0 = static_cast<double>(start);
    const double span = static_cast<double>(length);
    b.open = at(t0);
    b.close = at(t0 + span);
    b.high = std::max(b.open, b.close);
    b.low = std::min(b.open, b.close);
    for (int i = 1; i < kBarSamples; ++i) {
        const double p = at(t0 + span * i / kBarSamples);
        b.high = std::max(b.high, p);
        b.low = std::min(b.low, p);
    }
    // About ten quotes a minute on a quiet market, more when the price travels further
    // than usual over the bar.
    const double minutes = span / 60.0;
    const double usualRange = kVolatility * std::sqrt(span) * b.open;
    const double activity = usualRange > 0.0 ? (b.high - b.low) / usualRange : 1.0;
    const double jitter = 0.75 + 0.5 * (lattice(m_seed ^ 0x5bd1e995ull, start) + 1.0) / 2.0;
    b.volume = std::max<std::int64_t>(1, std::llround(minutes * 10.0 * jitter * (0.5 + 0.5 * activity)));
    return b;
}

} // namespace brokersim
