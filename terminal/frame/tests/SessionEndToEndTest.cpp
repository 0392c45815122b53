// The whole terminal as a trader runs it: the real main frame with every part (panes,
// order dialogs, chart windows over the real chart control), the hub and the core,
// against the broker simulator on loopback with its fault switches. Exit, logout and a
// change of user with windows open; the order list after stream outages and after a
// send whose reply was lost.
#include "SimTerminal.h"

#include "app/Profile.h"
#include "app/TerminalParts.h"
#include "frame/ActionWnd.h"
#include "frame/Disclaimer.h"
#include "frame/Login.h"
#include "frame/MainFrame.h"
#include "orders/CCreateOrder.h"
#include "panes/WorkingOrderWnd.h"
#include "testsupport/ModalDriver.h"
#include "testsupport/Shots.h"
#include "testsupport/TempDir.h"
#include "testsupport/TestServices.h"

#include "brokersim/ClientSettings.h"
#include "brokersim/Simulator.h"
#include "core/CoreSettings.h"
#include "GlentaCtrl/GlentaListCtrl.h"
#include "platform/base/Text.h"

#include <platform/com/ClassRegistry.h>

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>

namespace {

brokersim::SimulatorOptions brokerOptions()
{
    brokersim::SimulatorOptions o;
    o.streamUser = "feeduser";
    o.streamPassword = "feed-pw";
    o.extraListeners = false;
    // The login dialog sends user ids in capitals.
    o.seed.users = {
        brokersim::User{"CLIENT1", "client-pw", brokersim::kClient, "", {"A1001"}, false, {}},
        brokersim::User{"CLIENT2", "second-pw", brokersim::kClient, "", {"A1002"}, false, {}},
    };
    return o;
}

// The simulator and one terminal with every part against it.
struct Session : SimTerminal
{
    Session() : SimTerminal(brokerOptions()) {}

    bool login(const QString& user, const QString& password)
    {
        if (!SimTerminal::login(user, password))
            return false;
        // The order dialog opens only on a contract with a known bid and offer.
        return waitUntil([this] { return !core()->GetFidValue(L"EUR/USD", 6).empty(); }, 15000);
    }

    // An order dialog and a further chart window, as the user opens them.
    std::pair<QPointer<CCreateOrder>, QPointer<CPaneDialogEx>> openDialogAndChart()
    {
        EXPECT_EQ(frame->hub().ShowOrderDialog(L"EUR/USD", OrderType::Limit, 1, std::nullopt, 100000,
                                               OrderDialogMode::New),
                  0);
        QPointer<CCreateOrder> dialog =
            CCreateOrder::OpenOrderDialogs().empty() ? nullptr : CCreateOrder::OpenOrderDialogs().back();
        // The first Charting shows the docked chart when it is hidden; then a window opens.
        for (int i = 0; i < 2 && frame->hub().furtherCharts().empty(); ++i)
            frame->onCommand(Cmd::Charting);
        QPointer<CPaneDialogEx> chart =
            frame->hub().furtherCharts().empty() ? nullptr : frame->hub().furtherCharts().front();
        return {dialog, chart};
    }

    CWorkingOrderWnd* workingPane()
    {
        return dynamic_cast<CWorkingOrderWnd*>(frame->hub().pane(PaneKind::WorkingOrders));
    }

