// The panes as widgets, offscreen, on the real hub with a fake core.
#include "support/PaneHarness.h"

#include "../ContractListWnd.h"
#include "../OpenPositionWnd.h"
#include "../OrderMessageWnd.h"
#include "../PendingOrderDialog.h"
#include "../PendingOrderWnd.h"
#include "../SummaryWnd.h"
#include "../TradeHistoryWnd.h"
#include "../WorkingOrderWnd.h"
#include "OrderFixtures.h"

#include "app/StringTable.h"
#include "frame/CommandButton.h"
#include "hub/UiServices.h"

#include <GlentaCtrl/GlentaListCtrl.h>
#include <GlentaCtrl/GlentaTreeListCtrl.h>
#include <GlentaCtrl/SymbolViewCtrl.h>

#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace pane_test;

namespace {
QString rowText(CGlentaTreeListCtrl& tree, HTREEITEM item, int column)
{
    return tree.GetItemText(item, column);
}
} // namespace

// The control starts with the columns the first group needs and widens when a group with more
// columns arrives: 13 for type 0, then 17 once an order of type 3 is added.
TEST(WorkingOrderPane, GroupsWidenTheControlAndRowsFollowOrders)
{
    PaneHarness h;
    auto* pane = h.pane<CWorkingOrderWnd>(PaneKind::WorkingOrders);
    ASSERT_NE(pane, nullptr);
    CGlentaTreeListCtrl& tree = pane->tree();
    pane->InsertOrder(MakeOrder(L"1", 0, 1));
    const HTREEITEM market = pane->orders().GroupItem(0);
    // Item 0 means that the group does not exist, so a group is present only after an order of its
    // type was inserted.
    ASSERT_NE(market, 0u);
    EXPECT_EQ(tree.GetColumnCount(), 13);
    EXPECT_EQ(rowText(tree, market, 0), "Market Order");
    // The group row carries the column captions for its own orders, and index 12 is the last of
    // the 13 columns.
    EXPECT_EQ(rowText(tree, market, 12), "Order Time");
    pane->InsertOrder(MakeOrder(L"2", 3, 0));
    EXPECT_EQ(tree.GetColumnCount(), 17);
    EXPECT_EQ(tree.GetTreeCtrl().GetChildren(glenta::TVI_ROOT).size(), 2u);
    const HTREEITEM row = tree.GetTreeCtrl().GetChildItem(market);
    EXPECT_EQ(rowText(tree, row, 4), "BUY");
    EXPECT_EQ(tree.GetFunsionItemState(row, 4), std::optional<int>(8));
    EXPECT_TRUE(pane->RemoveOrder(MakeOrder(L"1", 0, 1)));
    // Removing the last order of a type takes its group row away too, and a second removal of the
    // same order reports false without touching the tree.
    EXPECT_EQ(pane->orders().GroupItem(0), 0u);
    EXPECT_FALSE(pane->RemoveOrder(MakeOrder(L"1", 0, 1)));
    pane->ClearOrders();
    EXPECT_TRUE(tree.GetTreeCtrl().GetChildren(glenta::TVI_ROOT).empty());
}

