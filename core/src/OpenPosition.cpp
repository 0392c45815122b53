/*
 * Holds the open positions per contract and the money summaries per currency, and values both from
 * the current quotes. Load fills the positions, ReceiveWHData marks a contract as changed, and
 * recalculate then values the marked positions, the summaries of their currencies and the base
 * summary, in that order. COpenPosition::m_lock guards both maps and the two margins, so a pass
 * sees them in one state. Results are copied under the lock and reported to the owner after its
 * release.
 */
#include "core/OpenPosition.h"

#include "core/BrokerText.h"

#include "ListFields.h"
#include "WideNumbers.h"

#include <cmath>

using core_detail::flatFields;
using core_detail::leadingDouble;
using core_detail::leadingInt32;

namespace {

// "EUR/USD" gives "USD", the currency that ties a position to its summary.
std::wstring lastThree(const std::wstring& text)
{
    return text.size() > 3 ? text.substr(text.size() - 3) : text;
}

} // namespace

COpenPosition::COpenPosition(IPositionOwner& owner) : m_owner(owner) {}

// Only the quote time field marks a position; the other fields have no effect here. Nothing is
// computed, which keeps the work on the calling thread short.
int COpenPosition::ReceiveWHData(const CFidData* data)
{
    if (!data || data->fid != FieldId::QuoteTime)
        return 0;
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_positions.find(data->key);
    if (it != m_positions.end())
        it->second.changed = 1;
    return 0;
}

// Values one position; the caller holds m_lock. The owner's QuoteValue is therefore called under
// the lock and must not call back into this object.
bool COpenPosition::computeProfit(CPosition& p)
{
    const double bid = leadingDouble(m_owner.QuoteValue(p.contract, FieldId::Bid));
    const double offer = leadingDouble(m_owner.QuoteValue(p.contract, FieldId::Offer));
    if (bid <= 0.0 || offer <= 0.0) {
        // Not yet quoted on both sides: the position has no market and carries no
        // profit, rather than a loss computed at price 0.
        p.market_price = 0.0;
        p.profit_loss = 0.0;
        return true;
    }
    // With the bid above the offer the position keeps its last values, and false keeps it out of
    // the position reports.
    if (bid > offer)
        return false;
    p.market_price = (bid + offer) * 0.5;
    // The closed part earns the difference of the averages, the open part is valued at the price
    // that would close it. Bought 3 at 100, sold 1 at 110, bid 104: 10 * 1 + 4 * 2 = 18.
    if (p.net_qty > 0)
        p.profit_loss = (p.avg_sell - p.avg_buy) * p.sell_qty + (bid - p.avg_buy) * p.net_qty;
    else if (p.net_qty < 0)
        p.profit_loss = (p.avg_sell - p.avg_buy) * p.buy_qty - (p.avg_sell - offer) * p.net_qty;
    else
        p.profit_loss = (p.avg_sell - p.avg_buy) * p.buy_qty;
    return true;
}

// Replaces all positions by the owner's reply for the current account. The reply is fetched before
// the lock is taken.
void COpenPosition::Load()
{
    const std::vector<std::wstring> fields = flatFields(m_owner.OpenPositionsReply(m_owner.CurrentAccount()));
    std::vector<CPosition> reports;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_positions.clear();
        // Six fields make a position, and an incomplete tail is dropped. A repeated contract
        // overwrites the figures of the earlier record.
        for (std::size_t i = 0; i + 6 <= fields.size(); i += 6) {
            const std::wstring& contract = fields[i];
            auto [it, inserted] = m_positions.try_emplace(contract);
            CPosition& p = it->second;
            if (inserted) {
                p.contract = contract;
                p.currency = lastThree(contract);
            }
            p.buy_qty = leadingInt32(fields[i + 1]);
            p.sell_qty = leadingInt32(fields[i + 2]);
            p.net_qty = leadingInt32(fields[i + 3]);
            p.avg_buy = leadingDouble(fields[i + 4]);
            p.avg_sell = leadingDouble(fields[i + 5]);
            if (computeProfit(p))
                reports.push_back(p);
        }
    }
    for (CPosition& p : reports)
        m_owner.PositionChanged(&p);
}

