/*
 * Drives the main frame through the data service with a recording view and cache in place of the
 * real ones. Settings come from a Chart.ini that has to be written before the form starts, and the
 * system language and clock are replaced by fixed functions. Requests going out to the host are
 * collected in one list, in the order they were raised. Quotes are queued and processed by direct
 * calls, so most checks need no event loop.
 */
#include "RecordingCache.h"
#include "StubView.h"

#include "frame/TMainFrame.h"
#include "service/PDataService.h"
#include "service/TFXPanel.h"

#include <PModulePath.h>
#include <wkl/common/PSingletonHolder.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {
// One shape for the order, alert, open and history callbacks. The texts keep the callback's
// argument order; number holds the order mode or history type, and 0 where the callback has
// neither.
struct Request {
    std::string kind;
    std::vector<std::string> texts;
    int number = 0;
};

// Owns the form and what it works with. The form is declared after the view scope and the cache,
// so it would also be destroyed before them.
class Frame : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("zendra-frame-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        wkl::PSingletonHolder<PModulePath>::Instance()->SetFolder(m_dir.string());
        // These accessors return references to process-wide functions, so the old ones are kept
        // and put back for later tests.
        m_savedLanguage = TMainFrame::SystemLanguageId();
        m_savedClock = TMainFrame::Clock();
        // A fixed time makes the date ranges of history requests exact: 2011-02-16 14:05:33.
        TMainFrame::Clock() = [] { return QDateTime(QDate(2011, 2, 16), QTime(14, 5, 33)); };
    }
    void TearDown() override
    {
        // The form must go first, while the replaced functions and the folder are still there.
        m_form.reset();
        TMainFrame::SystemLanguageId() = m_savedLanguage;
        TMainFrame::Clock() = m_savedClock;
        fs::remove_all(m_dir);
    }
    // Replaces the whole file. Call it before start(), as the tests here do, so the settings are
    // there when the form starts.
    void writeIni(const std::string& text) { std::ofstream(m_dir / "Chart.ini") << text; }
    void start(int languageId = 2052)
    {
        // Captured by value because the function is called after this parameter is gone.
        TMainFrame::SystemLanguageId() = [languageId] { return languageId; };
        m_form = std::make_unique<TFXPanel>();
        // The cache is set before Start so that the service already has it when it begins to work.
        m_form->DataService().SetCache(&m_cache);
        // A failed assertion here leaves start() only, not the calling test, and the callbacks
        // below would then not be set.
        ASSERT_TRUE(m_form->DataService().Start());
        m_form->OnInputOrder = [this](const std::string& s, const std::string& p, const std::string& side, int mode) {
            m_requests.push_back({"order", {s, p, side}, mode});
        };
        m_form->OnAlertOrder = [this](const std::string& s, const std::string& p) {
            m_requests.push_back({"alert", {s, p}, 0});
        };
        m_form->OnOpenContract = [this](const std::string& s) { m_requests.push_back({"open", {s}, 0}); };
        m_form->OnDownloadData = [this](const std::string& s, const std::string& f, const std::string& t, int type) {
            m_requests.push_back({"history", {s, f, t}, type});
        };
    }
    // Valid only after start(); the same holds for view(), whose pointer is null until the factory
    // has run.
    TMainFrame& frame() { return *m_form->DataService().Frame(); }
    PDataService& service() { return m_form->DataService(); }
    StubView& view() { return *m_views.last; }
    void quote(const char* bid)
    {
        // Uses the bid as the offer too. Processing the queue at once makes the quote count before
        // the next line of the test.
        service().PutQuote(frame().HostSymbol(), bid, bid, "2011-02-16 10:00:00");
        service().ProcessQuote();
    }

    fs::path m_dir;
    StubViewScope m_views;
    RecordingCache m_cache;
    std::unique_ptr<TFXPanel> m_form;
    std::vector<Request> m_requests;
    std::function<int()> m_savedLanguage;
    std::function<QDateTime()> m_savedClock;
};
} // namespace