// Opening the menu stores the number of the order under the pointer, and the cancel command later
// looks that number up again. A row that vanished in between must never lead to a cancellation of
// its neighbour.
TEST(WorkingOrderPane, CancelActsOnTheCapturedOrderOnlyWhileItExists)
{
    PaneHarness h;
    auto* pane = h.pane<CWorkingOrderWnd>(PaneKind::WorkingOrders);
    // The pane needs a real size and must be visible, because the test finds its rows by their
    // on-screen rectangles.
    pane->resize(800, 300);
    pane->show();
    int asked = 0;
    // The confirmation is set for the class and not for one pane, and this one holds a reference
    // to a local counter. It is therefore replaced by an empty function at the end of the test.
    CWorkingOrderWnd::setCancelConfirmation([&](QWidget*, int) {
        ++asked;
        return true;
    });
    pane->InsertOrder(MakeOrder(L"5", 1, 1));
    pane->InsertOrder(MakeOrder(L"6", 1, 0));
    PaneHarness::pump();
    CGlentaTreeListCtrl& tree = pane->tree();
    const HTREEITEM group = pane->orders().GroupItem(1);
    const QRect groupRect = tree.GetTreeCtrl().GetItemRect(group);
    // Item rectangles are relative to the inner tree widget while the menu takes points of the
    // outer control, hence the mapping.
    const QPoint groupPoint = tree.GetTreeCtrl().mapTo(&tree, groupRect.center());
    EXPECT_FALSE(pane->OpenContextMenu(groupPoint, false)) << "no menu on a group row";
    const HTREEITEM first = tree.GetTreeCtrl().GetChildItem(group);
    const QPoint rowPoint = tree.GetTreeCtrl().mapTo(&tree, tree.GetTreeCtrl().GetItemRect(first).center());
    ASSERT_TRUE(pane->OpenContextMenu(rowPoint, false));
    EXPECT_EQ(pane->contextOrder(), 5);
    // The order is done while the menu is open: the command does nothing.
    pane->RemoveOrder(MakeOrder(L"5", 1, 1));
    pane->OnCancelOrder();
    // The order's existence is checked before the question is put, so the user is not even asked
    // about order 5.
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(h.core.cancelled.empty());
    // The other order still exists: it is cancelled after the confirmation.
    const HTREEITEM second = tree.GetTreeCtrl().GetChildItem(pane->orders().GroupItem(1));
    // Order 6 has moved up to be the first child of its group, so its row and rectangle are
    // fetched anew instead of reusing the earlier point.
    ASSERT_TRUE(pane->OpenContextMenu(tree.GetTreeCtrl().mapTo(&tree, tree.GetTreeCtrl().GetItemRect(second).center()),
                                      false));
    pane->OnCancelOrder();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(h.core.cancelled, std::vector<int>{6});
    CWorkingOrderWnd::setCancelConfirmation({});
}

// The listener only takes the quote in; the cell is worked out when the posted work runs on the
// user-interface thread. That is why the text is read after the pump.
TEST(WorkingOrderPane, TrailingStopFollowsPostedQuotes)
{
    PaneHarness h;
    auto* pane = h.pane<CWorkingOrderWnd>(PaneKind::WorkingOrders);
    auto o = MakeOrder(L"8", 3, 1);
    o.order_trigger_side = L"A";
    o.stop_loss_price = L"1.2345";
    pane->InsertOrder(o);
    // The core gets the price before the listener is told, the same order in which the other quote
    // tests work.
    h.core.setQuote(L"EUR/USD", 6, L"1.23500");
    CFidData quote{L"EUR/USD", 6, L"1.23500"};
    pane->QuoteListener()->ReceiveWHData(&quote);
    pane->QuoteListener()->ReceiveWHData(&quote); // coalesced
    PaneHarness::pump();
    const HTREEITEM row = pane->tree().GetTreeCtrl().GetChildItem(pane->orders().GroupItem(3));
    // The stop at 1.2345 and the field 6 price of 1.23500 are 0.0005 apart, which this column
    // shows as 0.5.
    EXPECT_EQ(pane->tree().GetItemText(row, 10), "0.5");
}

// A second insert with the same order number replaces the stored order instead of adding a row, so
// the approval dialog must open with the later price, 1.20000 and not 1.10000.
TEST(PendingOrderPane, KeepsTheLatestCopyAndOpensApprovalForSupervisorsOnly)
{
    PaneHarness h;
    auto* pane = h.pane<CPendingOrderWnd>(PaneKind::PendingOrders);
    ASSERT_NE(pane, nullptr);
    pane->resize(800, 300);
    pane->show();
    COrder o = MakeOrder(L"9", 1, 1, L"1.10000");
    pane->InsertOrder(o);
    o.price = L"1.20000";
    pane->InsertOrder(o);
    EXPECT_FALSE(pane->IsTreeEmpty());
    PaneHarness::pump();
    CGlentaTreeListCtrl& tree = pane->tree();
    const HTREEITEM row = tree.GetTreeCtrl().GetChildItem(pane->orders().GroupItem(1));
    const QPoint point = tree.GetTreeCtrl().mapTo(&tree, tree.GetTreeCtrl().GetItemRect(row).center());
    // The same point on the same row is tried with two user types, so only the type decides: 1
    // gets no dialog and 0 gets one.
    h.core.userType = 1;
    EXPECT_EQ(pane->OpenApproval(point, false), nullptr);
    h.core.userType = 0;
    // The test owns the dialog it gets back. Being declared after the harness, the pointer deletes
    // the dialog while the pane and hub still exist.
    std::unique_ptr<CPendingOrder> dialog(pane->OpenApproval(point, false));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->order().price, L"1.20000");
    EXPECT_TRUE(pane->RemoveOrder(o));
    EXPECT_EQ(pane->store().Size(), 0u);
    EXPECT_TRUE(pane->IsTreeEmpty());
}

