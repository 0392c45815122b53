/*
 * Parses quote and history texts into ticks and daily bars and passes them to the cache. Quotes
 * become numbered ticks and also move a running daily bar, which is laid over the newest history
 * bar when both fall on the same date. History texts are cut into records at '#' and fields at
 * '~', and are delivered only after the whole text has been parsed. The tick counter, the last
 * quote time and the running bar live on between calls, so ResetTickState has to run before quotes
 * of another symbol follow.
 */
#include "PHostData.h"

#include <PTimeFunc.h>
#include <platform/base/Numbers.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

namespace {

constexpr const char* kSource = "Tarvell";

// Accepts an optional sign followed by digits alone: "+7" gives 7, while an empty part, a lone "-"
// or a blank throws. The magnitude is limited to 2147483647 for both signs.
int toInt(const std::string& part)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < part.size() && (part[i] == '-' || part[i] == '+')) negative = part[i++] == '-';
    if (i == part.size()) throw PConversionError("'" + part + "' is not a valid integer value");
    long long v = 0;
    for (; i < part.size(); ++i) {
        if (part[i] < '0' || part[i] > '9') throw PConversionError("'" + part + "' is not a valid integer value");
        v = v * 10 + (part[i] - '0');
        // Tested after each digit, so v is at most 2147483647 when it is next multiplied by 10 and
        // cannot overflow a long long.
        if (v > 0x7FFFFFFF) throw PConversionError("'" + part + "' is not a valid integer value");
    }
    return int(negative ? -v : v);
}

double toPrice(const std::string& field)
{
    const auto v = platform::parseDouble(field);
    if (!v) throw PConversionError("'" + field + "' is not a valid floating point value");
    return *v;
}

// The volume field of a history record: a count of 0 or more; a broker that sends none
// (an empty or other text) gives 0, as the volume is shown, not computed with.
std::int64_t toVolume(const std::string& field)
{
    const auto v = platform::parseDouble(field);
    // The upper limit keeps llround inside the 64-bit range, which ends near 9.22e18; NaN and
    // infinity are caught by isfinite.
    if (!v || !std::isfinite(*v) || *v < 0 || *v > 9.0e18) return 0;
    return static_cast<std::int64_t>(std::llround(*v));
}

PTDateTime at(const PHostData::DateTime& d, int h, int m, int s, int ms)
{
    return PTDateTime::Make(std::uint32_t(d.year), std::uint32_t(d.month), std::uint32_t(d.day), std::uint32_t(h),
                            std::uint32_t(m), std::uint32_t(s), std::uint32_t(ms));
}

bool sameDate(const PHostData::DateTime& a, const PHostData::DateTime& b)
{
    return a.year == b.year && a.month == b.month && a.day == b.day;
}

} // namespace

PHostData::PHostData(PChartDataInterface* cache) : m_cache(cache) { ResetTickState(); }

// "a~~b~" gives "a", "" and "b", and an empty text gives no parts. A record whose last field is
// empty therefore comes out one field short and fails the callers' count of six.
std::vector<std::string> PHostData::Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t pos = text.find(separator, start);
        if (pos == std::string::npos) {
            parts.push_back(text.substr(start));
            break;
        }
        parts.push_back(text.substr(start, pos - start));
        start = pos + 1;
    }
    while (!parts.empty() && parts.back().empty()) parts.pop_back();
    return parts;
}

// out is written only on success. "2024-3-5 9:30" gives second 0; a doubled space makes three
// parts and so returns false.
bool PHostData::ParseDateTime(const std::string& text, DateTime& out)
{
    const auto halves = Split(text, ' ');
    if (halves.size() != 2) return false;
    const auto date = Split(halves[0], '-');
    if (date.size() != 3) return false;
    const auto time = Split(halves[1], ':');
    if (time.size() != 2 && time.size() != 3) return false;
    DateTime d;
    d.year = toInt(date[0]);
    d.month = toInt(date[1]);
    d.day = toInt(date[2]);
    d.hour = toInt(time[0]);
    d.minute = toInt(time[1]);
    d.second = time.size() == 3 ? toInt(time[2]) : 0;
    out = d;
    return true;
}

// The part after the blank must exist but is not read: "2024-3-5 x" passes, "2024-3-5" does not.
// The time fields stay 0, so CompareTime on two such results compares dates alone.
bool PHostData::ParseDate(const std::string& text, DateTime& out)
{
    const auto halves = Split(text, ' ');
    if (halves.size() != 2) return false;
    const auto date = Split(halves[0], '-');
    if (date.size() != 3) return false;
    DateTime d;
    d.year = toInt(date[0]);
    d.month = toInt(date[1]);
    d.day = toInt(date[2]);
    out = d;
    return true;
}

