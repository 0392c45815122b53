#pragma once

// Test and benchmark support: a fixed bar fixture and the calculation of a definition
// record over it, done the way the indicator instance does it (parameters and data
// series into the context, lines in order, named results added, stop at a failed line).

#include "PIndexParameters.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct OhlcvBars
{
    std::vector<float> open, high, low, close, vol;
    std::size_t size() const { return close.size(); }
    // Appends bar n of `from`.
    void appendBarOf(const OhlcvBars& from, std::size_t n)
    {
        open.push_back(from.open[n]);
        high.push_back(from.high[n]);
        low.push_back(from.low[n]);
        close.push_back(from.close[n]);
        vol.push_back(from.vol[n]);
    }
};

// A deterministic random walk around 20 with two-decimal prices, a real range on every
// bar and a non-zero volume.
inline OhlcvBars makeFixtureBars(std::size_t count = 300, std::uint32_t seed = 20261217u)
{
    std::uint32_t state = seed;
    auto uniform = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / static_cast<double>(1u << 24);
    };
    auto cents = [](double v) { return static_cast<float>(std::round(v * 100.0) / 100.0); };
    OhlcvBars bars;
    double close = 20.0;
    for (std::size_t i = 0; i < count; ++i) {
        double open = close + (uniform() - 0.5) * 0.4;
        close = open + (uniform() + uniform() + uniform() - 1.5) * 0.8;
        if (close < 5.0)
            close = 5.0 + uniform();
        const double high = std::max(open, close) + 0.01 + uniform() * 0.5;
        const double low = std::min(open, close) - 0.01 - uniform() * 0.5;
        bars.open.push_back(cents(open));
        bars.close.push_back(cents(close));
        bars.high.push_back(cents(high));
        bars.low.push_back(cents(low));
        bars.vol.push_back(static_cast<float>(100 + static_cast<int>(uniform() * 4900.0)));
    }
    return bars;
}

inline PValue makeSeries(const std::vector<float>& values)
{
    PValue series;
    std::vector<PTPoint::PTIndexPoint>& points = series.NewPointArray();
    points.reserve(values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        points.push_back({static_cast<std::int32_t>(i), values[i]});
    return series;
}

// The result of one line: set when the line was evaluated successfully.
using LineResults = std::vector<std::optional<PValue>>;

inline void fillContext(PIndexParameters& record, const OhlcvBars& bars)
{
    PFuncContext& context = record.GetContext();
    context.clear();
    for (const auto& [name, param] : record.GetParams())
        context.emplace(name, PValue(param.m_value));
    std::vector<float> dates(bars.size());
    for (std::size_t i = 0; i < dates.size(); ++i)
        dates[i] = static_cast<float>(i);
    context.emplace("DATE", makeSeries(dates));
    context.emplace("OPEN", makeSeries(bars.open));
    context.emplace("HIGH", makeSeries(bars.high));
    context.emplace("LOW", makeSeries(bars.low));
    context.emplace("CLOSE", makeSeries(bars.close));
    context.emplace("VOL", makeSeries(bars.vol));
}

inline LineResults calculate(PIndexParameters& record, const OhlcvBars& bars)
{
    fillContext(record, bars);
    PFuncContext& context = record.GetContext();
    LineResults results(record.GetLines().size());
    for (std::size_t i = 0; i < results.size(); ++i) {
        PIndexParameter& line = record.GetLines()[i];
        if (!line.m_formula->Evaluate(context, false))
            break;
        results[i] = *line.m_formula->GetResult();
        if (!line.m_name.empty())
            context.emplace(line.m_name, *results[i]);
    }
    return results;
}