// The dialog makes its calls to the core in the background and emits callFinished after each one.
// The test waits for that signal between steps: first the positions, then a failed approval, then
// a successful rejection.
TEST(ApprovalDialog, FailedApprovalIsReportedAndTheDialogStaysOpen)
{
    // Stands in for the real message box, which would block the test until somebody answered it.
    // Declared before the harness, it outlives everything that may call it.
    struct RecordingBox : IMessageBox {
        void information(QWidget*, const QString& text, const QString&) override { shown.push_back(text); }
        bool askOkCancel(QWidget*, const QString&, const QString&, bool) override { return true; }
        std::vector<QString> shown;
    } box;
    setMessageBox(&box);
    PaneHarness h;
    // Each field ends with ~:~ and each record with ~%~. The order is contract, bought, sold, net,
    // average buy and average sell.
    h.core.positionsText = L"EUR/USD~:~5~:~2~:~3~:~1.25~:~1.5~:~~%~USD/JPY~:~1~:~0~:~1~:~150~:~0~:~~%~";
    h.core.setQuote(L"EUR/USD", 5, L"2.0");
    h.core.setQuote(L"EUR/USD", 6, L"2.1");
    COrder o = MakeOrder(L"9", 1, 1);
    CPendingOrder dialog(o, *h.hub);
    dialog.show();
    QSignalSpy finished(&dialog, &CPendingOrder::callFinished);
    ASSERT_TRUE(finished.wait(5000)); // the positions
    ASSERT_EQ(dialog.positions().GetItemCount(), 2);
    // At the bid of 2.0 the 5 bought at 1.25 gain 3.75 and the 2 sold at 1.5 lose 1.0, which
    // leaves 2.75.
    EXPECT_EQ(dialog.positions().GetItemText(0, 6), "2.75");
    EXPECT_EQ(dialog.positions().GetItemText(1, 6), "") << "no quote for USD/JPY";
    h.core.approveResult = false;
    dialog.OnApprove();
    // The result can only come in through the event loop, so directly after the command the dialog
    // must still count as busy.
    EXPECT_TRUE(dialog.busy());
    ASSERT_TRUE(finished.wait(5000));
    // A failed call leaves the dialog open, so the user can try again, and puts up exactly one
    // message.
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(box.shown.size(), 1u);
    h.core.approveResult = true;
    dialog.OnReject();
    ASSERT_TRUE(finished.wait(5000));
    // Success closes the dialog, and the rejection reaches the core once with its fixed reason
    // text.
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(h.core.rejected.size(), 1u);
    EXPECT_EQ(h.core.rejected[0].second, L"SUV Reject.");
    // The box is a local object behind a global pointer, so the pointer must be reset before the
    // test returns.
    setMessageBox(nullptr);
}

