/*
 * Runs the three threads of a logged-in core: one sends queued orders, one checks the web service
 * and one refreshes orders, positions and summaries. QueueOrder hands orders to the first through
 * a queue under queueLock, and failures come back through the same status handling as pushes. A
 * modification is usually a withdrawal followed by a new order, which waits in the order thread
 * until the withdrawal is confirmed. StartWorkerThreads and StopWorkerThreads exclude each other
 * through threadLock.
 */
#include "VukaCoreWorkers.h"

#include "WideNumbers.h"

#include <map>

using core_detail::leadingInt32;

namespace {

int failureStatusOf(int action)
{
    switch (action) {
    case OrderAction::Send: return OrderStatus::SendFailed;
    case OrderAction::Cancel: return OrderStatus::CancelFailed;
    case OrderAction::Modify: return OrderStatus::ModifyFailed;
    // 0 means that there is no failure to report for this action.
    default: return 0;
    }
}

// The order the status handling queues again when the broker confirms a withdrawal:
// it only triggers the waiting follow-up and means nothing on its own.
bool isFollowUpTrigger(const COrder& order)
{
    return order.action == OrderAction::Modify && order.status == L"WD";
}

void joinUnlessSelf(std::thread& thread)
{
    // A thread already joined or detached is skipped, which allows repeated stops.
    if (!thread.joinable())
        return;
    if (thread.get_id() == std::this_thread::get_id())
        thread.detach(); // stopping from inside its own callback: it ends when that returns
    else
        thread.join();
}

} // namespace

// ---- worker threads ----

void CVukaCore::StartWorkerThreads()
{
    Workers& w = *m_workers;
    std::lock_guard<std::mutex> lock(w.threadLock);
    // A thread that is still joinable is kept, so a second start adds none.
    if (!w.order.joinable()) {
        {
            std::lock_guard<std::mutex> queueLock(w.queueLock);
            // Stop flags are reset before each thread starts; one left from the last logout would
            // end it at once.
            w.orderStop = false;
            w.accepting = true;
        }
        w.order = std::thread([this] { orderLoop(); });
    }
    if (!w.heartbeat.joinable()) {
        w.heartbeatStop.reset();
        w.heartbeat = std::thread([this] { heartbeatLoop(); });
    }
    if (!w.refresh.joinable()) {
        w.reconcileRequest.store(false);
        w.refreshRequest.reset();
        w.refreshStop.reset();
        w.refresh = std::thread([this] { refreshLoop(); });
    }
}

void CVukaCore::StopWorkerThreads()
{
    Workers& w = *m_workers;
    std::lock_guard<std::mutex> lock(w.threadLock);
    {
        std::lock_guard<std::mutex> queueLock(w.queueLock);
        // Changed under queueLock, so the order thread cannot miss the wake-up between testing the
        // flag and going to sleep.
        w.orderStop = true;
    }
    w.queueReady.notify_all();
    if (w.heartbeat.joinable())
        w.heartbeatStop.set();
    // All three threads are signalled before the first join, so they wind down side by side.
    if (w.refresh.joinable())
        w.refreshStop.set();
    joinUnlessSelf(w.order);
    joinUnlessSelf(w.heartbeat);
    joinUnlessSelf(w.refresh);
}

bool CVukaCore::WorkerThreadsRunning() const
{
    std::lock_guard<std::mutex> lock(m_workers->threadLock);
    return m_workers->order.joinable() && m_workers->heartbeat.joinable() && m_workers->refresh.joinable();
}

void CVukaCore::QueueOrder(const COrder& order)
{
    Workers& w = *m_workers;
    {
        std::lock_guard<std::mutex> lock(w.queueLock);
        // The test and the push share one lock with the shutdown in orderLoop: an order either
        // enters the queue before it is emptied or is refused here, and so is not lost in between.
        if (w.accepting) {
            w.queue.push_back(order);
            w.queueReady.notify_one();
            return;
        }
    }
    // No order thread (not logged in, or logging out): nothing would ever send it.
    if (isFollowUpTrigger(order))
        return;
    const int status = failureStatusOf(order.action);
    if (status != 0) {
        // Reported outside queueLock, because the status handling may call QueueOrder again on
        // this thread.
        COrder copy(order);
        reportFailure(status, copy);
    }
}

void CVukaCore::orderLoop()
{
    Workers& w = *m_workers;
    // Modifications waiting for their withdrawal, by order number. Only this thread uses the map,
    // so it needs no lock.
    std::map<int, COrder> followUps;
    for (;;) {
        COrder order;
        {
            std::unique_lock<std::mutex> lock(w.queueLock);
            w.queueReady.wait(lock, [&] { return w.orderStop || !w.queue.empty(); });
            // Stopping wins over queued orders: what is left is reported below, not sent.
            if (w.orderStop)
                break;
            order = std::move(w.queue.front());
            w.queue.pop_front();
        }
        processOrder(order, followUps);
    }
    // Orders still queued and modifications still waiting are reported as failed and
    // dropped: they must never be sent later under another login.
    std::deque<COrder> left;
    {
        std::lock_guard<std::mutex> lock(w.queueLock);
        w.accepting = false;
        left.swap(w.queue);
    }
    for (COrder& order : left) {
        if (isFollowUpTrigger(order))
            continue;
        if (const int status = failureStatusOf(order.action))
            reportFailure(status, order);
    }
    for (auto& entry : followUps)
        reportFailure(OrderStatus::ModifyFailed, entry.second);
}

