/*
 * Collects streamed field texts for one contract and decides on each value whether a quote goes
 * out. SetContract starts with empty texts, and Receive then stores or sends, depending on the
 * mode fixed at construction. Both hold the same lock, so a switch of contract cannot fall between
 * storing a value and building its quote.
 */
#include "charts/ChartQuoteFeed.h"

#include "core/Records.h"

#include <QDateTime>

namespace {
std::wstring two(int v) { return (v < 10 ? L"0" : L"") + std::to_wstring(v); }

std::wstring nowText()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    return std::to_wstring(d.year()) + L"-" + two(d.month()) + L"-" + two(d.day()) + L" " + two(t.hour()) + L":" +
           two(t.minute()) + L":" + two(t.second());
}
} // namespace

std::wstring ChartTimeText(int year, int month, int day, int hour, int minute)
{
    return std::to_wstring(year) + L"-" + two(month) + L"-" + two(day) + L" " + two(hour) + L":" + two(minute);
}

ChartQuoteFeed::ChartQuoteFeed(Mode mode) : Now(nowText), m_mode(mode) {}

void ChartQuoteFeed::SetContract(const std::wstring& contract)
{
    std::lock_guard lock(m_lock);
    m_contract = contract;
    m_symbol = contract;
    m_bid.clear();
    m_offer.clear();
    m_field7.clear();
    m_field8.clear();
    m_time.clear();
}

std::wstring ChartQuoteFeed::Contract() const
{
    std::lock_guard lock(m_lock);
    return m_contract;
}

std::optional<ChartQuote> ChartQuoteFeed::Receive(const CFidData& value)
{
    std::lock_guard lock(m_lock);
    // Without the empty check, a value with an empty key would match a feed that has no contract.
    if (m_contract.empty() || value.key != m_contract) return std::nullopt;
    switch (value.fid) {
    case 3: m_symbol = value.value; return std::nullopt;
    case 7: m_field7 = value.value; return std::nullopt;
    case 8: m_field8 = value.value; return std::nullopt;
    case 5:
        m_bid = value.value;
        // An empty text means not known yet. Until the first field 47 the quote carries an empty
        // time.
        if (m_mode == Mode::Pane && !m_offer.empty()) return ChartQuote{m_symbol, m_bid, m_offer, m_time};
        return std::nullopt;
    case 6:
        m_offer = value.value;
        if (m_mode == Mode::Pane && !m_bid.empty()) return ChartQuote{m_symbol, m_bid, m_offer, m_time};
        return std::nullopt;
    case 47: {
        if (m_mode == Mode::Pane) {
            m_time = value.value;
            ChartQuote q{m_symbol, m_bid, m_offer, m_time};
            // A symbol from field 3 lasts up to and including this quote; q already holds its own
            // copy.
            m_symbol = m_contract;
            return q;
        }
        // Now runs with the lock held, so a replacement must not call back into this feed.
        ChartQuote q{m_symbol, m_bid, m_offer, Now()};
        m_bid.clear();
        m_offer.clear();
        m_field7.clear();
        m_field8.clear();
        m_time.clear();
        m_symbol = m_contract;
        return q;
    }
    default: return std::nullopt;
    }
}