// The title shows the current page and the number of orders. A new order raises the count but
// leaves the reader on the page in view: 1/1 becomes 1/2, and only OnNext leads to 2/2.
TEST(OrderMessageWindow, PagesAndReopens)
{
    COrderMessage popup;
    popup.AddOrder(MakeOrder(L"1", 0, 1), 7);
    EXPECT_TRUE(popup.isVisible());
    EXPECT_EQ(popup.windowTitle(), "Message 1/1");
    popup.AddOrder(MakeOrder(L"2", 0, 1), 14);
    EXPECT_EQ(popup.windowTitle(), "Message 1/2");
    popup.OnNext();
    EXPECT_EQ(popup.windowTitle(), "Message 2/2");
    // The number given with the order selects the message text; the second order came with 14.
    EXPECT_EQ(popup.list().GetItemText(0, 1), "Order Input Failed");
    popup.close();
    EXPECT_FALSE(popup.isVisible());
    // Closing the window drops its pages, so the next order starts again at 1/1 instead of 3/3.
    popup.AddOrder(MakeOrder(L"3", 0, 1), 5);
    EXPECT_EQ(popup.windowTitle(), "Message 1/1");
}

// The popup sits in the bottom right corner of the available area, measured with its window frame
// and not by its content alone. The table checks the arithmetic, and the second half checks a real
// window.
TEST(OrderMessageWindow, StandsWhollyOnTheScreen)
{
    struct Case
    {
        const char* name;
        QRect available;
        // Left, top, right and bottom, as QMargins takes them.
        QMargins frame;
        QRect expected;
    };
    const Case cases[] = {
        {"no frame", QRect(0, 0, 1920, 1040), QMargins(), QRect(1620, 690, 300, 350)},
        {"title bar and borders above a bottom task bar", QRect(0, 0, 1920, 1040), QMargins(4, 30, 4, 4),
         QRect(1612, 656, 308, 384)},
        {"task bar on the left", QRect(60, 0, 1860, 1080), QMargins(1, 24, 1, 1), QRect(1618, 705, 302, 375)},
        {"a screen lower than the window", QRect(0, 0, 800, 300), QMargins(2, 28, 2, 2), QRect(496, 0, 304, 300)},
    };
    // Second case: 300 + 4 + 4 = 308 wide and 350 + 30 + 4 = 384 high, so the corner is at 1920 -
    // 308 = 1612 and 1040 - 384 = 656. In the last case the height of 380 exceeds the screen's
    // 300, so it is cut to 300 and the top stays at 0.
    for (const auto& c : cases)
        EXPECT_EQ(PopupFrameRect(c.available, QSize(300, 350), c.frame), c.expected) << c.name;

    // The real window: its frame and the buttons at its bottom are inside the screen.
    COrderMessage popup;
    popup.AddOrder(MakeOrder(L"1", 0, 1), 7);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Under a window manager the frame comes a moment after the window is shown; offscreen
    // there is no frame, so the wait ends by time and its answer is not needed.
    (void)QTest::qWaitFor([&] { return area.contains(popup.frameGeometry()) && popup.frameGeometry() != popup.geometry(); },
                    1000);
    EXPECT_TRUE(area.contains(popup.frameGeometry())) << popup.frameGeometry().bottom() << " " << area.bottom();
    for (auto* button : popup.findChildren<CCommandButton*>()) {
        // Button positions are relative to their parent, so they are turned into screen
        // coordinates before the comparison with the available area.
        const QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
        EXPECT_TRUE(area.contains(onScreen)) << button->text().toStdString();
    }
    EXPECT_EQ(popup.frameGeometry().bottomRight(), area.bottomRight());
}

// New orders go in at row 0, so 123 stands above 1 although it was added later.
TEST(TradeHistoryPane, TabsNewestFirstAndDoneTakenBack)
{
    PaneHarness h;
    auto* pane = h.pane<CTradeHistoryWnd>(PaneKind::TradeHistory);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->tabs().tabText(1), "WithDraw Order");
    pane->AddDone(MakeOrder(L"1", 0, 1));
    pane->AddDone(MakeOrder(L"123", 0, 1));
    CGlentaListCtrl& done = pane->list(panes::HistoryTab::Done);
    EXPECT_EQ(done.GetItemText(0, 0), "123");
    EXPECT_EQ(done.GetColumnTitle(8), "Execution Time");
    // Order numbers are compared whole: 12 must not remove 123, which begins with the same digits.
    EXPECT_FALSE(pane->RemoveDone(MakeOrder(L"12", 0, 1)));
    EXPECT_TRUE(pane->RemoveDone(MakeOrder(L"123", 0, 1)));
    pane->AddWithdrawn(MakeOrder(L"123", 0, 1));
    // Adding to the withdrawn tab leaves the done tab alone, which still holds order 1.
    EXPECT_EQ(done.GetItemCount(), 1);
    EXPECT_EQ(pane->list(panes::HistoryTab::Withdrawn).GetItemText(0, 0), "123");
    EXPECT_EQ(pane->list(panes::HistoryTab::Withdrawn).GetColumnCount(), 14);
    pane->ClearAll();
    EXPECT_EQ(done.GetItemCount(), 0);
}