bool COpenPosition::Get(const std::wstring& contract, CPosition& position) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_positions.find(contract);
    if (it == m_positions.end())
        return false;
    position = it->second;
    return true;
}

// Returns a copy, so the caller can walk through it without holding the lock.
std::map<std::wstring, CPosition> COpenPosition::Snapshot() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_positions;
}

void COpenPosition::Clear()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_positions.clear();
}

CSummaryStatus::CSummaryStatus(IPositionOwner& owner, COpenPosition& positions)
    : m_owner(owner), m_positions(positions)
{
}

// Reads the margins, which updateSummary needs, before any summary is loaded. Only user type 1
// loads the summaries here.
void CSummaryStatus::Initialize()
{
    const auto records = SplitList(m_owner.MarginReply());
    {
        // This scope ends before Load, which takes the same mutex again and would block on it.
        std::lock_guard<std::mutex> lock(m_positions.m_lock);
        for (const auto& record : records) {
            if (record.size() < 2)
                continue; // a short record carries no margin
            if (record[0] == L"XAG/USD")
                m_xagMargin = leadingDouble(record[1]);
            else
                m_xauMargin = leadingDouble(record[1]);
        }
    }
    if (m_owner.CurrentUserType() == 1)
        Load();
}

// Rebuilds the summaries from the balance reply, five fields for each currency. The base summary
// is not consolidated here: its figures come from its own record until the next recalculate.
void CSummaryStatus::Load()
{
    const std::vector<std::wstring> fields = flatFields(m_owner.BalanceReply(m_owner.CurrentAccount()));
    // Rates are read before the position lock is taken.
    std::map<std::wstring, double> rates;
    for (std::size_t i = 0; i + 5 <= fields.size(); i += 5)
        if (fields[i] != kBaseSummary)
            rates.try_emplace(fields[i], m_owner.ExchangeRate(fields[i]));
    std::vector<CSummary> reports;
    {
        std::lock_guard<std::mutex> lock(m_positions.m_lock);
        m_summaries.clear();
        for (std::size_t i = 0; i + 5 <= fields.size(); i += 5) {
            const std::wstring& currency = fields[i];
            auto [it, inserted] = m_summaries.try_emplace(currency);
            CSummary& s = it->second;
            if (inserted) {
                s.currency = currency;
                // The base currency needs no conversion; the others were put into rates by the
                // first loop.
                s.rate = currency == kBaseSummary ? 1.0 : rates[currency];
            }
            s.balance_cf = leadingDouble(fields[i + 1]);
            s.forward_value = leadingDouble(fields[i + 2]);
            s.adjustment = leadingDouble(fields[i + 3]);
        }
        // updateSummary only finds and changes entries and inserts none, so this walk over the map
        // stays valid.
        for (const auto& entry : m_summaries)
            updateSummary(entry.first, reports);
    }
    report({}, reports);
}

// Adds up the positions of one currency and derives its equity and margins; the caller holds the
// lock. A currency without a summary is ignored.
void CSummaryStatus::updateSummary(const std::wstring& currency, std::vector<CSummary>& reports)
{
    auto it = m_summaries.find(currency);
    if (it == m_summaries.end())
        return;
    double profit = 0.0;
    double margin = 0.0;
    double factor = 0.6;
    for (const auto& [contract, p] : m_positions.m_positions) {
        if (p.currency != currency)
            continue;
        profit += p.profit_loss;
        if (p.market_price <= 0.0)
            return; // no quote yet: the summary stays as it is
        // fabs makes short positions need margin too. For other contracts a net quantity of -10000
        // at a market price of 1.2 gives 10000 * 1.2 * 0.05 = 600.
        if (contract == L"XAG/USD")
            margin += std::fabs(p.net_qty * m_xagMargin / 5000.0);
        else if (contract == L"XAU/USD")
            margin += std::fabs(p.net_qty * m_xauMargin / 100.0);
        else
            margin += std::fabs(p.net_qty * p.market_price * 0.05);
        factor = (contract == L"XAG/USD" || contract == L"XAU/USD") ? 0.7 : 0.6;
    }
    CSummary& s = it->second;
    s.profit_loss = profit;
    // Equity is the loaded balances plus the open profit. An equity of 1000 with a margin of 600
    // leaves an excess of 400.
    s.equity = s.balance_cf + s.forward_value + s.adjustment + profit;
    s.initial_margin = margin;
    s.maintenance_margin = factor * margin;
    s.margin_excess = s.equity - margin;
    reports.push_back(s);
}

