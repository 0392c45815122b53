// The terminal's hub, the real panes and the real core against the broker simulator
// (web service and streaming server on loopback), offscreen. A supervisor logs in; the
// board and the tiles follow the quotes; a limit order from the board works and is
// cancelled into the history; an order of an account with approval on waits in Pending
// and is approved into Working; a fill reaches Done, Open Position and Summary; the
// breakdown lists the done orders of one contract. With VUKA_SHOTS set, every pane is
// grabbed into that folder as a PNG.
#include "support/PaneHarness.h"

#include "../ContractListWnd.h"
#include "../OpenPositionWnd.h"
#include "../OrderMessageWnd.h"
#include "../PendingOrderDialog.h"
#include "../PendingOrderWnd.h"
#include "../SummaryWnd.h"
#include "../TradeHistoryWnd.h"
#include "../WorkingOrderWnd.h"
#include "../PaneText.h"

#include "hub/IMainFrame.h"
#include "core/CoreSettings.h"

#include "brokersim/ClientSettings.h"
#include "brokersim/Simulator.h"

#include <GlentaCtrl/GlentaListCtrl.h>
#include <GlentaCtrl/GlentaTreeListCtrl.h>
#include <GlentaCtrl/SymbolViewCtrl.h>

#include <QDir>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QSignalSpy>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include "testsupport/Shots.h"

using namespace pane_test;

