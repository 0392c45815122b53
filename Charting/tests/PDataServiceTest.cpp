/*
 * Exercises PDataService through a TFXPanel, with a recording cache and a stub view at the far
 * end, so that a test can see what a quote or a history record causes. Quotes and history texts
 * are only queued when put; the Process calls, made by the test or by the panel's timers, drain
 * the queues into the cache and the view. OpenSymbol has to come first, because quotes and history
 * for a symbol other than the current one are not queued. PutTeckData is the exception and
 * delivers its bar at once.
 */
#include "RecordingCache.h"
#include "StubView.h"

#include "service/PDataService.h"
#include "service/PHostData.h"
#include "service/TFXPanel.h"

#include <PModulePath.h>
#include <wkl/common/PSingletonHolder.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>

namespace fs = std::filesystem;

namespace {
class DataService : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("zendra-service-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        wkl::PSingletonHolder<PModulePath>::Instance()->SetFolder(m_dir.string());
        m_form = std::make_unique<TFXPanel>();
        // The cache is handed over before Start, because Start registers the host with it.
        service().SetCache(&m_cache);
        ASSERT_TRUE(service().Start());
        // view() dereferences this pointer without a check, so a failed setup has to stop here,
        // before the test body runs.
        ASSERT_NE(m_views.last, nullptr);
    }
    void TearDown() override
    {
        // The panel goes first, while the cache its service points to and the folder still exist.
        m_form.reset();
        fs::remove_all(m_dir);
    }
    PDataService& service() { return m_form->DataService(); }
    StubView& view() { return *m_views.last; }

    fs::path m_dir;
    StubViewScope m_views;
    RecordingCache m_cache;
    std::unique_ptr<TFXPanel> m_form;
};
} // namespace

TEST_F(DataService, StartOnceRegistersTheHostAndShutdownClearsIt)
{
    // SetUp has already started the service, so a second Start is refused.
    EXPECT_FALSE(service().Start());
    EXPECT_EQ(m_cache.host, service().Host());
    service().Shutdown();
    EXPECT_EQ(m_cache.host, nullptr);
    service().OpenSymbol("EUR/USD", 1); // no frame: dropped
    service().PutQuote("EUR/USD", "1.3", "1.4", "2011-02-16 10:00:00");
    EXPECT_EQ(service().QueuedQuotes(), 0u);
    service().Shutdown(); // twice is safe
}

TEST_F(DataService, FirstQuoteAfterASwitchSetsTheDecimals)
{
    struct Row { const char* bid; int decimals; };
    // The digits after the point count, and seven of them are capped to 5. A bid without a point,
    // 123, gives 3, and an empty one gives 1.
    const Row rows[] = {{"1.23456", 5}, {"1400.5", 1}, {"1.2345678", 5}, {"123", 3}, {"", 1}};
    service().PutQuote("EUR/USD", "1.2", "1.3", "2011-02-16 10:00:00");
    EXPECT_EQ(service().Decimals(), 5); // before any contract: unchanged
    int n = 0;
    for (const Row& r : rows) {
        // Each row needs a symbol of its own: reopening the current one would keep the old
        // decimals, while a real switch sets them to -1 until the first quote arrives.
        const std::string symbol = "C" + std::to_string(n++) + "/USD";
        service().OpenSymbol(symbol, 1);
        EXPECT_EQ(service().Decimals(), -1);
        service().PutQuote(symbol, r.bid, "", "2011-02-16 10:00:00");
        service().PutQuote(symbol, "1.1", "", "2011-02-16 10:00:01"); // only the first counts
        EXPECT_EQ(service().Decimals(), r.decimals) << r.bid;
        view().steps.clear();
        service().ProcessQuote();
        ASSERT_EQ(view().steps.size(), 1u) << r.bid;
        // The step is one digit finer than the prices: 5 decimals give 0.000001, 1 decimal gives
        // 0.01. It reaches the view once, although two quotes were queued.
        EXPECT_NEAR(view().steps[0], std::pow(10.0, -(r.decimals + 1)), 1e-12) << r.bid;
        EXPECT_EQ(wkl::PSingletonHolder<PModulePath>::Instance()->Decimals, r.decimals);
    }
}

