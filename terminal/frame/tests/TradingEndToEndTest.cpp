// Orders placed as a user places them: the real main frame with every part of the
// terminal (panes, order entry, chart windows over the real chart control), the real core
// and the broker simulator on loopback. Quick orders trade the account the panes show and
// nothing else; an account executive trades his own account; a click on the chart's
// price panel opens the order dialog at that price and sends it.
#include "SimTerminal.h"

#include "app/Profile.h"
#include "app/TerminalParts.h"
#include "charts/CChartingWnd.h"
#include "frame/Disclaimer.h"
#include "frame/Login.h"
#include "frame/MainFrame.h"
#include "orders/CCreateOrder.h"
#include "orders/CFinanceEdit.h"
#include "orders/CSearchBox.h"
#include "orders/CTradeOption.h"
#include "orders/OrderSubmission.h"
#include "panes/ContractListWnd.h"
#include "testsupport/ModalDriver.h"
#include "testsupport/Shots.h"
#include "testsupport/TempDir.h"
#include "testsupport/TestServices.h"

#include "brokersim/ClientSettings.h"
#include "brokersim/Simulator.h"
#include "core/CoreSettings.h"
#include "GlentaCtrl/GlentaListCtrl.h"
#include "platform/base/Numbers.h"
#include "platform/base/Text.h"
#include "platform/com/ClassRegistry.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

brokersim::SimulatorOptions brokerOptions()
{
    brokersim::SimulatorOptions o;
    o.streamUser = "feeduser";
    o.streamPassword = "feed-pw";
    o.extraListeners = false;
    // The built-in accounts: A1001 and A1002 of the account executive AE01, A2001 of
    // another one, and AE01's own account.
    o.seed.users = {
        brokersim::User{"CLIENT1", "client-pw", brokersim::kClient, "", {"A1001"}, false, {}},
        brokersim::User{"AE01", "ae-pw", brokersim::kAccountExecutive, "AE01", {}, false, {}},
        brokersim::User{"SUPER1", "super-pw", brokersim::kSupervisor, "", {}, false, {}},
    };
    return o;
}

