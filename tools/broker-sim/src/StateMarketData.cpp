/*
 * Answers market data requests from the maps that State holds, as list text or chart text. A chart
 * request first looks for a text set through setChartHistory and otherwise generates history from
 * the contract's PricePath. The two chart methods differ in how they find the time range: one
 * counts rows back from now, the other parses both ends.
 */
#include "brokersim/State.h"

#include "brokersim/BrokerText.h"
#include "brokersim/ChartHistory.h"

#include "platform/base/Numbers.h"

#include <algorithm>

// Market data: contracts, exchange rates, margins, chart history and where the quote
// stream is.

namespace brokersim {

// ---------------------------------------------------------------- web methods

std::string State::getDefaultContracts() const
{
    std::lock_guard lock(m_mutex);
    ListText text;
    for (const auto& [code, c] : m_contracts)
        text.record({c.code, c.info, platform::formatNumber(c.pips), c.feedSymbol, std::to_string(c.lotSize)});
    return text.text();
}

std::string State::getExchRate() const
{
    std::lock_guard lock(m_mutex);
    ListText text;
    for (const auto& [currency, rate] : m_rates)
        text.record({currency, platform::formatNumber(rate)});
    return text.text();
}

std::string State::getMarginReqPerContract() const
{
    std::lock_guard lock(m_mutex);
    return ListText()
        .record({"XAU/USD", platform::formatNumber(m_marginXau)})
        .record({"XAG/USD", platform::formatNumber(m_marginXag)})
        .text();
}

// The third parameter is ignored. Zero or negative rows give empty text even when an override
// exists, because that test comes first.
std::string State::getChartData(int rows, const std::string& code, int, int chartType) const
{
    const std::int64_t now = chartClockNow();
    const std::int64_t unit = chartType == kChartDaily ? 86400 : 60;
    rows = std::clamp(rows, 0, kMaxChartRecords);
    if (rows == 0)
        return {};
    // Aligns the start to a whole unit and counts the current, unfinished one as a row. With now
    // at 1000, 3 rows and a unit of 60, 1000 / 60 is 16, 16 - 3 + 1 is 14, and the start is 840.
    const auto from = (now / unit - rows + 1) * unit;
    std::lock_guard lock(m_mutex);
    // An override is returned whole, whatever the number of rows asked for, and needs no known
    // contract.
    auto over = m_chartOverrides.find({code, chartType});
    if (over != m_chartOverrides.end())
        return over->second;
    const auto path = m_paths.find(code);
    if (path == m_paths.end())
        return {};
    return generateChartHistory(path->second, priceDecimals(code), from, now, chartType, now);
}

std::string State::getChartDataByInterval(const std::string& fromText, const std::string& toText,
                                          const std::string& code, int chartType) const
{
    const auto from = parseChartTime(fromText);
    const auto to = parseChartTime(toText);
    const std::int64_t now = chartClockNow();
    std::lock_guard lock(m_mutex);
    auto over = m_chartOverrides.find({code, chartType});
    if (over != m_chartOverrides.end())
        return over->second;
    const auto path = m_paths.find(code);
    // Unreadable times are tested only after the override lookup, so an override answers even
    // then. Past this test both ends can be dereferenced.
    if (path == m_paths.end() || !from || !to)
        return {};
    return generateChartHistory(path->second, priceDecimals(code), *from, *to, chartType, now);
}

std::string State::getWdsIp(const std::string&, const std::string&) const
{
    // Both arguments are ignored; each caller gets the same address.
    std::lock_guard lock(m_mutex);
    return m_streamAddress;
}

} // namespace brokersim