namespace {

// Pumps the event loop until the condition holds or the time is up.
bool waitUntil(const std::function<bool()>& condition, int ms = 15000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The parts of the main frame the hub uses: the window the panes dock into and the
// order message popup.
class TestFrame : public IMainFrame
{
public:
    explicit TestFrame(CTaskManager*& hub) : m_hub(hub) { m_window.resize(1400, 900); }
    QMainWindow* mainWindow() override { return &m_window; }
    void OnNetStatus(int, int) override {}
    void PostOrderMessage(const COrder& order, int kind) override
    {
        QMetaObject::invokeMethod(
            &m_window,
            [this, copy = order, kind] {
                if (IOrderPopup* popup = m_hub->orderPopup())
                    popup->AddOrder(copy, kind);
            },
            Qt::QueuedConnection);
    }
    void RelabelRibbon(int) override {}
    void SetCredentials(const std::wstring& userId) override { m_user = userId; }
    std::wstring UserId() const override { return m_user; }
    void SetStatusAccount(const std::wstring&, const std::wstring&) override {}
    bool AllAccounts() const override { return true; }
    void SetAllAccounts(bool) override {}
    bool PanesTakenOut() const override { return false; }
    bool AddLogLine(const std::wstring& text, const std::wstring&) override
    {
        log.push_back(text);
        return true;
    }
    void SwitchLogLanguage(int) override {}
    void ShowMinimizedState(bool) override {}
    QByteArray SaveDockLayout() override { return m_window.saveState(); }
    bool RestoreDockLayout(const QByteArray& state) override { return m_window.restoreState(state); }

    std::vector<std::wstring> log;

private:
    CTaskManager*& m_hub;
    QMainWindow m_window;
    std::wstring m_user;
};

struct Terminal
{
    Terminal()
        : profile(std::filesystem::path(dir.path().toStdString()) / "profile.ini"), frame(hubPtr)
    {
        brokersim::SimulatorOptions o;
        o.streamUser = "feeduser";
        o.streamPassword = "feed-pw";
        sim = std::make_unique<brokersim::Simulator>(o);
        sim->start();
        CoreSettings s = brokersim::coreSettingsFor(*sim, "feeduser", "feed-pw");
        core = CreateTradeCore(s);

        TerminalParts parts;
        RegisterPanes(parts);
        parts.orderDialogs = [this](ITraderManager&, QMainWindow*) {
            return std::make_unique<FakeOrderDialogs>(&requests);
        };
        hub = std::make_unique<CTaskManager>(profile, std::move(parts));
        hubPtr = hub.get();
        hub->setFrame(&frame);
        hub->setCore(core);
        core->Initialize(hub.get());
        hub->CreatePanes();
        frame.mainWindow()->show();
    }
    ~Terminal()
    {
        // The panes leave the core before it goes: listeners out, workers joined.
        for (CPaneDialogEx* p : hub->allPanes())
            delete p;
        hub->destroyOrderPopup();
        core->Release();
        hub.reset();
    }

    bool login(const std::wstring& user, const std::wstring& password)
    {
        int result = -1;
        std::thread worker([&] { result = hub->Login(user, password, nullptr); });
        waitUntil([&] { return result != -1; }, 30000);
        worker.join();
        if (result != 1)
            return false;
        // What the login dialog does with a successful result.
        std::map<std::wstring, CContract> contracts;
        if (core->GetContractCache(contracts))
            for (const auto& [code, contract] : contracts)
                hub->InsertContract(code);
        hub->setCurrentAccountCode(L"ALL");
        return true;
    }

    template <typename T> T* pane(PaneKind kind) { return dynamic_cast<T*>(hub->pane(kind)); }

    // Saves a picture of a pane or window when VUKA_SHOTS is set.
    static void grab(QWidget* widget, const QString& name)
    {
        if (qEnvironmentVariableIsEmpty("VUKA_SHOTS") || !widget)
            return;
        if (auto* pane = qobject_cast<QDockWidget*>(widget)) {
            // A tabbed pane is hidden behind its neighbours: float it on its own.
            pane->setFloating(true);
            pane->resize(1100, 260);
            pane->show();
            for (int i = 0; i < 5; ++i)
                QApplication::processEvents();
        }
        vuka::test::saveShot(widget, name);
    }

    QTemporaryDir dir;
    Profile profile;
    CTaskManager* hubPtr = nullptr;
    TestFrame frame;
    std::unique_ptr<brokersim::Simulator> sim;
    ITradeCore* core = nullptr;
    std::vector<OrderRequest> requests;
    std::unique_ptr<CTaskManager> hub;
};

COrder orderFrom(const OrderRequest& request, const std::wstring& account, const std::wstring& price, int qty)
{
    COrder o;
    o.accode = account;
    o.contract = request.contract;
    o.order_type = request.kind;
    o.buy = request.side;
    o.price = price;
    o.qty = qty;
    o.order_pips = -1.0;
    o.stop_pips = -1.0;
    o.trailing_market_move = -1.0;
    o.trailing_order_move = -1.0;
    return o;
}

// The key that is in the tree now and was not before; 0 when none.
int newKey(const panes::OrderTree& tree, const std::vector<int>& before)
{
    for (int key : tree.Keys())
        if (std::find(before.begin(), before.end(), key) == before.end())
            return key;
    return 0;
}

} // namespace

TEST(PaneEndToEnd, TheMainRoadAgainstTheSimulator)
{
    Terminal t;
    ASSERT_NE(t.core, nullptr);
    ASSERT_TRUE(t.login(L"super1", L"super123"));
    auto* board = t.pane<CContractListWnd>(PaneKind::PriceBoard);
    auto* tiles = t.pane<CContractViewWnd>(PaneKind::QuoteTiles);
    auto* working = t.pane<CWorkingOrderWnd>(PaneKind::WorkingOrders);
    auto* pending = t.pane<CPendingOrderWnd>(PaneKind::PendingOrders);
    auto* history = t.pane<CTradeHistoryWnd>(PaneKind::TradeHistory);
    auto* positions = t.pane<COpenPositionWnd>(PaneKind::OpenPositions);
    auto* summary = t.pane<CSummaryWnd>(PaneKind::Summary);
    ASSERT_TRUE(board && tiles && working && pending && history && positions && summary);

    // The board and the tiles follow the quotes.
    const int eur = board->model().RowOf("EUR/USD");
    ASSERT_GE(eur, 0);
    ASSERT_TRUE(t.sim->publishQuote("EUR/USD", 1.10010, 1.10030));
    ASSERT_TRUE(waitUntil([&] { return board->list().GetItemText(eur, 1) == "1.10010"; }));
    ASSERT_TRUE(waitUntil([&] { return board->list().GetItemText(eur, 3) == "2.0"; }));
    ASSERT_TRUE(t.sim->publishQuote("EUR/USD", 1.10000, 1.10020));
    ASSERT_TRUE(waitUntil([&] { return board->list().GetItemText(eur, 1) == "1.10000"; }));
    EXPECT_EQ(board->list().GetGlentaItem(eur, 1)->state, 1) << "a lower bid flashes as a fall";
    ASSERT_TRUE(waitUntil([&] {
        const auto q = tiles->board().quote("EUR/USD");
        return q && q->bid == "1.10000";
    }));

    // A limit order from the board (a click on the spread: a limit order to buy) works.
    board->OnCellClick(eur, 3, false);
    ASSERT_EQ(t.requests.size(), 1u);
    EXPECT_EQ(t.requests[0].kind, 1);
    CGlentaTreeListCtrl& wtree = working->tree();
    const std::vector<int> before = working->orders().Keys();
    COrder limit = orderFrom(t.requests[0], L"A1001", L"1.05000", 100000);
    t.hub->InputOrder(limit);
    int limitNo = 0;
    ASSERT_TRUE(waitUntil([&] { return (limitNo = newKey(working->orders(), before)) != 0; }));
    const HTREEITEM limitRow = working->orders().ItemOf(limitNo);
    EXPECT_EQ(wtree.GetItemText(limitRow, 7), "1.05000");
    EXPECT_EQ(wtree.GetItemText(limitRow, 1), "A1001");

    // A supervisor's order for an account with approval on waits in Pending.
    const std::vector<int> pendingBefore = pending->orders().Keys();
    COrder waiting = orderFrom(t.requests[0], L"A1002", L"1.04000", 200000);
    t.hub->InputOrder(waiting);
    int waitingNo = 0;
    ASSERT_TRUE(waitUntil([&] { return (waitingNo = newKey(pending->orders(), pendingBefore)) != 0; }));
    QApplication::processEvents();
    Terminal::grab(t.frame.mainWindow(), "terminal");
    Terminal::grab(working, "working");
    Terminal::grab(pending, "pending");

    // Cancel the first order from the working pane's menu: it moves to WithDraw.
    CWorkingOrderWnd::setCancelConfirmation([](QWidget*, int) { return true; });
    wtree.GetTreeCtrl().SelectItem(limitRow);
    ASSERT_TRUE(working->OpenContextMenu(
        wtree.GetTreeCtrl().mapTo(&wtree, wtree.GetTreeCtrl().GetItemRect(limitRow).center()), false));
    EXPECT_EQ(working->contextOrder(), limitNo);
    working->OnCancelOrder();
    CWorkingOrderWnd::setCancelConfirmation({});
    CGlentaListCtrl& withdrawn = history->list(panes::HistoryTab::Withdrawn);
    ASSERT_TRUE(waitUntil([&] {
        return withdrawn.GetItemCount() > 0 && withdrawn.GetItemText(0, 0) == QString::number(limitNo);
    }));
    EXPECT_FALSE(working->orders().Contains(limitNo));

    // The supervisor approves the waiting order: it reaches Working.
    CGlentaTreeListCtrl& ptree = pending->tree();
    const HTREEITEM waitingRow = pending->orders().ItemOf(waitingNo);
    ptree.GetTreeCtrl().SelectItem(waitingRow);
    QApplication::processEvents();
    std::unique_ptr<CPendingOrder> approval(pending->OpenApproval(
        ptree.GetTreeCtrl().mapTo(&ptree, ptree.GetTreeCtrl().GetItemRect(waitingRow).center()), false));
    ASSERT_NE(approval, nullptr);
    EXPECT_EQ(approval->order().accode, L"A1002");
    QSignalSpy finished(approval.get(), &CPendingOrder::callFinished);
    ASSERT_TRUE(finished.wait(10000)); // the account's positions
    QApplication::processEvents();
    Terminal::grab(approval.get(), "approval");
    approval->OnApprove();
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_FALSE(approval->isVisible());
    ASSERT_TRUE(waitUntil([&] { return !pending->orders().Contains(waitingNo); }));
    ASSERT_TRUE(waitUntil([&] { return working->orders().Contains(waitingNo); }));
    const int approvedNo = waitingNo;

    // The broker fills it: Done, Open Position and Summary.
    ASSERT_TRUE(t.sim->state().executeOrder(approvedNo, 1.04000));
    CGlentaListCtrl& done = history->list(panes::HistoryTab::Done);
    ASSERT_TRUE(waitUntil([&] { return done.GetItemCount() > 0 && done.GetItemText(0, 0) == QString::number(approvedNo); }));
    EXPECT_TRUE(waitUntil([&] { return !working->orders().Contains(approvedNo); }));
    // The supervisor selects the account (as the frame's account command does).
    t.hub->SetCurrentAccount(L"A1002");
    t.hub->FilterPanesByAccount(L"A1002");
    ASSERT_TRUE(waitUntil([&] { return positions->model().RowOf("EUR/USD") >= 0; }, 20000));
    const int posRow = positions->model().RowOf("EUR/USD");
    // Long 200,000 bought at 1.04 and valued at the bid 1.10000: 12,000.
    ASSERT_TRUE(waitUntil([&] { return positions->list().GetItemText(posRow, 6) == "12,000"; }, 20000))
        << positions->list().GetItemText(posRow, 6).toStdString();
    EXPECT_EQ(positions->list().GetItemText(posRow, 3), "200,000");
    EXPECT_EQ(positions->list().GetItemText(posRow, 4), "1.04");
    // The summary of USD holds the profit of every USD contract of the account.
    double usd = 0.0;
    for (const wchar_t* c : {L"EUR/USD", L"XAG/USD", L"XAU/USD", L"GBP/USD"}) {
        CPosition p;
        if (t.core->GetPosition(c, p))
            usd += p.profit_loss;
    }
    const QString usdText = panes::FormatNumber(usd, 2);
    ASSERT_TRUE(waitUntil([&] {
        for (int r = 0; r < summary->list().GetItemCount(); ++r)
            if (summary->list().GetItemText(r, 0) == "USD" && summary->list().GetItemText(r, 4) == usdText)
                return true;
        return false;
    }, 20000)) << usdText.toStdString();
    EXPECT_TRUE(waitUntil([&] {
        for (int r = 0; r < summary->list().GetItemCount(); ++r)
            if (summary->list().GetItemText(r, 0) == "BASE_HKD")
                return true;
        return false;
    }, 20000));

    // The breakdown of the contract lists its done orders.
    QSignalSpy shown(positions, &COpenPositionWnd::breakdownShown);
    positions->OpenBreakdown(posRow);
    ASSERT_TRUE(shown.wait(10000));
    ASSERT_GE(positions->breakdownWindow()->list().GetItemCount(), 1);
    for (int r = 0; r < positions->breakdownWindow()->list().GetItemCount(); ++r)
        EXPECT_EQ(positions->breakdownWindow()->list().GetItemText(r, 0), "EUR/USD");
    EXPECT_EQ(positions->breakdownWindow()->windowTitle(), "Done Order: A1002(EUR/USD)");

    QApplication::processEvents();
    Terminal::grab(board, "board");
    Terminal::grab(tiles, "tiles");
    Terminal::grab(history, "history");
    history->tabs().setCurrentIndex(1);
    Terminal::grab(history, "history-withdraw");
    Terminal::grab(positions, "positions");
    Terminal::grab(positions->breakdownWindow(), "breakdown");
    Terminal::grab(summary, "summary");
    if (auto* popup = dynamic_cast<COrderMessage*>(t.hub->orderPopup()))
        Terminal::grab(popup, "message");
}