// A click as the mouse makes it on the chart: moved there, pressed and released.
void click(QWidget* view, QPoint at)
{
    QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    QMouseEvent press(QEvent::MouseButtonPress, at, view->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(view, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, view->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(view, &release);
}

const QString kSelectAccount = QString::fromStdWString(order_entry::kSelectAccount);
const QString kOwnAccountOnly = QString::fromStdWString(order_entry::kOwnAccountOnly);

// The broker simulator and the whole terminal against it.
struct Terminal : SimTerminal
{
    Terminal() : SimTerminal(brokerOptions()) {}
    ~Terminal()
    {
        for (CCreateOrder* d : std::vector<CCreateOrder*>(CCreateOrder::OpenOrderDialogs()))
            d->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (frame) {
            frame->closeWithoutAsking();
            // The panes call the hub as they go; they go while it is still there.
            for (CPaneDialogEx* pane : frame->hub().allPanes())
                delete pane;
        }
        frame.reset();
    }

    // The ribbon's trade options: "One Click" (1004) or "Default (Click and Confirm)" (1002).
    void chooseTradeMode(int radio)
    {
        whenModal<CTradeOption>([radio](CTradeOption* d) {
            d->findChild<QRadioButton*>(QStringLiteral("ctl_%1").arg(radio))->click();
            d->findChild<QPushButton*>(QStringLiteral("ctl_1"))->click();
        });
        frame->onCommand(Cmd::TradeOption);
    }

    // The ribbon's "Select Account": the account search box, the code typed and Enter.
    void selectAccount(const QString& code)
    {
        whenModal<CSearchBox>([code](CSearchBox* box) {
            QTest::keyClicks(box->edit(), code);
            QTest::keyClick(box->edit(), Qt::Key_Return);
        });
        frame->onCommand(Cmd::SelectAccount);
    }

    CContractListWnd* board() { return dynamic_cast<CContractListWnd*>(frame->hub().pane(PaneKind::PriceBoard)); }

    // A click on the offer of a contract on the price board: buys at once in One Click.
    void clickOffer(const QString& contract)
    {
        CContractListWnd* pane = board();
        ASSERT_NE(pane, nullptr);
        pane->raise(); // the board's tab in front, as the user brings it
        ASSERT_TRUE(waitUntil([&] {
            return platform::parseLeadingDouble(platform::wideToUtf8(
                       frame->hub().GetTradeCore()->GetFidValue(contract.toStdWString(), 6))) > 0.0;
        }, 15000)) << "no offer for " << contract.toStdString();
        const int row = pane->model().RowOf(contract);
        ASSERT_GE(row, 0);
        CGlentaListCtrl& list = pane->list();
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.GetSubItemRect(row, 2).center());
    }

    std::size_t inputs() { return sim.requests("InputOrder").size(); }
    // Waits for the broker to take one more order than `before`; its account, or empty.
    std::string nextOrderAccount(std::size_t before)
    {
        if (!waitUntil([&] { return inputs() > before; }, 15000))
            return {};
        return sim.requests("InputOrder")[before].param("accode");
    }
    // Gives a refused order time to show that it never leaves.
    bool nothingSentAfter(std::size_t before)
    {
        QTest::qWait(400);
        return inputs() == before;
    }
};

TEST(TradingEndToEnd, SupervisorQuickOrdersTradeOnlyTheChosenAccount)
{
    Terminal t;
    ASSERT_TRUE(t.login("SUPER1", "super-pw"));
    t.chooseTradeMode(1004);
    ASSERT_EQ(t.frame->hub().GetSettings().TradeMode, 1);
    EXPECT_EQ(t.frame->hub().GetCurrentAccountText(), L"ALL");

    // "ALL": refused with the dialog's message; the core's first account is not traded.
    auto before = t.inputs();
    t.clickOffer("EUR/USD");
    EXPECT_TRUE(t.nothingSentAfter(before));
    ASSERT_FALSE(t.services.box.texts.empty());
    EXPECT_EQ(t.services.box.texts.back(), kSelectAccount);

    t.selectAccount("A1002");
    ASSERT_EQ(t.frame->hub().GetCurrentAccountText(), L"A1002");
    before = t.inputs();
    t.clickOffer("EUR/USD");
    EXPECT_EQ(t.nextOrderAccount(before), "A1002");
    const auto sent = t.sim.requests("InputOrder").back();
    EXPECT_EQ(sent.param("OrderType"), "0");
    EXPECT_EQ(sent.param("buy"), "1");
    EXPECT_EQ(sent.param("qty"), "10000");

    // "All Accounts" again: refused, whatever the core remembers.
    t.frame->onCommand(Cmd::AllAccounts);
    const auto messages = t.services.box.texts.size();
    before = t.inputs();
    t.clickOffer("EUR/USD");
    EXPECT_TRUE(t.nothingSentAfter(before));
    ASSERT_EQ(t.services.box.texts.size(), messages + 1);
    EXPECT_EQ(t.services.box.texts.back(), kSelectAccount);
}

TEST(TradingEndToEnd, AccountExecutiveTradesHisOwnAccount)
{
    Terminal t;
    ASSERT_TRUE(t.login("AE01", "ae-pw"));

    // Click and Confirm: the dialog opens on his own account, and Buy sends the order there.
    auto before = t.inputs();
    t.clickOffer("EUR/USD");
    ASSERT_TRUE(waitUntil([] { return !CCreateOrder::OpenOrderDialogs().empty(); }, 5000));
    CCreateOrder* dialog = CCreateOrder::OpenOrderDialogs().back();
    auto* account = dialog->findChild<QComboBox*>(QStringLiteral("ctl_718"));
    auto* buy = dialog->findChild<QPushButton*>(QStringLiteral("ctl_1"));
    EXPECT_EQ(account->currentText(), "AE01");
    EXPECT_TRUE(buy->isEnabled());
    vuka::test::saveShot(dialog, QStringLiteral("e2e_account_executive_order"));
    buy->click();
    EXPECT_TRUE(t.services.box.texts.empty()) << t.services.box.texts.back().toStdString();
    EXPECT_EQ(t.nextOrderAccount(before), "AE01");
    EXPECT_EQ(t.sim.requests("InputOrder").back().param("AE"), "AE01");

    // One Click follows the account the panes show, under the same rule.
    t.chooseTradeMode(1004);
    struct Step
    {
        QString choose;   // empty: "All Accounts"
        QString refusal;  // empty: sent on the chosen account
    };
    const Step steps[] = {{{}, kSelectAccount}, {"A1002", kOwnAccountOnly}, {"AE01", {}}, {{}, kSelectAccount}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.choose.isEmpty() ? std::string("ALL") : s.choose.toStdString());
        if (s.choose.isEmpty())
            t.frame->onCommand(Cmd::AllAccounts);
        else
            t.selectAccount(s.choose);
        const auto messages = t.services.box.texts.size();
        before = t.inputs();
        t.clickOffer("EUR/USD");
        if (s.refusal.isEmpty()) {
            EXPECT_EQ(t.nextOrderAccount(before), s.choose.toStdString());
            EXPECT_EQ(t.services.box.texts.size(), messages);
        } else {
            EXPECT_TRUE(t.nothingSentAfter(before));
            ASSERT_EQ(t.services.box.texts.size(), messages + 1);
            EXPECT_EQ(t.services.box.texts.back(), s.refusal);
        }
    }
}