// A position change updates the row of its contract, so sending the same position twice still
// gives one row. The two row buttons then turn the selected position into order requests.
TEST(OpenPositionPane, RowsButtonsAndClose)
{
    PaneHarness h;
    auto* pane = h.pane<COpenPositionWnd>(PaneKind::OpenPositions);
    ASSERT_NE(pane, nullptr);
    CPosition p;
    p.contract = L"EUR/USD";
    p.buy_qty = 250000;
    p.net_qty = 250000;
    p.avg_buy = 1.1;
    p.profit_loss = 12.5;
    h.core.positions[p.contract] = p;
    // The profit cell stays empty without a bid, so the quotes must be in the core before the
    // position is applied.
    h.core.setQuote(L"EUR/USD", 5, L"1.10050");
    h.core.setQuote(L"EUR/USD", 6, L"1.10070");
    pane->OnPositionChange(p);
    pane->OnPositionChange(p);
    CGlentaListCtrl& list = pane->list();
    ASSERT_EQ(list.GetItemCount(), 1);
    EXPECT_EQ(list.GetItemText(0, 3), "250,000");
    EXPECT_EQ(list.GetItemText(0, 6), "12.5");
    EXPECT_EQ(list.GetItemText(0, 7), "Close Position");
    EXPECT_TRUE(list.GetGlentaItem(0, 8).has_value());
    // The commands carry no row of their own and act on the selected one, so a row has to be
    // selected first.
    pane->SelectRow(0);
    pane->OnCommand(0);
    pane->OnCommand(1);
    ASSERT_EQ(h.requests.size(), 2u);
    EXPECT_EQ(h.requests[0].kind, 0);
    EXPECT_EQ(h.requests[0].side, 0);
    // The amount counts whole lots: a net 250,000 closes as 2, and the remaining half lot is left
    // out.
    EXPECT_EQ(h.requests[0].amount, 2);
    EXPECT_EQ(h.requests[0].mode, 2);
    EXPECT_EQ(h.requests[1].kind, 10);
    EXPECT_EQ(h.requests[1].mode, 3);
    h.core.lotSize = 0;
    pane->OnCommand(0);
    EXPECT_EQ(h.requests.size(), 2u) << "lot size 0 opens nothing";
}

// The core answers with records for several contracts, and the window keeps those of the row's
// contract: one of the two here. The account filter is set first because it becomes part of the
// window title.
TEST(OpenPositionPane, BreakdownListsTheContractsDoneOrders)
{
    PaneHarness h;
    auto* pane = h.pane<COpenPositionWnd>(PaneKind::OpenPositions);
    h.core.breakdownText = L"EUR/USD~:~100000~:~0~:~100000~:~1.1~:~0~:~~%~USD/JPY~:~1~:~0~:~1~:~150~:~0~:~~%~";
    pane->SetAccountFilter(L"A123");
    CPosition p;
    p.contract = L"EUR/USD";
    pane->OnPositionChange(p);
    // The spy is set up before the request, so the signal cannot be missed.
    QSignalSpy shown(pane, &COpenPositionWnd::breakdownShown);
    pane->OpenBreakdown(0);
    ASSERT_TRUE(shown.wait(5000));
    ASSERT_NE(pane->breakdownWindow(), nullptr);
    EXPECT_EQ(pane->breakdownWindow()->windowTitle(), "Done Order: A123(EUR/USD)");
    EXPECT_EQ(pane->breakdownWindow()->list().GetItemCount(), 1);
    EXPECT_EQ(pane->breakdownWindow()->list().GetItemText(0, 1), "100,000");
    pane->OpenBreakdown(0); // on view already: nothing
    PaneHarness::pump();
    // The fake core's record of requests is guarded by this mutex. The lock is declared last and
    // so is released before the harness is torn down.
    std::lock_guard<std::mutex> lock(h.core.m_lock);
    EXPECT_EQ(h.core.breakdownAsked.size(), 1u);
}