// Buying subtracts its spread from the last bid, 1405.5 - 10 = 1395.5, and selling adds its own,
// 1405.5 + 20 = 1425.5. The texts are symbol, price and side.
TEST_F(Frame, OrderHotKeysUseTheLastBidAndTheSpreads)
{
    writeIni("[OrderConfig]\nHotKeyBuy=66\nHotKeySell=8275\nBuySpread=10\nSellSpread=20\n");
    start();
    service().OpenSymbol("XAU/USD", 1);
    quote("1405.5");
    frame().HandleOrderHotKey(66);
    frame().HandleOrderHotKey(8275);
    frame().HandleOrderHotKey(67); // not an order key
    ASSERT_EQ(m_requests.size(), 2u);
    EXPECT_EQ(m_requests[0].texts, (std::vector<std::string>{"XAU/USD", "1395.5", "B"}));
    EXPECT_EQ(m_requests[1].texts, (std::vector<std::string>{"XAU/USD", "1425.5", "A"}));
    EXPECT_EQ(m_requests[0].number, 0);
    // A negative price raises nothing.
    m_requests.clear();
    // The buy price would be 1.32456 - 10 = -8.67544, so the key is dropped without a request.
    service().OpenSymbol("EUR/USD", 1);
    quote("1.32456");
    frame().HandleOrderHotKey(66);
    EXPECT_TRUE(m_requests.empty());
}

TEST_F(Frame, PricesBeforeTheFirstQuoteUseFiveDecimals)
{
    writeIni("[OrderConfig]\nHotKeyBuy=66\nBuySpread=0\n");
    start();
    // The quote 1405.5 sets both the last bid and a single decimal; opening another contract
    // resets only the decimals. With a spread of 0 the price is the old bid written with five
    // places.
    service().OpenSymbol("XAU/USD", 1);
    quote("1405.5");
    service().OpenSymbol("EUR/USD", 1); // decimals unknown again; the last bid stays
    frame().HandleOrderHotKey(66);
    ASSERT_EQ(m_requests.size(), 1u);
    EXPECT_EQ(m_requests[0].texts[1], "1405.50000");
}

TEST_F(Frame, OtherPeriodsRaiseNoOrdersButAlerts)
{
    writeIni("[OrderConfig]\nHotKeyBuy=66\nBuySpread=1\n");
    start();
    // With period 5 the three order calls below raise nothing, whether the price comes as text,
    // from a hot key or as a number. Only the alert gets through.
    service().OpenSymbol("XAU/USD", 5);
    quote("1405.5");
    frame().RaiseInputOrder("1400.0", "B", 0);
    frame().HandleOrderHotKey(66);
    frame().RaiseInputOrderAtPrice(1400.0f, "A", 1);
    frame().RaiseAlertOrder("1400.0");
    ASSERT_EQ(m_requests.size(), 1u);
    EXPECT_EQ(m_requests[0].kind, "alert");
    // Reopening the same contract with period 1 allows orders again and keeps the one decimal
    // learnt from 1405.5.
    service().OpenSymbol("XAU/USD", 1);
    frame().RaiseInputOrderAtPrice(1400.26f, "A", 1);
    ASSERT_EQ(m_requests.size(), 2u);
    EXPECT_EQ(m_requests[1].texts[1], "1400.3"); // rounded to the contract's one decimal
    EXPECT_EQ(m_requests[1].number, 1);
}

TEST_F(Frame, ContractMenuHistoryAndNoContract)
{
    start();
    // Nothing without a contract.
    frame().RaiseInputOrder("1.3", "B", 0);
    frame().RaiseAlertOrder("1.3");
    frame().RequestHistory(1, 10);
    EXPECT_TRUE(m_requests.empty());
    service().OpenSymbol("EUR/USD", 1);
    // The & in the menu text is removed before the request, which carries "EUR/USD".
    frame().RaiseOpenContract("EUR/&USD");
    struct Row { int type, count; const char* from; };
    // Type 1 counts years of 365 days: ten are 3650 days, and with the leap days of 2004 and 2008
    // in between that ends on 2001-02-18, not 02-16. Type 0 counts days, so 5 gives 02-11. The
    // start is set to midnight.
    const Row rows[] = {{1, 10, "2001-02-18 00:00"}, {1, 1, "2010-02-16 00:00"}, {0, 1, "2011-02-15 00:00"},
                        {0, 5, "2011-02-11 00:00"}};
    for (const Row& r : rows) frame().RequestHistory(r.type, r.count);
    ASSERT_EQ(m_requests.size(), 5u);
    EXPECT_EQ(m_requests[0].texts, (std::vector<std::string>{"EUR/USD"}));
    // Entry 0 is the open request, so row i is found at i + 1. The end time is the fixed clock
    // without its seconds.
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(m_requests[i + 1].texts[1], rows[i].from);
        EXPECT_EQ(m_requests[i + 1].texts[2], "2011-02-16 14:05");
        EXPECT_EQ(m_requests[i + 1].number, rows[i].type);
    }
}

