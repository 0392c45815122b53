#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>

class CFidData;

// One quote as the chart control takes it (PutQuote).
struct ChartQuote {
    std::wstring symbol;
    std::wstring bid;
    std::wstring offer;
    std::wstring time;
};

// The quote texts a chart window keeps for its contract and the rule that turns streamed
// field values into control quotes. Called on the price dispatch thread (and on the UI
// thread while a contract's values are replayed); guarded by its own lock.
class ChartQuoteFeed {
public:
    // Pane: a quote on every new bid once an offer is known, on every new offer once a
    // bid is known, and on every quote time (field 47, its text as the time).
    // Mini chart: only the quote time sends, with the local time now; then every kept
    // text is emptied.
    enum class Mode { Pane, Mini };

    explicit ChartQuoteFeed(Mode mode);

    // Starts over for a contract (empty: none).
    void SetContract(const std::wstring& contract);
    std::wstring Contract() const;
    // The quote to send for this value, if any. Values of another contract give nothing.
    std::optional<ChartQuote> Receive(const CFidData& value);

    // Local time now as "%d-%02d-%02d %02d:%02d:%02d" (tests replace it).
    std::function<std::wstring()> Now;

private:
    mutable std::mutex m_lock;
    Mode m_mode;
    std::wstring m_contract;
    std::wstring m_symbol, m_bid, m_offer, m_field7, m_field8, m_time;
};

// "%d-%02d-%02d %02d:%02d" / "... 00:00" texts of the chart requests.
std::wstring ChartTimeText(int year, int month, int day, int hour, int minute);
