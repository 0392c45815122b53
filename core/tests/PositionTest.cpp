/*
 * Drives the position cache and the account summaries against a fake owner that supplies replies,
 * quotes and rates and records what is reported back. Positions are loaded first, because the
 * summaries take profit and margin from the cached positions. After that a quote time update marks
 * a position, and Recalculate works through the marks and refreshes the summaries. Each test
 * builds its own owner, which must outlive the two objects that use it.
 */
#include "core/OpenPosition.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Stands in for the application behind IPositionOwner. Tests set the public members before a call
// and read the report vectors after it.
class FakeOwner : public IPositionOwner
{
public:
    // Indexing inserts an empty string for a contract or field that was not quoted, so a missing
    // quote reads as empty text.
    std::wstring QuoteValue(const std::wstring& contract, int fid) override { return quotes[contract][fid]; }
    std::wstring CurrentAccount() override { return L"AC1"; }
    int CurrentUserType() override { return userType; }
    // An unknown currency has rate 0, and the lookup adds no entry to the map.
    double ExchangeRate(const std::wstring& currency) override { return rates.count(currency) ? rates[currency] : 0.0; }
    std::wstring OpenPositionsReply(const std::wstring& account) override
    {
        accounts.push_back(account);
        return positionsReply;
    }
    std::wstring BalanceReply(const std::wstring&) override { return balanceReply; }
    std::wstring MarginReply() override { return marginReply; }
    // Stores a copy, so a report keeps the values it had at the time of the call even if the
    // position changes later.
    void PositionChanged(CPosition* p) override { positionReports.push_back(*p); }
    void SummaryChanged(CSummary* s) override { summaryReports.push_back(*s); }

    void quote(const std::wstring& contract, const std::wstring& bid, const std::wstring& offer)
    {
        quotes[contract][FieldId::Bid] = bid;
        quotes[contract][FieldId::Offer] = offer;
    }

    std::map<std::wstring, std::map<int, std::wstring>> quotes;
    std::map<std::wstring, double> rates;
    int userType = 1;
    std::wstring positionsReply, balanceReply, marginReply;
    std::vector<std::wstring> accounts;
    std::vector<CPosition> positionReports;
    std::vector<CSummary> summaryReports;
};

// Builds one group of six fields: contract, bought, sold and net quantity, then the average buy
// and sell prices. Each field is terminated, and the record end follows the last one.
std::wstring positionRow(const std::wstring& contract, int buy, int sell, int net, const std::wstring& avgBuy,
                         const std::wstring& avgSell)
{
    return contract + L"~:~" + std::to_wstring(buy) + L"~:~" + std::to_wstring(sell) + L"~:~" + std::to_wstring(net) +
           L"~:~" + avgBuy + L"~:~" + avgSell + L"~:~~%~";
}

// `reported` tells whether Load is expected to pass the position to the owner once or not at all;
// the two numbers are the cached results afterwards.
struct ProfitCase
{
    const char* name;
    std::wstring row;
    std::wstring bid, offer;
    bool reported;
    double marketPrice;
    double profit;
};