// Contracts come in through the hub, and the board registers its listener with the core once
// however many rows it has. The repeated EUR/USD adds nothing, while EUR/US gets a row of its own.
TEST(PriceBoardPane, RegistersOnceQuotesFlashAndClicksOpenTheDialog)
{
    PaneHarness h;
    auto* board = h.pane<CContractListWnd>(PaneKind::PriceBoard);
    ASSERT_NE(board, nullptr);
    h.hub->InsertContract(L"EUR/USD");
    h.hub->InsertContract(L"EUR/US");
    h.hub->InsertContract(L"EUR/USD");
    EXPECT_EQ(board->list().GetItemCount(), 2);
    EXPECT_EQ(h.core.listenerCount(board->QuoteListener()), 1u);
    h.core.setQuote(L"EUR/USD", 5, L"1.23456");
    h.core.setQuote(L"EUR/USD", 6, L"1.23476");
    CFidData bid{L"EUR/USD", 5, L""};
    board->QuoteListener()->ReceiveWHData(&bid);
    PaneHarness::pump();
    EXPECT_EQ(board->list().GetItemText(0, 1), "1.23456");
    // The notice names only the bid, yet the spread is worked out in the same pass: 1.23476 -
    // 1.23456 = 0.0002, or 2.0 pips.
    EXPECT_EQ(board->list().GetItemText(0, 3), "2.0");
    // A move between two known prices, here down by 0.00006, makes the cell flash, and the cell's
    // timer ends the flash. The first price had nothing to be compared with.
    h.core.setQuote(L"EUR/USD", 5, L"1.23450");
    board->QuoteListener()->ReceiveWHData(&bid);
    PaneHarness::pump();
    ASSERT_TRUE(board->list().GetGlentaItem(0, 1).has_value());
    EXPECT_TRUE(board->list().IsCellTimerRunning(0, 1));
    EXPECT_EQ(board->list().CellTimerInterval(0, 1), 3000);
    board->OnCellClick(0, 3, false);
    ASSERT_EQ(h.requests.size(), 1u);
    EXPECT_EQ(h.requests[0].kind, 1);
    EXPECT_EQ(h.requests[0].side, 1);
    EXPECT_EQ(h.requests[0].contract, L"EUR/USD");
    // Trade mode 2 wants a double click, so the same single click no longer adds a request.
    h.hub->GetSettings().TradeMode = 2;
    board->OnCellClick(0, 3, false);
    EXPECT_EQ(h.requests.size(), 1u);
    h.hub->RemoveContract(L"EUR/USD");
    // Removing a row moves the later ones up, so EUR/US is now found at row 0.
    EXPECT_EQ(board->list().GetItemText(0, 0), "EUR/US");
}

// Registration follows the life of the pane and not its visibility: closing only hides it, and
// quotes must keep arriving so that the tiles are current when it is shown again.
TEST(QuoteTilePane, StaysRegisteredWhileHiddenAndLeavesAtDestruction)
{
    PaneHarness h;
    auto* tiles = h.pane<CContractViewWnd>(PaneKind::QuoteTiles);
    ASSERT_NE(tiles, nullptr);
    h.hub->InsertContract(L"EUR/USD");
    PaneHarness::pump();
    h.hub->InsertContract(L"USD/JPY");
    IWHClientAdapter* listener = tiles->QuoteListener();
    EXPECT_EQ(h.core.listenerCount(listener), 1u);
    tiles->show();
    tiles->close();
    EXPECT_EQ(h.core.listenerCount(listener), 1u);
    CFidData bid{L"EUR/USD", 5, L"1.10000"};
    listener->ReceiveWHData(&bid);
    ASSERT_TRUE(tiles->board().quote("EUR/USD").has_value());
    tiles->OnBlockClick("EUR/USD", 1, false);
    ASSERT_EQ(h.requests.size(), 1u);
    EXPECT_EQ(h.requests[0].side, 1);
    // The destructor must take the listener out of the core, which would otherwise call a deleted
    // object. From here on the pointer serves only as a key for the count.
    delete tiles;
    EXPECT_EQ(h.core.listenerCount(listener), 0u);
}