// Carries out one order on the order thread, with no lock held during the web calls. A result of 0
// or less counts as failure.
void CVukaCore::processOrder(COrder& order, std::map<int, COrder>& followUps)
{
    std::wstring user, password;
    {
        std::lock_guard<std::mutex> lock(m_cacheLock);
        user = m_userId;
        password = m_password;
    }
    switch (order.action) {
    case OrderAction::Send: {
        // A send whose reply was lost may have been taken by the broker: it is never sent
        // again, the user is told the outcome is unknown and the order list is checked.
        bool unknown = false;
        if (m_soap->InputOrder(order, user, password, &unknown) <= 0) {
            reportFailure(unknown ? OrderStatus::SendUnknown : OrderStatus::SendFailed, order);
            if (unknown)
                RequestOrderReconcile();
        }
        break;
    }
    case OrderAction::Cancel:
        if (m_soap->WithdrawOrder(order.order_no, user) <= 0) {
            reportFailure(OrderStatus::CancelFailed, order);
            RequestOrderReconcile(); // the withdrawal may have gone in all the same
        }
        break;
    case OrderAction::Modify:
        // Modify takes three ways: "DN" amends the order directly, "WD" is the confirmation that
        // releases a waiting change, and anything else withdraws the order first.
        if (order.status == L"DN") {
            if (m_soap->Amend_ComboOrder(order, user, password) <= 0)
                reportFailure(OrderStatus::ModifyFailed, order);
        } else if (order.status == L"WD") {
            auto it = followUps.find(order.order_no);
            // Withdrawals that no modification asked for, such as a plain cancel, also arrive here
            // and end without action.
            if (it == followUps.end())
                break;
            COrder next = std::move(it->second);
            followUps.erase(it);
            if (m_soap->InputOrder(next, user, password) <= 0)
                reportFailure(OrderStatus::ModifyFailed, order);
        } else {
            const int key = leadingInt32(order.order_code);
            // For order 1001 the change is stored under 1001 and the order withdrawn; the later
            // "WD" with order_no 1001 finds it and sends it as a new order. The duplicate check
            // has to come before the withdrawal.
            if (!followUps.try_emplace(key, order).second) {
                // A modification of this order is already waiting for its withdrawal.
                reportFailure(OrderStatus::ModifyFailed, order);
                break;
            }
            if (m_soap->WithdrawOrder(order.order_no, user) <= 0) {
                // Without this, every later modification of the order would be refused as already
                // waiting.
                followUps.erase(key);
                reportFailure(OrderStatus::ModifyFailed, order);
            }
        }
        break;
    default:
        break;
    }
}

void CVukaCore::reportFailure(int status, COrder& order)
{
    // As with a push, the cache is updated before the GUI hears of it. This runs on the order
    // thread, or on the caller's when QueueOrder refuses an order.
    OnOrderStatusChange(status, order);
    if (ITraderGui* g = gui())
        g->OnOrderStatusChange(status, order);
}

void CVukaCore::heartbeatLoop()
{
    Workers& w = *m_workers;
    if (w.heartbeatStop.tryWait())
        return;
    int passes = 0;
    for (;;) {
        // The first check falls on pass 12, after eleven waits of 1000 ms, and then on every
        // twelfth pass.
        if (++passes >= 12) {
            passes = 0;
            if (m_soap->GetHeartBeat() == L"T") {
                OnNetStatusChange(0, 0);
            } else {
                // Marks the service as down; the next "T", twelve passes later at the earliest,
                // then counts as a recovery and requests a reconcile.
                OnNetStatusChange(0, 1);
                m_soap->ReLogin();
            }
        }
        // Waiting on the stop signal instead of sleeping lets a logout end the thread without
        // waiting out the second.
        if (w.heartbeatStop.waitFor(m_clock->Length(std::chrono::milliseconds(1000))))
            return;
    }
}

void CVukaCore::refreshLoop()
{
    Workers& w = *m_workers;
    // Makes the first pass load positions and summaries without anyone asking.
    w.refreshRequest.set();
    if (w.refreshStop.tryWait())
        return;
    for (;;) {
        // The flag is cleared before the work, so a request made meanwhile is kept for the next
        // pass. Reconciling comes first because the orders it finds may request the refresh tested
        // next.
        if (w.reconcileRequest.exchange(false))
            ReconcileOrders();
        if (w.refreshRequest.tryWait()) {
            m_positions->Load();
            m_summaries->Load();
        }
        // Runs on every pass, even without a new load, so the figures are worked out again about
        // once a second.
        m_positions->Recalculate(*m_summaries);
        if (w.refreshStop.waitFor(m_clock->Length(std::chrono::milliseconds(1000))))
            return;
    }
}