    bool logLineContains(const QString& text)
    {
        CGlentaListCtrl* list = frame->actionLog()->list();
        for (int row = 0; row < list->GetItemCount(); ++row)
            if (list->GetItemText(row, 0).contains(text))
                return true;
        return false;
    }
};

COrder limitOrder(const std::wstring& account, const std::wstring& price)
{
    COrder o;
    o.accode = account;
    o.contract = L"EUR/USD";
    o.order_type = OrderType::Limit;
    o.buy = 1;
    o.price = price;
    o.qty = 100000;
    return o;
}

std::vector<QWidget*> visibleWindows()
{
    std::vector<QWidget*> shown;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            shown.push_back(w);
    return shown;
}

TEST(SessionEndToEnd, ExitWithAnOrderDialogAndAChartWindowOpenClosesEverythingAndEndsTheProgram)
{
    Session t;
    ASSERT_TRUE(t.login("CLIENT1", "client-pw"));
    auto [dialog, chart] = t.openDialogAndChart();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(chart);
    EXPECT_TRUE(dialog->isVisible());
    vuka::test::saveShot(t.frame.get(), "session_before_exit");

    QSignalSpy closed(t.frame.get(), &CMainFrame::closed);
    t.frame->onCommand(Cmd::Exit); // OK to the question; the logout runs; the frame closes
    EXPECT_EQ(closed.count(), 1) << "the program is not told to end";
    EXPECT_TRUE(dialog.isNull()) << "the order dialog outlived the core";
    EXPECT_TRUE(chart.isNull()) << "the chart window outlived the core";
    EXPECT_TRUE(CCreateOrder::OpenOrderDialogs().empty());
    EXPECT_EQ(t.core(), nullptr);
    for (QWidget* w : visibleWindows())
        ADD_FAILURE() << "still on screen: " << w->metaObject()->className() << " "
                      << w->objectName().toStdString();
    // The frame and its hub go; the sanitizers see whatever touches them afterwards.
    t.frame.reset();
    QApplication::processEvents();
}

TEST(SessionEndToEnd, LogoutClosesTheDialogsAndChartWindowsAndTheNextUserStartsClean)
{
    Session t;
    ASSERT_TRUE(t.login("CLIENT1", "client-pw"));
    auto [dialog, chart] = t.openDialogAndChart();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(chart);
    t.frame->onCommand(Cmd::Logout);
    EXPECT_FALSE(t.core()->IsOnline());
    EXPECT_TRUE(dialog.isNull()) << "the dialog kept the previous user's accounts";
    EXPECT_TRUE(chart.isNull());
    EXPECT_TRUE(t.frame->hub().furtherCharts().empty());

    // Another user: the dialogs they open know only their own accounts.
    ASSERT_TRUE(t.login("CLIENT2", "second-pw"));
    auto [second, secondChart] = t.openDialogAndChart();
    ASSERT_TRUE(second);
    ASSERT_TRUE(secondChart);
    std::vector<std::wstring> accounts;
    for (const auto& [code, account] : second->m_accounts)
        accounts.push_back(code);
    EXPECT_EQ(accounts, std::vector<std::wstring>{L"A1002"});
    vuka::test::saveShot(second.data(), "session_order_dialog_after_user_switch");

    QSignalSpy closed(t.frame.get(), &CMainFrame::closed);
    t.frame->onCommand(Cmd::Exit);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_TRUE(second.isNull());
    EXPECT_TRUE(secondChart.isNull());
    t.frame.reset();
    QApplication::processEvents();
}

// The broker's orders of an account as (number, status, sub-status).
std::set<std::tuple<int, std::string, std::string>> bookOf(brokersim::Simulator& sim, const std::string& account)
{
    std::set<std::tuple<int, std::string, std::string>> book;
    for (const auto& o : sim.state().orders())
        if (o.f[brokersim::accode] == account)
            book.emplace(o.number(), o.f[brokersim::status], o.f[brokersim::sub_status]);
    return book;
}

// The client's cache of the same orders.
std::set<std::tuple<int, std::string, std::string>> cacheOf(ITradeCore& core,
                                                            const std::set<std::tuple<int, std::string, std::string>>& book)
{
    std::set<std::tuple<int, std::string, std::string>> cache;
    for (const auto& [number, status, sub] : book) {
        COrder o;
        if (core.GetOrderCache(number, o))
            cache.emplace(number, platform::wideToUtf8(o.status), platform::wideToUtf8(o.sub_status));
    }
    return cache;
}

// The orders the working pane must show: those the broker holds open or half done.
std::vector<int> workingOf(const std::set<std::tuple<int, std::string, std::string>>& book)
{
    std::vector<int> working;
    for (const auto& [number, status, sub] : book)
        if (status == "OP" || status == "OS" || (status == "DN" && sub == "OS"))
            working.push_back(number);
    return working;
}

TEST(SessionEndToEnd, TheOrderListAgreesWithTheBrokerAfterTheStreamsDropThreeTimesWhileOrdersFlow)
{
    Session t;
    ASSERT_TRUE(t.login("CLIENT1", "client-pw"));
    int sent = 0;
    const auto send = [&] {
        const std::wstring price = L"1.0" + std::to_wstring(1000 + sent);
        COrder order = limitOrder(L"A1001", price);
        t.frame->hub().InputOrder(order);
        ++sent;
        // One at a time, so that each has its number before the next.
        return waitUntil([&] { return t.sim.requests("InputOrder").size() == static_cast<std::size_t>(sent); }, 15000);
    };
    const auto newest = [&](int n) {
        std::vector<int> numbers;
        for (const auto& o : t.sim.state().orders())
            if (o.f[brokersim::accode] == "A1001" && o.f[brokersim::status] == "OP")
                numbers.push_back(o.number());
        std::sort(numbers.rbegin(), numbers.rend());
        numbers.resize(std::min<std::size_t>(numbers.size(), static_cast<std::size_t>(n)));
        return numbers;
    };
    for (int outage = 0; outage < 3; ++outage) {
        for (int i = 0; i < 5; ++i)
            ASSERT_TRUE(send());
        t.sim.dropStreamConnections();
        ASSERT_TRUE(waitUntil([&] { return t.frame->netState(2) == 1; }, 15000)) << "the order stream was not lost";
        // While the client hears nothing: new orders, cancels and an execution.
        for (int i = 0; i < 10; ++i)
            ASSERT_TRUE(send());
        const auto recent = newest(3);
        ASSERT_EQ(recent.size(), 3u);
        t.frame->hub().CancelOrder(recent[0]);
        t.frame->hub().CancelOrder(recent[1]);
        ASSERT_TRUE(t.sim.state().executeOrder(recent[2]));
        ASSERT_TRUE(waitUntil([&] { return t.sim.requests("WithdrawOrder").size() == 2u * (outage + 1); }, 15000));
        // The streams come back (what the frame's reconnect timer does).
        t.frame->fireReconnectTimer(1);
        t.frame->fireReconnectTimer(2);
        ASSERT_TRUE(waitUntil([&] { return t.frame->netState(2) == 0; }, 15000)) << "the order stream stays away";
    }
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(send());
    ASSERT_EQ(sent, 50);

    const auto book = bookOf(t.sim, "A1001");
    ASSERT_GE(book.size(), 50u);
    ASSERT_TRUE(waitUntil([&] { return cacheOf(*t.core(), book) == book; }, 30000))
        << "the client's orders differ from the broker's";
    // The working pane shows each working order once, and nothing else.
    ASSERT_TRUE(waitUntil([&] {
        QApplication::processEvents();
        return t.workingPane()->orders().Keys() == workingOf(book);
    }, 15000));
    vuka::test::saveShot(t.frame.get(), "session_after_three_outages");
}

TEST(SessionEndToEnd, ASendWhoseReplyIsLostSaysSoAndTheOrderListShowsItWentIn)
{
    Session t;
    ASSERT_TRUE(t.login("CLIENT1", "client-pw"));
    // No push will tell: the order stream is away; and the reply to the send is lost
    // after the broker took the order.
    t.sim.dropStreamConnections();
    ASSERT_TRUE(waitUntil([&] { return t.frame->netState(2) == 1; }, 15000));
    brokersim::Fault lost;
    lost.kind = brokersim::FaultKind::CloseAfterRead;
    lost.runMethod = true;
    lost.times = 1;
    t.sim.setFault("InputOrder", lost);
    t.sim.clearRequests();
    const auto before = bookOf(t.sim, "A1001");
    COrder order = limitOrder(L"A1001", L"1.01234");
    t.frame->hub().InputOrder(order);
    ASSERT_TRUE(waitUntil([&] { return t.logLineContains("Input Outcome Unknown"); }, 15000))
        << "the user is not told the outcome is unknown";
    EXPECT_FALSE(t.logLineContains("Input Failed"));
    for (QWidget* w : visibleWindows())
        if (QString(w->metaObject()->className()) == "COrderMessage")
            vuka::test::saveShot(w, "session_send_outcome_unknown_message");
    const auto after = bookOf(t.sim, "A1001");
    ASSERT_EQ(after.size(), before.size() + 1);
    int taken = 0;
    for (const auto& entry : after)
        if (!before.count(entry))
            taken = std::get<0>(entry);
    // The order list shows the order the broker took, without the order stream.
    ASSERT_TRUE(waitUntil([&] {
        QApplication::processEvents();
        const auto keys = t.workingPane()->orders().Keys();
        return std::find(keys.begin(), keys.end(), taken) != keys.end();
    }, 15000)) << "the order the broker took is not shown";
    vuka::test::saveShot(t.frame.get(), "session_send_outcome_unknown");
    // Nothing is sent again by itself.
    QTest::qWait(1500);
    EXPECT_EQ(t.sim.requests("InputOrder").size(), 1u);
    EXPECT_EQ(bookOf(t.sim, "A1001").size(), before.size() + 1);
}

} // namespace