// Rows are kept per currency, so the repeated summary updates its row. The users menu depends on
// the user type: type 1 has none, and type 2 gets one entry for each account.
TEST(SummaryPane, RowsAndUsersMenu)
{
    PaneHarness h;
    auto* pane = h.pane<CSummaryWnd>(PaneKind::Summary);
    ASSERT_NE(pane, nullptr);
    CSummary s;
    s.currency = L"USD";
    s.balance_cf = -1234567.891;
    s.equity = 900;
    s.initial_margin = 1000;
    s.maintenance_margin = 600;
    s.rate = 7.8;
    pane->OnSummaryChange(s);
    pane->OnSummaryChange(s);
    ASSERT_EQ(pane->list().GetItemCount(), 1);
    EXPECT_EQ(pane->list().GetItemText(0, 1), "-1,234,567.89");
    EXPECT_EQ(pane->list().GetItemText(0, 8), "0");
    h.core.userType = 1;
    pane->BuildAccountMenu();
    EXPECT_EQ(pane->usersMenu(), nullptr);
    h.core.userType = 2;
    h.core.accounts[L"B2"] = CAccount{L"B2", L"", L"", L""};
    h.core.accounts[L"A1"] = CAccount{L"A1", L"", L"", L""};
    pane->BuildAccountMenu();
    ASSERT_NE(pane->usersMenu(), nullptr);
    EXPECT_EQ(pane->usersMenu()->actions().size(), 2);
    pane->OnCommand(1001);
    EXPECT_EQ(pane->selectedUser(), "B2");
    // Choosing another user empties the list, so figures of the previous one do not stay on view
    // under the new name.
    EXPECT_EQ(pane->list().GetItemCount(), 0);
    pane->RemoveUserMenu();
    EXPECT_EQ(pane->usersMenu(), nullptr);
}

// Captions, column titles and group rows are fetched again on a switch, while order rows keep
// their text. The strings must be loaded before the panes are told, since the panes read them
// during the switch.
TEST(PaneLanguage, SwitchRelabelsCaptionsHeadersAndGroups)
{
    PaneHarness h;
    auto* working = h.pane<CWorkingOrderWnd>(PaneKind::WorkingOrders);
    auto* history = h.pane<CTradeHistoryWnd>(PaneKind::TradeHistory);
    working->SwitchLanguage(0);
    EXPECT_EQ(working->tree().GetColumnCount(), 17) << "no orders: only the columns appear";
    working->InsertOrder(MakeOrder(L"1", 0, 1));
    history->AddDone(MakeOrder(L"1", 0, 1));
    LanguageModule::setFolder(VUKA_TERMINAL_LANG_SOURCE_DIR);
    ASSERT_TRUE(LanguageModule::load(1));
    working->SwitchLanguage(1);
    history->SwitchLanguage(1);
    EXPECT_EQ(working->tree().GetItemText(working->orders().GroupItem(0), 0), LoadResString(158));
    // Guards the check above, which would also pass if the loaded language still gave the built-in
    // text.
    EXPECT_NE(LoadResString(158), "Market Order");
    EXPECT_EQ(history->tabs().tabText(0), LoadResString(153));
    EXPECT_EQ(history->list(panes::HistoryTab::Done).GetColumnTitle(0), LoadResString(139));
    EXPECT_EQ(history->list(panes::HistoryTab::Done).GetItemText(0, 0), "1") << "rows stay as they are";
    working->SwitchLanguage(3); // nothing
    // The loaded language is shared by the whole process. Unloading it brings the built-in texts
    // back for this pane and for later tests that compare captions.
    LanguageModule::unload();
    working->SwitchLanguage(0);
    EXPECT_EQ(working->tree().GetItemText(working->orders().GroupItem(0), 0), "Market Order");
}