TEST(TradingEndToEnd, ChartPricePanelOrdersAtTheClickedPrice)
{
    Terminal t;
    ASSERT_TRUE(t.login("CLIENT1", "client-pw"));
    // The ribbon's Charting button, with the docked chart on screen: a chart window.
    t.frame->onCommand(Cmd::Charting);
    ASSERT_EQ(t.frame->hub().furtherCharts().size(), 1u);
    auto* chart = dynamic_cast<CChartingWnd*>(t.frame->hub().furtherCharts().back());
    ASSERT_NE(chart, nullptr);
    ASSERT_TRUE(chart->HasControl());
    chart->OpenContract(L"EUR/USD"); // as the chart's contract menu does
    chart->History().WaitIdle();
    QWidget* view = chart->findChild<QWidget*>(QStringLiteral("ChartView"));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(t.sim.publishQuote("EUR/USD", 1.08601, 1.08621));
    ASSERT_TRUE(waitUntil([&] { return t.frame->hub().GetTradeCore()->GetFidValue(L"EUR/USD", 5) == L"1.08601"; }, 15000));

    // A click on the price panel, once the chart shows its price scale: a limit order
    // (sell, the panel's default side) at the price under the mouse.
    const QPoint at(view->width() - 20, view->height() / 3);
    ASSERT_TRUE(waitUntil([&] {
        view->grab(); // painted, as on a screen: the price scale follows the quotes painted
        click(view, at);
        return waitUntil([] { return !CCreateOrder::OpenOrderDialogs().empty(); }, 250);
    }, 10000)) << "no order dialog from the price panel";
    vuka::test::saveShot(view, QStringLiteral("e2e_chart_clicked"));
    CCreateOrder* dialog = CCreateOrder::OpenOrderDialogs().back();
    auto* rate = dialog->findChild<CFinanceEdit*>(QStringLiteral("ctl_720"));
    const QString clicked = rate->text();
    EXPECT_GT(rate->value(), 0.0);
    EXPECT_NE(clicked, QStringLiteral("1.08601")) << "the clicked price, not the bid";
    EXPECT_EQ(dialog->findChild<QComboBox*>(QStringLiteral("ctl_721"))->currentText(), "1");
    vuka::test::saveShot(dialog, QStringLiteral("e2e_order_from_chart"));

    // A later quote leaves the price as it is; Sell sends exactly it.
    ASSERT_TRUE(t.sim.publishQuote("EUR/USD", 1.08611, 1.08631));
    ASSERT_TRUE(waitUntil([&] { return t.frame->hub().GetTradeCore()->GetFidValue(L"EUR/USD", 5) == L"1.08611"; }, 15000));
    QTest::qWait(100);
    EXPECT_EQ(rate->text(), clicked);
    const double clickedValue = rate->value();
    const auto before = t.inputs();
    dialog->findChild<QPushButton*>(QStringLiteral("ctl_1"))->click(); // the dialog closes
    EXPECT_TRUE(t.services.box.texts.empty()) << t.services.box.texts.back().toStdString();
    ASSERT_EQ(t.nextOrderAccount(before), "A1001");
    const auto sent = t.sim.requests("InputOrder").back();
    EXPECT_EQ(sent.param("OrderType"), "1");
    EXPECT_EQ(sent.param("buy"), "0");
    EXPECT_EQ(sent.param("qty"), "100000");
    EXPECT_DOUBLE_EQ(platform::parseLeadingDouble(sent.param("price")), clickedValue);
}

} // namespace