TEST_F(Frame, ContractListAndMenu)
{
    start();
    // Returns 1 for a new entry and 0 when it is already listed; the repeat adds neither a
    // contract nor a menu item.
    EXPECT_EQ(frame().OpenContract("EURUSD", "Tarvell", "EURUSD", "EUR/USD", ""), 1);
    EXPECT_EQ(frame().OpenContract("EURUSD", "Tarvell", "EURUSD", "EUR/USD", ""), 0);
    EXPECT_EQ(frame().Contracts().size(), 1u);
    EXPECT_EQ(view().menu, (std::vector<std::string>{"EUR/USD"}));
    EXPECT_EQ(frame().Contracts()[0].Name, "EUR/USD");
    service().AddSymbol("XAU/USD");
    service().AddSymbol("XAG/USD");
    service().OpenSymbol("EUR/USD", 1);
    service().RemoveSymbol("EUR/USD", false); // the current one stays
    EXPECT_EQ(view().menu.size(), 3u);
    service().RemoveSymbol("XAU/USD", false);
    EXPECT_EQ(view().menu, (std::vector<std::string>{"EUR/USD", "XAG/USD"}));
    // "all" empties the menu except for the current contract.
    service().RemoveSymbol("all", true);
    EXPECT_EQ(view().menu, (std::vector<std::string>{"EUR/USD"}));
    EXPECT_EQ(frame().Contracts().size(), 3u); // the list keeps every entry
    // A 40-character code is cut to 31; its quotes then no longer match.
    const std::string longSymbol(40, 'Z');
    // Opening also lists the shortened code, which makes it the fourth contract.
    service().OpenSymbol(longSymbol, 1);
    EXPECT_EQ(frame().CurrentCode(), std::string(31, 'Z'));
    service().PutQuote(longSymbol, "1.5", "1.6", "2011-02-16 10:00:00");
    // The full 40-character name is turned away before it is queued, so there is nothing left to
    // process.
    EXPECT_EQ(service().QueuedQuotes(), 0u);
    // The same code and source in another market is listed separately; selecting by the
    // code picks the first.
    EXPECT_EQ(frame().OpenContract("EURUSD", "Tarvell", "OTHER", "EUR/USD", ""), 1);
    EXPECT_EQ(frame().Contracts().size(), 5u);
    frame().SelectContract("EURUSD", "EUR/USD");
    EXPECT_EQ(view().selected, 0);
}

TEST_F(Frame, LanguageAndCursorSettings)
{
    writeIni("[TypeID]\nLanguageType=134\nCursorType=7\n");
    // With system language 1033 the stored type 134 becomes 0, and the stored cursor type 7
    // becomes 0 as well.
    start(1033);
    EXPECT_EQ(frame().LanguageType(), 0);
    EXPECT_TRUE(frame().SimplifiedChineseHidden());
    EXPECT_EQ(view().cursor, 0);
    // Drops what was applied at start-up, so only the SetLanguage calls below are counted.
    view().languages.clear();
    // On this system neither 1 nor 7 reaches the view, while 135 and 0 do.
    frame().SetLanguage(1);
    frame().SetLanguage(7);
    EXPECT_TRUE(view().languages.empty());
    frame().SetLanguage(135);
    EXPECT_EQ(frame().LanguageType(), 135);
    frame().SetLanguage(0);
    EXPECT_EQ(view().languages, (std::vector<int>{135, 0}));
}

TEST_F(Frame, LanguageOnAChineseSystem)
{
    writeIni("[TypeID]\nLanguageType=134\n");
    // The same stored value that becomes 0 under 1033 is kept under 2052.
    start(2052);
    EXPECT_EQ(frame().LanguageType(), 134);
    frame().SetLanguage(1);
    EXPECT_EQ(view().languages.back(), 134);
}

TEST_F(Frame, AutoZoomStepsInUntilTheBarsNoLongerFitThenOneBack)
{
    start();
    frame().StartAutoZoom();
    // More steps than the search needs, which shows that it settles: the zoom runs 1, 2, 3, 4 and
    // then returns to 3, the stub's fit limit.
    for (int i = 0; i < 10; ++i) frame().AutoZoomStep();
    EXPECT_EQ(view().zoom, 3); // in to 4, which does not fit, one back, then stays
    EXPECT_EQ(frame().ZoomState(), 1);
    EXPECT_TRUE(frame().ZoomTime.isActive());
    // The frame reads this flag from the view, so clearing it there is enough to end the zooming
    // at the next step.
    view().autoAdjust = false;
    frame().AutoZoomStep();
    EXPECT_EQ(frame().ZoomState(), 0);
}
