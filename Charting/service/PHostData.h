#pragma once

#include <PChartDataInterface.h>
#include <PHostDataInterface.h>

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

// A number field of a history text or a quote time that is not a number. It ends the
// processing of the whole text (nothing of it is delivered).
class PConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Turns what the terminal pushes (quotes, minute and daily history texts, single bars)
// into the chart data model's records and hands them to the data cache, under the key
// (code, "Tarvell", code). It is also the cache's host, but never fetches anything
// itself: history arrives only when the terminal pushes it.
class PHostData : public PHostDataInterface {
public:
    struct DateTime {
        int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    };

    explicit PHostData(PChartDataInterface* cache);

    void RequestTeckData(const std::string&, const std::string&, const std::string&, const PTDateTime&,
                         const PTDateTime&) override {}
    void RequestTickData(const std::string&, const std::string&, const std::string&, const PTDateTime&,
                         const PTDateTime&) override {}

    // "Y-M-D H:M:S" or "Y-M-D H:M" (numbers of any width). False for a wrong shape;
    // PConversionError for a part that is not a number.
    static bool ParseDateTime(const std::string& text, DateTime& out);
    // "Y-M-D <anything>": the date of a date-and-time text.
    static bool ParseDate(const std::string& text, DateTime& out);
    static int CompareTime(const DateTime& a, const DateTime& b);
    // Cuts at every separator; empty parts stay except at the end.
    static std::vector<std::string> Split(const std::string& text, char separator);

    struct Quote {
        std::string time;
        double bid = 0;
    };

    void ResetTickState();
    // One tick per quote (sequence number within its second in the millisecond field),
    // then the running daily bar.
    void PutQuote(const std::string& symbol, const std::string& time, double bid);
    // Quotes of one symbol in arrival order, as one delivery of ticks and one of the
    // running bar (one bar per day the quotes cover). A quote without a usable time or
    // bid is skipped; the others are delivered, then the first PConversionError met is
    // rethrown.
    void PutQuotes(const std::string& symbol, const std::vector<Quote>& quotes);
    void PutTeckData(const std::string& symbol, const std::string& time, double price, double open, double high,
                     double low);
    // "open~high~low~close~x~Y-M-D H:M#..." -> four ticks per record.
    void PutEndOfMinute(const std::string& symbol, const std::string& text, int flag);
    // The same layout -> one bar per record.
    void PutEndOfDay(const std::string& symbol, const std::string& text);

    // The running bar (close, open, high, low), for tests and the view.
    const PTTeckData& RunningBar() const { return m_bar; }

private:
    // Moves the running bar on by one price; true when a new day started (the bar of
    // the day before is complete).
    bool advanceRunningBar(const DateTime& date, double price);
    void DeliverTicks(const std::string& symbol, const std::vector<PTTickData>& ticks);
    void DeliverBars(const std::string& symbol, const std::vector<PTTeckData>& bars);
    // Keeps the newest daily history bar of the symbol, which the running bar of its date
    // is delivered over.
    void rememberHistory(const std::string& symbol, const std::vector<PTTeckData>& bars);

    PChartDataInterface* m_cache;
    int m_lastHour = 0, m_lastMinute = 0, m_lastSecond = 0;
    std::uint16_t m_tickCounter = 1;
    PTTeckData m_bar;       // time unused; prices 0 after a reset
    DateTime m_barDate;     // date of the quotes the running bar covers
    std::map<std::string, PTTeckData> m_newestHistoryBar; // by symbol
};