// Fields run from year down to second, so the first difference decides: 1 when a is later, -1 when
// earlier, 0 when equal.
int PHostData::CompareTime(const DateTime& a, const DateTime& b)
{
    const int av[] = {a.year, a.month, a.day, a.hour, a.minute, a.second};
    const int bv[] = {b.year, b.month, b.day, b.hour, b.minute, b.second};
    for (int i = 0; i < 6; ++i) {
        if (av[i] > bv[i]) return 1;
        if (av[i] < bv[i]) return -1;
    }
    return 0;
}

// m_newestHistoryBar is kept, so a symbol opened again still gets its running bar laid over the
// history known for that day.
void PHostData::ResetTickState()
{
    m_lastHour = m_lastMinute = m_lastSecond = 0;
    m_tickCounter = 1;
    m_bar = PTTeckData{};
    m_barDate = DateTime{};
}

void PHostData::PutQuote(const std::string& symbol, const std::string& time, double bid)
{
    PutQuotes(symbol, {Quote{time, bid}});
}

void PHostData::PutQuotes(const std::string& symbol, const std::vector<Quote>& quotes)
{
    std::vector<PTTickData> ticks;
    std::vector<PTTeckData> bars;
    std::optional<PConversionError> failure;
    ticks.reserve(quotes.size());
    // The running bar as delivered: over the daily history bar of its date, when the
    // history has one (the day's open and its range before the first quote seen here
    // stay; the quotes widen the range and move the close).
    auto runningBar = [this, &symbol] {
        PTTeckData bar = m_bar;
        // The same fixed time of day as the history bars carry, so two bars of one date have equal
        // times.
        bar.time = at(m_barDate, 10, 10, 10, 10);
        bar.volume = 0;
        const auto history = m_newestHistoryBar.find(symbol);
        if (history != m_newestHistoryBar.end() && PTimeFunc::IsSameDay(history->second.time, bar.time)) {
            const PTTeckData& day = history->second;
            // With a history bar of open 1.10, high 1.20, low 1.05 and quotes from 1.12 to 1.22,
            // the result is open 1.10, high 1.22, low 1.05; the close stays that of the last
            // quote.
            bar.open = day.open;
            bar.high = std::max(bar.high, day.high);
            bar.low = std::min(bar.low, day.low);
        }
        return bar;
    };
    auto barComplete = [this] { return m_bar.close > 0 && m_bar.open > 0 && m_bar.high > 0 && m_bar.low > 0; };
    for (const Quote& q : quotes) {
        if (!(q.bid > 0)) continue;
        DateTime t;
        try {
            if (!ParseDateTime(q.time, t)) continue;
        } catch (const PConversionError& e) {
            // Only the first error is kept; the loop goes on so that one bad time does not cost
            // the other quotes.
            if (!failure) failure = e;
            continue;
        }
        // Three quotes at 10:00:05 get milliseconds 1, 2 and 3, and the next at 10:00:06 starts at
        // 1 again. The count runs on across deliveries, so ticks of one second stay distinct when
        // the timer splits them.
        if (t.hour == m_lastHour && t.minute == m_lastMinute && t.second == m_lastSecond) ++m_tickCounter;
        else m_tickCounter = 1;
        m_lastHour = t.hour;
        m_lastMinute = t.minute;
        m_lastSecond = t.second;
        PTTickData tick;
        tick.time = at(t, t.hour, t.minute, t.second, m_tickCounter);
        tick.price = q.bid;
        // The day before, when quotes of this delivery moved its bar, ends with them.
        const bool undelivered = !ticks.empty() && barComplete();
        // Copied before the advance, which overwrites the old day's prices when the date changes.
        const PTTeckData before = runningBar();
        if (advanceRunningBar(DateTime{t.year, t.month, t.day, 0, 0, 0}, q.bid) && undelivered)
            bars.push_back(before);
        ticks.push_back(tick);
    }
    // When every quote was skipped, nothing is sent, not even the unchanged bar.
    if (!ticks.empty()) {
        DeliverTicks(symbol, ticks);
        if (barComplete()) {
            bars.push_back(runningBar());
            DeliverBars(symbol, bars);
        }
    }
    if (failure) throw *failure;
}

// Prices 1.10, 1.15, 1.08 on one date give open 1.10, high 1.15, low 1.08, close 1.08. A first
// price of 1.09 on another date sets all four to 1.09 and returns true; the first price after a
// reset does the same but returns false, as no day ended.
bool PHostData::advanceRunningBar(const DateTime& date, double price)
{
    // A new day starts a new bar: the day's open, high and low are its own.
    const bool newDay = m_bar.open != 0 && !sameDate(date, m_barDate);
    if ((m_bar.close == 0 && m_bar.open == 0 && m_bar.high == 0 && m_bar.low == 0) || newDay) {
        m_bar.close = m_bar.open = m_bar.high = m_bar.low = price;
    } else {
        m_bar.close = price;
        if (!(price >= m_bar.low)) m_bar.low = price;
        if (price > m_bar.high) m_bar.high = price;
    }
    m_barDate = date;
    return newDay;
}

