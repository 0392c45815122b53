// The task manager's events from the core: copied and handed to the user-interface
// thread, routed to the order panes, and written to the action log and the popups.
#include "hub/CTaskManager.h"

#include "hub/TaskManagerAccess.h"
#include "hub/UiServices.h"

#include <QThread>

// --- ITraderGui: copied and handed to the user-interface thread ----------------------

void CTaskManager::OnNetStatusChange(int which, int state)
{
    // The frame is tested when the queued call runs, not when the core calls, because the frame
    // may have gone in between.
    postToUiThread([this, which, state] {
        if (m_frame)
            m_frame->OnNetStatus(which, state);
    });
}

// The core's order is a reference the routing cannot keep, since it may run after this call has
// returned. The lambda therefore owns a full copy, taken on the calling thread.
void CTaskManager::OnOrderHistory(int status, COrder& order)
{
    postToUiThread([this, status, copy = COrder(order)] { routeOrderHistory(status, copy); });
}

void CTaskManager::OnOrderStatusChange(int status, COrder& order)
{
    postToUiThread([this, status, copy = COrder(order)] { routeOrderStatusChange(status, copy); });
}

void CTaskManager::OnOpenPositionChange(CPosition* position)
{
    // The copy below dereferences the pointer, so a null position has to be dropped here, on the
    // calling thread.
    if (!position)
        return;
    postToUiThread([this, copy = CPosition(*position)] {
        if (auto* p = paneAs<IOpenPositionPane>(PaneKind::OpenPositions))
            p->OnPositionChange(copy);
    });
}

void CTaskManager::OnSummaryChange(CSummary* summary)
{
    if (!summary)
        return;
    postToUiThread([this, copy = CSummary(*summary)] {
        if (auto* p = paneAs<ISummaryPane>(PaneKind::Summary))
            p->OnSummaryChange(copy);
    });
}

// Puts an order into one list according to its status. Unlike routeOrderStatusChange it removes
// nothing from the other lists, applies no account filter and shows no message, so it suits orders
// that are not yet in a pane.
void CTaskManager::routeOrderHistory(int status, const COrder& order)
{
    auto* working = paneAs<IWorkingOrderPane>(PaneKind::WorkingOrders);
    auto* pending = paneAs<IPendingOrderPane>(PaneKind::PendingOrders);
    auto* history = paneAs<ITradeHistoryPane>(PaneKind::TradeHistory);
    switch (status) {
    case 1: case 2: case 8:
        if (working) working->InsertOrder(order);
        break;
    case 3: case 9:
        if (pending) pending->InsertOrder(order);
        break;
    case 5: case 10: case 11:
        if (history) history->AddWithdrawn(order);
        break;
    case 6: case 12:
        if (history) history->AddRejected(order);
        break;
    case 7: case 13:
        if (history) history->AddDone(order);
        break;
    default:
        break;
    }
}