TEST_F(DataService, QuotesMatchByCodeAndEachStepDrainsEveryQueuedQuoteInArrivalOrder)
{
    service().OpenSymbol("EUR/USD", 1);
    // EURUSD without the slash is accepted for EUR/USD, while GBP/USD is turned away when it is
    // put, so the eleven calls leave ten quotes in the queue.
    service().PutQuote("EURUSD", "1.30001", "1.30021", "2011-02-16 10:00:00");
    service().PutQuote("GBP/USD", "1.60001", "1.60021", "2011-02-16 10:00:00");
    // Bids rise from 1.30012 to 1.30020. For i = 10 the remainder is 0, so the last quote is
    // stamped 10:00:00, earlier than those before it; prices that come out sorted therefore prove
    // arrival order and not time order.
    for (int i = 2; i <= 10; ++i)
        service().PutQuote("EUR/USD", "1.300" + std::to_string(10 + i), "1.3005", "2011-02-16 10:00:0" + std::to_string(i % 10));
    EXPECT_EQ(service().QueuedQuotes(), 10u);
    service().ProcessQuote();
    EXPECT_EQ(service().QueuedQuotes(), 0u);
    ASSERT_EQ(view().bids.size(), 1u); // the view shows the newest price
    EXPECT_DOUBLE_EQ(view().bids[0], 1.30020);
    ASSERT_EQ(m_cache.ticks.size(), 1u); // one delivery of all ten
    EXPECT_EQ(m_cache.ticks[0].key, "EURUSD.Tarvell.EURUSD");
    std::vector<double> prices;
    for (const PTTickData& t : m_cache.ticks[0].ticks) prices.push_back(t.price);
    ASSERT_EQ(prices.size(), 10u);
    EXPECT_DOUBLE_EQ(prices.front(), 1.30001);
    EXPECT_TRUE(std::is_sorted(prices.begin(), prices.end())); // arrival order
    ASSERT_EQ(m_cache.bars.size(), 1u);
    ASSERT_EQ(m_cache.bars[0].bars.size(), 1u);
    EXPECT_DOUBLE_EQ(m_cache.bars[0].bars[0].open, 1.30001);
    EXPECT_DOUBLE_EQ(m_cache.bars[0].bars[0].close, 1.30020);
    service().ProcessQuote(); // nothing queued: nothing delivered
    EXPECT_EQ(m_cache.ticks.size(), 1u);
    EXPECT_EQ(view().bids.size(), 1u);
}

TEST_F(DataService, AQuoteWithABadTimeIsReportedAfterTheOthersAreDelivered)
{
    service().OpenSymbol("EUR/USD", 1);
    service().PutQuote("EUR/USD", "1.30001", "1.3003", "2011-02-16 10:00:00");
    service().PutQuote("EUR/USD", "1.30002", "1.3003", "2011-02-16 1x:00:01");
    service().PutQuote("EUR/USD", "1.30003", "1.3004", "2011-02-16 10:00:02");
    // The hour 1x fails only when the step converts the time. The bad quote leaves the queue with
    // the others, so the next step does not run into it again.
    EXPECT_THROW(service().ProcessQuote(), PConversionError);
    ASSERT_EQ(m_cache.ticks.size(), 1u);
    ASSERT_EQ(m_cache.ticks[0].ticks.size(), 2u);
    EXPECT_DOUBLE_EQ(m_cache.ticks[0].ticks[1].price, 1.30003);
    ASSERT_EQ(view().bids.size(), 1u);
    EXPECT_DOUBLE_EQ(view().bids[0], 1.30003);
    EXPECT_EQ(service().QueuedQuotes(), 0u);
}

TEST_F(DataService, QuotesOverMidnightCloseTheDayBarAndStartTheNext)
{
    service().OpenSymbol("EUR/USD", 1);
    service().PutQuote("EUR/USD", "1.2", "1.3", "2011-02-16 23:59:58");
    service().PutQuote("EUR/USD", "1.4", "1.5", "2011-02-16 23:59:59");
    service().PutQuote("EUR/USD", "1.1", "1.2", "2011-02-17 00:00:00");
    service().ProcessQuote();
    // Both days travel in one delivery. The bar of the 17th starts from its own first quote, 1.1,
    // and takes nothing over from the 1.4 before midnight.
    ASSERT_EQ(m_cache.bars.size(), 1u);
    const auto& bars = m_cache.bars[0].bars;
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars[0].time.day, 16u);
    EXPECT_DOUBLE_EQ(bars[0].open, 1.2);
    EXPECT_DOUBLE_EQ(bars[0].high, 1.4);
    EXPECT_DOUBLE_EQ(bars[0].close, 1.4);
    EXPECT_EQ(bars[1].time.day, 17u);
    EXPECT_DOUBLE_EQ(bars[1].open, 1.1);
    EXPECT_DOUBLE_EQ(bars[1].high, 1.1);
}

