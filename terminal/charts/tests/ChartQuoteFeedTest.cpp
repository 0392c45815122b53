/*
 * Feeds single field values into a ChartQuoteFeed and compares each answer, written as one line of
 * text, with the expected one. The helpers build a value from key, field and text, and turn the
 * optional quote into "symbol|bid|offer|time", or "-" for none. The feed remembers earlier values,
 * so the order of the calls is part of each test.
 */
#include "charts/ChartQuoteFeed.h"

#include "core/Records.h"

#include <gtest/gtest.h>

namespace {
CFidData v(const std::wstring& key, int fid, const std::wstring& value)
{
    CFidData d;
    d.key = key;
    d.fid = std::int16_t(fid);
    d.value = value;
    return d;
}
std::string show(const std::optional<ChartQuote>& q)
{
    if (!q) return "-";
    // Narrows character by character, which is enough for the plain ASCII texts used here.
    auto n = [](const std::wstring& s) { return std::string(s.begin(), s.end()); };
    return n(q->symbol) + "|" + n(q->bid) + "|" + n(q->offer) + "|" + n(q->time);
}
} // namespace

TEST(ChartQuoteFeed, PaneSendsOnEachPriceOnceBothAreKnownAndOnEveryTime)
{
    ChartQuoteFeed feed(ChartQuoteFeed::Mode::Pane);
    feed.SetContract(L"EUR/USD");
    struct Row { int fid; const wchar_t* value; const char* sent; };
    // The rows run through one feed, so each expected text depends on the rows before it: the last
    // offer still carries the 10:20:30 set by field 47.
    const Row rows[] = {
        {5, L"1.3001", "-"},                                   // no offer yet
        {6, L"1.3003", "EUR/USD|1.3001|1.3003|"},              // both known
        {5, L"1.3002", "EUR/USD|1.3002|1.3003|"},
        {3, L"EURUSD.FX", "-"},
        {47, L"10:20:30", "EURUSD.FX|1.3002|1.3003|10:20:30"}, // time sends; symbol back to the contract
        {6, L"1.3004", "EUR/USD|1.3002|1.3004|10:20:30"},
        {8, L"x", "-"},
        {12, L"y", "-"},
    };
    for (const Row& r : rows) EXPECT_EQ(show(feed.Receive(v(L"EUR/USD", r.fid, r.value))), r.sent) << r.fid;
    EXPECT_EQ(show(feed.Receive(v(L"XAU/USD", 5, L"1400"))), "-");
    feed.SetContract(L"");
    // With no contract set, even a value whose key is empty too must give nothing.
    EXPECT_EQ(show(feed.Receive(v(L"", 5, L"1400"))), "-");
}

TEST(ChartQuoteFeed, MiniSendsOnlyOnTheTimeWithTheLocalTimeAndThenForgets)
{
    ChartQuoteFeed feed(ChartQuoteFeed::Mode::Mini);
    // A fixed clock makes the sent time predictable.
    feed.Now = [] { return std::wstring(L"2011-02-16 10:20:30"); };
    feed.SetContract(L"XAU/USD");
    EXPECT_EQ(show(feed.Receive(v(L"XAU/USD", 5, L"1400.5"))), "-");
    EXPECT_EQ(show(feed.Receive(v(L"XAU/USD", 6, L"1401.0"))), "-");
    EXPECT_EQ(show(feed.Receive(v(L"XAU/USD", 47, L"x"))), "XAU/USD|1400.5|1401.0|2011-02-16 10:20:30");
    // The next time without new prices sends empty texts (the control refuses them).
    EXPECT_EQ(show(feed.Receive(v(L"XAU/USD", 47, L"x"))), "XAU/USD|||2011-02-16 10:20:30");
}

TEST(ChartQuoteFeed, TimeTexts)
{
    EXPECT_EQ(ChartTimeText(2011, 2, 6, 9, 5), L"2011-02-06 09:05");
}