TEST(OpenPositionTest, ProfitTable)
{
    // The market price is the middle of bid and offer, but profit uses the side that would close
    // the position. The long gains (1.2100 - 1.2000) * 10000 = 100 at the bid; the short gains
    // (1.2100 - 1.2002) * 10000 = 98 at the offer. With partial sells, 4000 closed units earn 20
    // and the open 6000 earn 60. A crossed quote, bid above offer, leaves the position
    // uncalculated and unreported.
    const std::vector<ProfitCase> cases = {
        {"long", positionRow(L"EUR/USD", 10000, 0, 10000, L"1.2000", L"0"), L"1.2100", L"1.2102", true, 1.2101, 100.0},
        {"long after partial sells", positionRow(L"EUR/USD", 10000, 4000, 6000, L"1.2000", L"1.2050"), L"1.2100",
         L"1.2102", true, 1.2101, 0.005 * 4000 + 0.01 * 6000},
        {"short", positionRow(L"EUR/USD", 0, 10000, -10000, L"0", L"1.2100"), L"1.2000", L"1.2002", true, 1.2001, 98.0},
        {"flat", positionRow(L"EUR/USD", 5000, 5000, 0, L"1.1", L"1.2"), L"1.5", L"1.6", true, 1.55, 500.0},
        {"crossed quote", positionRow(L"EUR/USD", 10000, 0, 10000, L"1.2", L"0"), L"1.3", L"1.2", false, 0.0, 0.0},
        // Until both sides are quoted the position carries no profit, not a loss at price 0.
        {"no quote", positionRow(L"EUR/USD", 10000, 0, 10000, L"1.2", L"0"), L"", L"", true, 0.0, 0.0},
        {"no quote short", positionRow(L"EUR/USD", 0, 10000, -10000, L"0", L"1.2"), L"", L"", true, 0.0, 0.0},
        {"bid only", positionRow(L"EUR/USD", 10000, 0, 10000, L"1.2", L"0"), L"1.21", L"", true, 0.0, 0.0},
        {"offer only", positionRow(L"EUR/USD", 0, 10000, -10000, L"0", L"1.2"), L"", L"1.21", true, 0.0, 0.0},
        {"zero quote flat", positionRow(L"EUR/USD", 5000, 5000, 0, L"1.1", L"1.2"), L"0", L"0", true, 0.0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeOwner owner;
        owner.positionsReply = c.row;
        // Quotes have to be in place before Load, since Load itself calculates and reports the
        // positions.
        owner.quote(L"EUR/USD", c.bid, c.offer);
        COpenPosition positions(owner);
        positions.Load();
        EXPECT_EQ(owner.positionReports.size(), c.reported ? 1u : 0u);
        CPosition p;
        ASSERT_TRUE(positions.Get(L"EUR/USD", p));
        // The currency is not in the row; it is the part of the contract after the slash.
        EXPECT_EQ(p.currency, L"USD");
        EXPECT_NEAR(p.market_price, c.marketPrice, 1e-9);
        EXPECT_NEAR(p.profit_loss, c.profit, 1e-6);
    }
}

TEST(OpenPositionTest, LoaderReadsFlatGroupsAndLetsALaterRowReplaceAnEarlierOne)
{
    FakeOwner owner;
    // Groups of six over record boundaries; a repeated contract; a short tail ignored.
    owner.positionsReply = L"EUR/USD~:~1~:~2~:~~%~-1~:~1.1~:~1.2~:~" + positionRow(L"USD/JPY", 7, 0, 7, L"140", L"0") +
                           positionRow(L"EUR/USD", 9, 0, 9, L"1.3", L"0") + L"GBP/USD~:~5~:~~%~";
    COpenPosition positions(owner);
    positions.Load();
    auto all = positions.Snapshot();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[L"EUR/USD"].buy_qty, 9);
    EXPECT_DOUBLE_EQ(all[L"EUR/USD"].avg_buy, 1.3);
    EXPECT_EQ(all[L"USD/JPY"].currency, L"JPY");
    EXPECT_EQ(owner.accounts, std::vector<std::wstring>{L"AC1"});
    CPosition p;
    EXPECT_FALSE(positions.Get(L"GBP/USD", p));
}

TEST(OpenPositionTest, QuoteTimeMarksOnlyCachedPositions)
{
    FakeOwner owner;
    owner.positionsReply = positionRow(L"EUR/USD", 10000, 0, 10000, L"1.2", L"0");
    COpenPosition positions(owner);
    CSummaryStatus summaries(owner, positions);
    positions.Load();
    // Load has already reported the position once, so that report is dropped to leave just what
    // Recalculate adds.
    owner.positionReports.clear();
    owner.quote(L"EUR/USD", L"1.21", L"1.21");
    // Neither update may mark anything: the first names a contract without a position, and the
    // second is a bid, not a quote time.
    CFidData other{L"GBP/USD", FieldId::QuoteTime, L"09:05"};
    CFidData bid{L"EUR/USD", FieldId::Bid, L"1.21"};
    EXPECT_EQ(positions.ReceiveWHData(&other), 0);
    EXPECT_EQ(positions.ReceiveWHData(&bid), 0);
    positions.Recalculate(summaries);
    EXPECT_TRUE(owner.positionReports.empty());
    // The quote time is the trigger, while the prices come from the owner during the pass: (1.21 -
    // 1.20) * 10000 = 100.
    CFidData time{L"EUR/USD", FieldId::QuoteTime, L"09:05"};
    positions.ReceiveWHData(&time);
    positions.Recalculate(summaries);
    ASSERT_EQ(owner.positionReports.size(), 1u);
    EXPECT_NEAR(owner.positionReports[0].profit_loss, 100.0, 1e-6);
    owner.positionReports.clear();
    positions.Recalculate(summaries); // the mark is cleared by the pass
    EXPECT_TRUE(owner.positionReports.empty());
}