TEST_F(DataService, BadAndEmptyPricesAreRefusedOrDropped)
{
    service().OpenSymbol("EUR/USD", 1);
    // Prices are converted while the quote is put, so bad text throws to the caller before
    // anything is queued. A bad time, in contrast, shows up only in ProcessQuote.
    EXPECT_THROW(service().PutQuote("EUR/USD", "x", "1.3", "2011-02-16 10:00:00"), PConversionError);
    EXPECT_THROW(service().PutQuote("EUR/USD", "1.3", "1,4", "2011-02-16 10:00:00"), PConversionError);
    EXPECT_EQ(service().QueuedQuotes(), 0u);
    service().PutQuote("EUR/USD", "", "", "2011-02-16 10:00:00"); // queued as 0 ...
    EXPECT_EQ(service().QueuedQuotes(), 1u);
    service().ProcessQuote(); // ... and dropped by the step
    EXPECT_TRUE(view().bids.empty());
    EXPECT_TRUE(m_cache.ticks.empty());
}

TEST_F(DataService, SameSymbolOnlyChangesTheCycle)
{
    service().OpenSymbol("EUR/USD", 1);
    service().PutQuote("EUR/USD", "1.3", "1.4", "2011-02-16 10:00:00");
    view().commands.clear();
    // Reopening the current symbol sends the view a single command. The queued quote and the
    // decimals survive, where a real switch would have set the decimals back to -1.
    service().OpenSymbol("EUR/USD", 15);
    EXPECT_EQ(view().commands, (std::vector<int>{40}));
    EXPECT_EQ(service().QueuedQuotes(), 1u);
    EXPECT_EQ(service().Decimals(), 1);
}

TEST_F(DataService, HistoryIsQueuedOnlyForTheCurrentContract)
{
    service().OpenSymbol("EUR/USD", 1);
    service().PutEndOfMinute("GBP/USD", "1~2~0.5~1.5~0~2011-02-16 10:00#", 0);
    service().PutEndOfDay("GBP/USD", "1~2~0.5~1.5~0~2011-02-16 10:00#");
    EXPECT_EQ(service().QueuedMinutes(), 0u);
    EXPECT_EQ(service().QueuedDays(), 0u);
    service().PutEndOfMinute("EUR/USD", "1~2~0.5~1.5~0~2011-02-16 10:00#", 0);
    service().PutEndOfDay("EUR/USD", "1~2~0.5~1.5~0~2011-02-16 10:00#");
    service().ProcessEndOfMinute();
    service().ProcessEndOfDay();
    EXPECT_EQ(m_cache.ticks.size(), 1u);
    EXPECT_EQ(m_cache.bars.size(), 1u);
    // Single bars reach the chart at once, for any contract, only with prices above 0.
    service().PutTeckData("GBP/USD", "2011-02-16 00:00", 1.6, 1.5, 0, 1.4);
    EXPECT_EQ(m_cache.bars.size(), 1u);
    // The call above had a 0 as its fifth argument, so one zero price is enough to refuse a bar.
    // With 1.7 in its place the bar is delivered without a Process call, although EUR/USD is the
    // current contract.
    service().PutTeckData("GBP/USD", "2011-02-16 00:00", 1.6, 1.5, 1.7, 1.4);
    ASSERT_EQ(m_cache.bars.size(), 2u);
    EXPECT_EQ(m_cache.bars[1].key, "GBPUSD.Tarvell.GBPUSD");
}

TEST_F(DataService, AFailingTimerStepIsReportedAndTheTimerGoesOn)
{
    service().OpenSymbol("EUR/USD", 1);
    // The x makes this first text fail in its timer step. The second text can arrive only if that
    // exception neither stops the timer nor leaves the bad text at the head of the queue.
    service().PutEndOfMinute("EUR/USD", "1.1~x~1.0~1.15~0~2011-02-16 10:00", 0);
    service().PutEndOfMinute("EUR/USD", "1.1~1.2~1.0~1.15~0~2011-02-16 10:01", 0);
    m_form->EnableTimers(true);
    QElapsedTimer t;
    t.start();
    // Timers fire only while events are processed, so the loop pumps them by hand. It gives up
    // after 5 seconds, and the assertion below then fails instead of the test hanging.
    while (m_cache.ticks.empty() && t.elapsed() < 5000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    ASSERT_EQ(m_cache.ticks.size(), 1u); // the bad text delivered nothing, the good one arrived
    // Minute 1 identifies the second text, stamped 10:01.
    EXPECT_EQ(m_cache.ticks[0].ticks.at(0).time.minute, 1u);
    EXPECT_TRUE(m_form->EOMProc.isActive());
}

TEST_F(DataService, KeyPressHandlerCanSuppressTheKey)
{
    // The handler gets the key by reference and suppresses it by writing 0, which is then what
    // LastKey reports.
    m_form->OnKeyPress = [](std::int16_t& key) {
        if (key == 'q') key = 0;
    };
    m_form->KeyPress('q');
    EXPECT_EQ(m_form->LastKey(), 0);
    m_form->KeyPress('w');
    EXPECT_EQ(m_form->LastKey(), 'w');
}