// Sums the other currencies, each converted by its rate, into the base summary. The base is left
// out of the sum, or its last result would be counted again. Without a base record nothing
// happens.
void CSummaryStatus::consolidate(std::vector<CSummary>& reports)
{
    auto base = m_summaries.find(kBaseSummary);
    if (base == m_summaries.end())
        return;
    double profit = 0, equity = 0, initial = 0, maintenance = 0, excess = 0;
    for (const auto& [currency, s] : m_summaries) {
        if (currency == kBaseSummary)
            continue;
        profit += s.profit_loss * s.rate;
        equity += s.equity * s.rate;
        initial += s.initial_margin * s.rate;
        maintenance += s.maintenance_margin * s.rate;
        excess += s.margin_excess * s.rate;
    }
    CSummary& b = base->second;
    b.profit_loss = profit;
    b.equity = equity;
    b.initial_margin = initial;
    b.maintenance_margin = maintenance;
    b.margin_excess = excess;
    reports.push_back(b);
}

void COpenPosition::Recalculate(CSummaryStatus& summaries)
{
    summaries.recalculate();
}

// All changed positions are valued in a first loop, because a summary adds up every position of
// its currency and would otherwise mix new and old profits.
void CSummaryStatus::recalculate()
{
    std::vector<CPosition> positions;
    std::vector<CSummary> summaries;
    {
        std::lock_guard<std::mutex> lock(m_positions.m_lock);
        auto& map = m_positions.m_positions;
        for (auto& [contract, p] : map)
            if (p.changed && m_positions.computeProfit(p))
                positions.push_back(p);
        for (auto& [contract, p] : map) {
            if (!p.changed)
                continue;
            updateSummary(p.currency, summaries);
            // The flag is cleared only after the summary was updated, under the same lock, so a
            // quote that comes in later marks the position anew.
            p.changed = 0;
        }
        consolidate(summaries);
    }
    report(positions, summaries);
}

// Runs without the lock, so the owner may call Get or Snapshot. Each item is passed as a pointer
// to a local copy that ends with its call.
void CSummaryStatus::report(const std::vector<CPosition>& positions, const std::vector<CSummary>& summaries)
{
    for (CPosition p : positions)
        m_owner.PositionChanged(&p);
    for (CSummary s : summaries)
        m_owner.SummaryChanged(&s);
}

bool CSummaryStatus::Get(const std::wstring& currency, CSummary& summary) const
{
    if (currency.empty())
        return false;
    std::lock_guard<std::mutex> lock(m_positions.m_lock);
    auto it = m_summaries.find(currency);
    if (it == m_summaries.end())
        return false;
    summary = it->second;
    return true;
}

double CSummaryStatus::XagMargin() const
{
    std::lock_guard<std::mutex> lock(m_positions.m_lock);
    return m_xagMargin;
}

double CSummaryStatus::XauMargin() const
{
    std::lock_guard<std::mutex> lock(m_positions.m_lock);
    return m_xauMargin;
}

// Also resets the margins. Load does not read them, so Initialize has to run again before margins
// are computed for XAG/USD and XAU/USD.
void CSummaryStatus::Clear()
{
    std::lock_guard<std::mutex> lock(m_positions.m_lock);
    m_summaries.clear();
    m_xagMargin = 0.0;
    m_xauMargin = 0.0;
}