// `initial` is the expected initial margin, and `maintenanceFactor` is the share of it expected as
// maintenance margin.
struct MarginCase
{
    const char* name;
    std::wstring row;
    std::wstring contract;
    std::wstring bid, offer;
    double initial;
    double maintenanceFactor;
};

TEST(SummaryStatusTest, MarginTable)
{
    // Metals use the margin from the reply per lot, 100 units for gold and 5000 for silver: 200 *
    // 1500 / 100 = 3000. The silver short shows that the size of the net quantity counts, not its
    // sign. The currency pair takes 5 percent of its value at the middle price, 10000 * 1.2101 *
    // 0.05 = 605.05.
    const std::vector<MarginCase> cases = {
        {"gold", positionRow(L"XAU/USD", 200, 0, 200, L"1200", L"0"), L"XAU/USD", L"1210", L"1211", 200 * 1500 / 100.0,
         0.7},
        {"silver short", positionRow(L"XAG/USD", 0, 5000, -5000, L"0", L"25"), L"XAG/USD", L"24", L"24.1",
         5000 * 2000 / 5000.0, 0.7},
        {"currency pair", positionRow(L"EUR/USD", 10000, 0, 10000, L"1.2", L"0"), L"EUR/USD", L"1.2100", L"1.2102",
         10000 * 1.2101 * 0.05, 0.6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeOwner owner;
        // The last record has a name but no margin value, and it must not disturb the two read
        // before it.
        owner.marginReply = L"XAU/USD~:~1500~:~~%~XAG/USD~:~2000~:~~%~short~:~~%~";
        owner.balanceReply = L"USD~:~1000~:~50~:~-10~:~x~:~~%~";
        owner.rates[L"USD"] = 7.8;
        owner.positionsReply = c.row;
        owner.quote(c.contract, c.bid, c.offer);
        COpenPosition positions(owner);
        CSummaryStatus summaries(owner, positions);
        positions.Load();
        summaries.Initialize();
        EXPECT_DOUBLE_EQ(summaries.XauMargin(), 1500.0);
        EXPECT_DOUBLE_EQ(summaries.XagMargin(), 2000.0);
        CSummary s;
        ASSERT_TRUE(summaries.Get(L"USD", s));
        CPosition p;
        positions.Get(c.contract, p);
        EXPECT_NEAR(s.initial_margin, c.initial, 1e-6);
        EXPECT_NEAR(s.maintenance_margin, c.initial * c.maintenanceFactor, 1e-6);
        EXPECT_NEAR(s.profit_loss, p.profit_loss, 1e-9);
        // The three balance amounts add up to 1000 + 50 - 10 = 1040 before profit. For gold the
        // profit is 200 * 10 = 2000, so equity is 3040 and the excess over the 3000 margin is 40.
        EXPECT_NEAR(s.equity, 1040.0 + p.profit_loss, 1e-6);
        EXPECT_NEAR(s.margin_excess, s.equity - c.initial, 1e-6);
        EXPECT_DOUBLE_EQ(s.rate, 7.8);
    }
}

TEST(SummaryStatusTest, SummaryWithoutAQuoteStaysAsItIs)
{
    FakeOwner owner;
    owner.balanceReply = L"USD~:~1000~:~0~:~0~:~x~:~~%~";
    owner.positionsReply = positionRow(L"EUR/USD", 10000, 0, 10000, L"1.2", L"0");
    COpenPosition positions(owner);
    CSummaryStatus summaries(owner, positions);
    positions.Load();
    summaries.Load();
    EXPECT_TRUE(owner.summaryReports.empty());
    CSummary s;
    ASSERT_TRUE(summaries.Get(L"USD", s));
    // The balance of 1000 is loaded, but equity stays at its default 0 because the only USD
    // position has no quote to calculate with.
    EXPECT_DOUBLE_EQ(s.equity, 0.0);
    EXPECT_FALSE(summaries.Get(L"", s));
    EXPECT_FALSE(summaries.Get(L"JPY", s));
}

TEST(SummaryStatusTest, ConsolidationAtTheRates)
{
    FakeOwner owner;
    // Balance rows are read in groups of five values, so JPY and the second USD row are separate
    // although no record end stands between them. The short tail is ignored.
    owner.balanceReply = L"BASE_HKD~:~5~:~6~:~7~:~x~:~~%~USD~:~1000~:~0~:~0~:~x~:~~%~JPY~:~0~:~0~:~0~:~x~:~"
                         L"USD~:~2000~:~0~:~0~:~x~:~~%~short~:~~%~";
    owner.rates[L"USD"] = 7.8;
    owner.positionsReply = positionRow(L"EUR/USD", 10000, 0, 10000, L"1.2000", L"0");
    owner.quote(L"EUR/USD", L"1.2100", L"1.2102");
    COpenPosition positions(owner);
    CSummaryStatus summaries(owner, positions);
    positions.Load();
    summaries.Load();
    // Marks the position so that the following pass recalculates the USD summary and then the
    // consolidated one.
    CFidData time{L"EUR/USD", FieldId::QuoteTime, L"t"};
    positions.ReceiveWHData(&time);
    positions.Recalculate(summaries);
    CSummary usd, jpy, base;
    ASSERT_TRUE(summaries.Get(L"USD", usd));
    ASSERT_TRUE(summaries.Get(L"JPY", jpy));
    ASSERT_TRUE(summaries.Get(kBaseSummary, base));
    EXPECT_DOUBLE_EQ(usd.balance_cf, 2000.0); // the later row replaced the values
    EXPECT_DOUBLE_EQ(jpy.rate, 0.0);          // no rate for the currency
    EXPECT_NEAR(usd.equity, 2100.0, 1e-6);
    // The consolidated equity is the converted sum of the currencies, 7.8 * 2100 = 16380. The
    // amounts 5, 6 and 7 of its own row are not added, though balance_cf keeps the 5. JPY adds
    // nothing.
    EXPECT_NEAR(base.equity, 7.8 * usd.equity, 1e-6);
    EXPECT_NEAR(base.profit_loss, 7.8 * 100.0, 1e-6);
    EXPECT_NEAR(base.initial_margin, 7.8 * usd.initial_margin, 1e-6);
    EXPECT_DOUBLE_EQ(base.balance_cf, 5.0);
    EXPECT_DOUBLE_EQ(base.rate, 1.0);
    ASSERT_FALSE(owner.summaryReports.empty());
    // The consolidated summary is reported last, after the currency summaries it is built from.
    EXPECT_EQ(owner.summaryReports.back().currency, L"BASE_HKD");
}

TEST(SummaryStatusTest, InitializeLoadsBalancesForClientsOnly)
{
    FakeOwner owner;
    owner.balanceReply = L"USD~:~1000~:~0~:~0~:~x~:~~%~";
    // With user type 0 Initialize leaves the balances unloaded even though a reply is available.
    // Calling it again on the same object with type 1 loads them.
    owner.userType = 0;
    COpenPosition positions(owner);
    CSummaryStatus summaries(owner, positions);
    summaries.Initialize();
    CSummary s;
    EXPECT_FALSE(summaries.Get(L"USD", s));
    owner.userType = 1;
    summaries.Initialize();
    EXPECT_TRUE(summaries.Get(L"USD", s));
}

} // namespace