// The running bar itself is not touched; the bar is remembered first, so later quotes of its date
// are laid over it.
void PHostData::PutTeckData(const std::string& symbol, const std::string& time, double price, double open,
                            double high, double low)
{
    DateTime d;
    if (!ParseDate(time, d)) return;
    PTTeckData bar;
    bar.time = at(d, 10, 10, 10, 10);
    bar.close = price;
    bar.open = open;
    bar.high = high;
    bar.low = low;
    rememberHistory(symbol, {bar});
    DeliverBars(symbol, {bar});
}

void PHostData::PutEndOfMinute(const std::string& symbol, const std::string& text, int flag)
{
    std::vector<PTTickData> ticks;
    DateTime newest;
    bool any = false;
    for (const std::string& record : Split(text, '#')) {
        if (record.empty()) continue;
        const auto f = Split(record, '~');
        if (f.size() != 6) continue;
        DateTime t;
        if (!ParseDateTime(f[5], t)) continue;
        // Records must not go back in time: of 10:01, 10:03, 10:02 the last is skipped, while a
        // repeated time passes.
        if (CompareTime(t, newest) < 0) continue;
        newest = t;
        // toPrice may throw here; ticks collected so far are then lost with the local list, so no
        // partial text reaches the cache.
        const double prices[4] = {toPrice(f[0]), toPrice(f[1]), toPrice(f[2]), toPrice(f[3])};
        static constexpr int tagsPlain[4] = {1, 2, 3, 4};
        static constexpr int tagsFlag[4] = {0, 102, 103, 104};
        const std::int64_t volume = toVolume(f[4]);
        for (int k = 0; k < 4; ++k) {
            PTTickData tick;
            // The four ticks share one second, so the millisecond tag keeps them apart and in the
            // order open, high, low, close. A nonzero flag selects the second set of tags.
            tick.time = at(t, t.hour, t.minute, t.second, flag == 0 ? tagsPlain[k] : tagsFlag[k]);
            tick.price = prices[k];
            // The minute's volume rides on its first tick, so the minute bar sums to it.
            tick.volume = k == 0 ? volume : 0;
            ticks.push_back(tick);
        }
        any = true;
    }
    if (any) DeliverTicks(symbol, ticks);
}

void PHostData::PutEndOfDay(const std::string& symbol, const std::string& text)
{
    std::vector<PTTeckData> bars;
    DateTime newest;
    bool any = false;
    for (const std::string& record : Split(text, '#')) {
        if (record.empty()) continue;
        const auto f = Split(record, '~');
        if (f.size() != 6) continue;
        DateTime d;
        if (!ParseDate(f[5], d)) continue;
        if (CompareTime(d, newest) < 0) continue;
        // Moves on before the prices are checked, so even a record refused below rules out older
        // dates after it.
        newest = d;
        any = true;
        PTTeckData bar;
        bar.open = toPrice(f[0]);
        bar.high = toPrice(f[1]);
        bar.low = toPrice(f[2]);
        bar.close = toPrice(f[3]);
        bar.volume = toVolume(f[4]);
        // A bar whose low lies above its high is no bar: refused.
        if (bar.open > 0 && bar.high > 0 && bar.low > 0 && bar.close > 0 && bar.low <= bar.high) {
            bar.time = at(d, 10, 10, 10, 10);
            bars.push_back(bar);
        }
    }
    if (any) {
        rememberHistory(symbol, bars);
        DeliverBars(symbol, bars);
    }
}

// Without a cache the ticks are dropped silently.
void PHostData::DeliverTicks(const std::string& symbol, const std::vector<PTTickData>& ticks)
{
    if (m_cache) m_cache->AddTickData(symbol, kSource, symbol, ticks);
}

// A bar with an equal time replaces the known one, so a day sent again takes its latest values; an
// older day leaves the entry alone.
void PHostData::rememberHistory(const std::string& symbol, const std::vector<PTTeckData>& bars)
{
    for (const PTTeckData& bar : bars) {
        const auto known = m_newestHistoryBar.find(symbol);
        // History bars all stand at the same time of day: a later time is a later day.
        if (known == m_newestHistoryBar.end() || !PTimeFunc::Less()(bar.time, known->second.time))
            m_newestHistoryBar[symbol] = bar;
    }
}

void PHostData::DeliverBars(const std::string& symbol, const std::vector<PTTeckData>& bars)
{
    if (m_cache) m_cache->AddTeckData(symbol, kSource, symbol, bars);
}