void CTaskManager::routeOrderStatusChange(int status, const COrder& order)
{
    auto* working = paneAs<IWorkingOrderPane>(PaneKind::WorkingOrders);
    auto* pending = paneAs<IPendingOrderPane>(PaneKind::PendingOrders);
    auto* history = paneAs<ITradeHistoryPane>(PaneKind::TradeHistory);
    // True only when the pane exists and reports that it removed the order. The switches below use
    // this result to learn which list held the order, so these two helpers are tests as well as
    // actions.
    const auto removeWorking = [&] { return working && working->RemoveOrder(order); };
    const auto removePending = [&] { return pending && pending->RemoveOrder(order); };
    const auto addWithdrawn = [&] { if (history) history->AddWithdrawn(order); };
    const auto addRejected = [&] { if (history) history->AddRejected(order); };
    const auto addDone = [&] { if (history) history->AddDone(order); };

    std::wstring filter;
    // Without a core the user counts as a client, and every order then passes the account test
    // below.
    const int type = m_core ? m_core->GetUserType() : UserType::Client;
    // A supervisor's pending pane follows the orders of all accounts, whichever account is chosen
    // in the frame. With "A1" chosen, status 3 for an order of "B2" is inserted here, while the
    // second switch skips it. An order that passes the account test goes through both switches.
    if (type == UserType::Supervisor && !order.accode.empty()) {
        switch (status) {
        case 1: case 2: case 7: case 13: removePending(); break;
        case 3: case 9: if (pending) pending->InsertOrder(order); break;
        case 5: case 11: if (removePending()) addWithdrawn(); break;
        case 6: case 12: if (removePending()) addRejected(); break;
        default: break;
        }
    }
    if (type == UserType::Supervisor || type == UserType::AccountExecutive)
        filter = m_currentAccount;
    // Decides whether the order may touch the panes. An account executive who has chosen "A1" sees
    // changes to orders of "A1" only, and "ALL" lets every account through. A client's filter
    // stays empty, so the type test has to let the client pass.
    if (type == UserType::Client || filter == L"ALL" || order.accode == filter) {
        switch (status) {
        case 1: case 2:
            removePending();
            if (working) working->InsertOrder(order);
            break;
        case 3: case 9:
            if (pending) pending->InsertOrder(order);
            break;
        case 5:
            // The lists are tried in turn and the first one that held the order ends the search,
            // so at most one withdrawn row is added. Only an order taken back out of the done list
            // makes the summary and the open positions refresh. An order found in none of them
            // changes nothing.
            if (removeWorking()) {
                addWithdrawn();
            } else if (removePending()) {
                addWithdrawn();
            } else if (history && history->RemoveDone(order)) {
                addWithdrawn();
                if (auto* s = paneAs<ISummaryPane>(PaneKind::Summary)) s->Refresh();
                if (auto* p = paneAs<IOpenPositionPane>(PaneKind::OpenPositions)) p->Refresh();
            }
            break;
        case 6: case 12:
            if (removeWorking()) addRejected();
            if (removePending()) addRejected();
            break;
        case 7: case 13:
            // The pending pane is tried only when the working pane did not hold the order. The
            // done row is added either way, so a completed order reaches the history even if no
            // pane listed it.
            if (!removeWorking())
                removePending();
            addDone();
            sound().beep(1150, 550);
            break;
        case 8:
            // The order stays a working order: its old row goes to the history as done and the
            // order is inserted again with its new data. If it was not listed before, it is only
            // inserted.
            if (removeWorking()) addDone();
            if (working) working->InsertOrder(order);
            break;
        case 10:
            // Only the working row goes, with no history row. The same status in routeOrderHistory
            // is listed as withdrawn.
            removeWorking();
            break;
        case 11:
            if (removeWorking()) addWithdrawn();
            if (removePending()) addWithdrawn();
            break;
        default:
            break;
        }
    }
    // Stands outside the account test, so an order of an account that is not shown still gets its
    // log line and, where the table says so, its popup.
    ShowOrderStatusMessage(status, order);
}

// --- messages ----------------------------------------------------------------------

void CTaskManager::ShowOrderStatusMessage(int kind, const COrder& order)
{
    // The position in the table is the status code, so a row inserted in the middle would shift
    // the text of all later codes. Codes 14 to 17 have no case in the routing switches and only
    // produce a message.
    struct Row { const wchar_t* format; int time; bool popup; }; // time: 0 now, 1 done, 2 leg done
    static const Row rows[18] = {
        {nullptr, 0, false},
        {L"Order:%s Input OK", 0, false},
        {L"Order:%s Outstanding", 0, false},
        {L"Order:%s Pending Approve", 1, true},
        {nullptr, 0, false},
        {L"Order:%s Cancel", 1, true},
        {L"Order:%s Reject", 1, true},
        {L"Order:%s Done", 1, true},
        {L"Order:%s Outstanding", 2, false},
        {L"Order:%s Pending Approve", 2, true},
        {L"Order:%s Modify", 2, false},
        {L"Order:%s Cancel", 1, true},
        {L"Order:%s Reject", 2, true},
        {L"Order:%s Done", 2, true},
        {L"Order:%s Input Failed", 1, true},
        {L"Order:%s Cancel Failed", 1, true},
        {L"Order:%s Modify Failed", 1, true},
        {L"Order:%s Input Outcome Unknown", 0, true},
    };
    // The range is checked before the table is indexed. Code 4 lies within the range but has no
    // text, so it is stopped by the format test.
    if (kind < 1 || kind > 17 || !rows[kind].format)
        return;
    std::wstring text = rows[kind].format;
    // A plain text replacement, so a percent sign in the order code does no harm. Code 5 with
    // order code "1234" gives "Order:1234 Cancel". Every text in the table must contain %s:
    // without it find returns npos and replace throws.
    text.replace(text.find(L"%s"), 2, order.order_code);
    // Left empty for rows with time 0, which makes AddActionLog use the current time.
    std::optional<std::wstring> time;
    if (rows[kind].time == 1)
        time = order.done_time;
    else if (rows[kind].time == 2)
        time = order.leg_done_time;
    AddActionLog(text, time);
    if (rows[kind].popup && m_frame)
        m_frame->PostOrderMessage(order, kind);
}

void CTaskManager::AddActionLog(const std::wstring& text, const std::optional<std::wstring>& time)
{
    // A call from another thread posts itself again with copies of both arguments and returns
    // without waiting. If no time was given, the line therefore carries the time at which it is
    // written, not the time of the call.
    if (QThread::currentThread() != thread()) {
        postToUiThread([this, text, time] { AddActionLog(text, time); });
        return;
    }
    if (m_frame)
        m_frame->AddLogLine(text, time ? *time : GetTimeString());
}
