/*
 * Keeps the order cache in step with the broker and passes each change on to the GUI. Changes
 * arrive as pushes through ReceiveWHData, or from ReconcileOrders, which compares a fresh order
 * list with the cache after an outage. Both go through OnOrderStatusChange, which updates the
 * cache, releases waiting modifications and requests position refreshes. m_orderApplyLock keeps
 * the two sources from interleaving and is taken before m_orderCacheLock, which guards the maps
 * for short reads and writes. Orders from the user are only queued here; the order thread sends
 * them.
 */
#include "core/VukaCore.h"

#include "core/BrokerText.h"

#include "SplitPieces.h"
#include "VukaCoreWorkers.h"
#include "WideNumbers.h"

#include <tuple>

using core_detail::leadingInt32;

namespace {

// The order number of an order record: the integer value of its first field.
int recordKey(std::wstring_view record)
{
    std::wstring_view first = record;
    // Returning false stops the walk after the first field; the rest of the record is not looked
    // at.
    core_detail::forEachPiece(record, kFieldSeparator, [&first](std::wstring_view field) {
        first = field;
        return false;
    });
    return leadingInt32(first);
}

// Whether two records of one order say the same (every field of the record).
bool sameRecord(const COrderBase& a, const COrderBase& b)
{
    const auto fields = [](const COrderBase& o) {
        // std::tie compares references without copying the orders. A field added to the order must
        // be added here too, or ReconcileOrders treats a change in it as nothing new.
        return std::tie(o.order_code, o.order_no, o.accode, o.contract, o.info4, o.order_type, o.info6, o.buy,
                        o.price, o.qty, o.info10, o.order_trigger_side, o.order_pips, o.stop_loss_price,
                        o.stop_earn_price, o.current_stop_price, o.trailing_order_price, o.trailing_market_move,
                        o.trailing_order_move, o.stop_trigger_side, o.stop_pips, o.done_price, o.leg_done_price,
                        o.status, o.sub_status, o.info25, o.isGTC, o.info27, o.AE, o.done_time, o.leg_done_time,
                        o.info31, o.info32, o.info33, o.reject_reason, o.created_by, o.withdrawn_by,
                        o.margin_deficit);
    };
    return fields(a) == fields(b);
}

} // namespace

// ---- order status ----

int CVukaCore::ReceiveWHData(const CFidData* data)
{
    if (!data || data->fid != FieldId::OrderPush)
        return 0;
    std::vector<COrder> orders;
    ParseOrderList(data->value, orders);
    // Held for the whole batch, GUI calls included, so a callback must not reach ReconcileOrders
    // or this method on the same thread. The cache lock is free during those calls, so
    // GetOrderCache works there.
    std::lock_guard<std::mutex> apply(m_orderApplyLock);
    for (COrder& order : orders) {
        {
            std::lock_guard<std::mutex> lock(m_orderCacheLock);
            // Pushes are numbered from 1, which leaves 0 to mean "never pushed" in
            // ReconcileOrders. The number is noted before the order is applied.
            m_pushedAt[leadingInt32(order.order_code)] = ++m_pushCount;
        }
        const int status = order.GetOrderStatus();
        OnOrderStatusChange(status, order);
        if (ITraderGui* g = gui())
            g->OnOrderStatusChange(status, order);
    }
    return 1;
}

void CVukaCore::RequestOrderReconcile()
{
    // Only raises a flag, so order and status callbacks do not wait for the web call; the refresh
    // thread picks it up on its next pass.
    m_workers->reconcileRequest.store(true);
}

void CVukaCore::rememberOrderList(std::wstring_view list)
{
    std::lock_guard<std::mutex> lock(m_orderCacheLock);
    // The new list replaces the old one completely; if an order number occurs twice, the later
    // record stays.
    m_listedRecords.clear();
    core_detail::forEachPiece(list, kRecordSeparator, [this](std::wstring_view record) {
        m_listedRecords.insert_or_assign(recordKey(record), std::wstring(record));
        return true;
    });
    // Pushes numbered up to this value count as older than the list, later ones as newer.
    m_listLoadedAt = m_pushCount;
}

// Loads the order list and applies what the cache lacks; returns how many orders were reported.
// The web call runs without locks, so pushes continue meanwhile, and the push count taken before
// it tells which of them are newer than the list.
int CVukaCore::ReconcileOrders()
{
    const std::wstring user = GetUserID();
    if (user.empty())
        return 0;
    std::uint64_t loadStarted = 0;
    {
        std::lock_guard<std::mutex> lock(m_orderCacheLock);
        loadStarted = m_pushCount;
    }
    const std::wstring list = m_soap->RecoverOrders(user);
    m_reconciles.fetch_add(1);
    if (list.empty())
        return 0; // no orders, or no answer: nothing to bring in, the next outage asks again
    std::lock_guard<std::mutex> apply(m_orderApplyLock);
    // The records that may say something the cache does not: those that changed since
    // the last list, or whose order a push changed since; a push while this list was
    // loading is the newer word.
    std::vector<std::pair<int, std::wstring_view>> candidates;
    {
        std::lock_guard<std::mutex> lock(m_orderCacheLock);
        core_detail::forEachPiece(list, kRecordSeparator, [&](std::wstring_view record) {
            const int key = recordKey(record);
            const auto pushed = m_pushedAt.find(key);
            const std::uint64_t pushedAt = pushed == m_pushedAt.end() ? 0 : pushed->second;
            // Example with loadStarted 5 and m_listLoadedAt 3: an order pushed as number 6 is
            // skipped, as the push is newer. One pushed as 4 becomes a candidate even if its
            // record is unchanged. One pushed as 2 is skipped if its text equals the last list's.
            if (pushedAt > loadStarted)
                return true;
            if (pushedAt <= m_listLoadedAt) {
                const auto listed = m_listedRecords.find(key);
                if (listed != m_listedRecords.end() && listed->second == record)
                    return true;
            }
            // The view points into list, which therefore has to live until the loop below is done.
            candidates.emplace_back(key, record);
            return true;
        });
    }
    int reported = 0;
    for (const auto& [key, record] : candidates) {
        COrder order;
        order.Initialize(record);
        const int status = order.GetOrderStatus();
        bool known = false;
        bool same = false;
        {
            std::lock_guard<std::mutex> lock(m_orderCacheLock);
            // Stored even if the record is skipped below, so the same text is not examined again
            // next time.
            m_listedRecords.insert_or_assign(key, std::wstring(record));
            const auto cached = m_orders.find(key);
            known = cached != m_orders.end();
            same = known && sameRecord(cached->second, order);
        }
        if (same || status < OrderStatus::Open || status > OrderStatus::DoneLegDone)
            continue; // nothing new, or a record the order handling does not know
        if (known) {
            // A change the order stream missed: handled as its push would have been.
            OnOrderStatusChange(status, order);
            if (ITraderGui* g = gui())
                g->OnOrderStatusChange(status, order);
        } else {
            OnOrderHistory(status, order);
            if (ITraderGui* g = gui())
                g->OnOrderHistory(status, order);
        }
        ++reported;
    }
    {
        std::lock_guard<std::mutex> lock(m_orderCacheLock);
        // The count from before the load, not the present one: pushes that came in during the load
        // must still count as newer than this list.
        m_listLoadedAt = loadStarted;
    }
    return reported;
}

// Mode 0 stores the order and returns 2 if it was new or 3 if it replaced one; any other mode
// erases it and returns 1 if it was there, else 0. Storing goes by order_code, erasing by
// order_no, so both must carry the same number.
int CVukaCore::UpdateOrderCache(COrder& order, int mode)
{
    std::lock_guard<std::mutex> lock(m_orderCacheLock);
    if (mode != 0)
        return m_orders.erase(order.order_no) ? 1 : 0;
    const int key = leadingInt32(order.order_code);
    auto [it, inserted] = m_orders.try_emplace(key, order);
    if (inserted)
        return 2;
    it->second = order;
    return 3;
}

void CVukaCore::OnNetStatusChange(int which, int state)
{
    // Orders pushed while the order stream or the web service was away may be missing:
    // when either comes back, the order list is reconciled with the broker.
    if (which >= 0 && which <= 2) {
        // State 0 means up. The exchange finds the moment of change: 1 followed by 0 requests a
        // reconcile, another 0 does not. Stream 1 carries quotes, not orders, and is left out.
        const bool wasDown = m_down[which].exchange(state != 0);
        if (state == 0 && wasDown && which != 1)
            RequestOrderReconcile();
    }
    if (ITraderGui* g = gui())
        g->OnNetStatusChange(which, state);
}

void CVukaCore::OnOrderStatusChange(int status, COrder& order)
{
    switch (status) {
    case 1: case 2: case 3: case 4: case 9:
        UpdateOrderCache(order, 0);
        break;
    case 10:
        // A combined order is withdrawn with both legs ("WD"/"WD"). When a modification
        // withdrew it, its replacement waits for exactly this push, as for status 5.
        if (UpdateOrderCache(order, 1)) {
            // The action is set only for the copy that goes into the queue and is reset at once,
            // so neither the cache nor the GUI sees a Modify.
            order.action = OrderAction::Modify;
            QueueOrder(order);
            order.action = OrderAction::None;
        }
        UpdateOrderCache(order, 0);
        break;
    case 5:
        // An order that is not cached is left alone here: no follow-up, no cache entry, no
        // refresh.
        if (UpdateOrderCache(order, 1)) {
            order.action = OrderAction::Modify;
            QueueOrder(order);
            order.action = OrderAction::None;
            UpdateOrderCache(order, 0);
            UpdateOpenPosition();
        }
        break;
    case 6: case 11: case 12:
        // Erasing first drops the entry under order_no before the order is stored under its
        // order_code.
        UpdateOrderCache(order, 1);
        UpdateOrderCache(order, 0);
        break;
    case 7:
        UpdateOrderCache(order, 1);
        UpdateOrderCache(order, 0);
        UpdateOpenPosition();
        break;
    case 8:
        UpdateOrderCache(order, 0);
        UpdateOpenPosition();
        break;
    case 13:
        if (UpdateOrderCache(order, 1)) {
            UpdateOrderCache(order, 0);
            UpdateOpenPosition();
        }
        break;
    default:
        break;
    }
}

void CVukaCore::OnOrderHistory(int status, COrder& order)
{
    // Listed orders only fill the cache; unlike a status change, they trigger neither a follow-up
    // nor a position refresh.
    if (status >= 1 && status <= 13)
        UpdateOrderCache(order, 0);
}

void CVukaCore::OnOpenPositionChange(CPosition* position)
{
    ITraderGui* g = gui();
    if (g && position) {
        // The GUI gets a local copy that is valid only during the call, and its edits do not reach
        // the core's own position.
        CPosition copy(*position);
        g->OnOpenPositionChange(&copy);
    }
}

void CVukaCore::OnSummaryChange(CSummary* summary)
{
    ITraderGui* g = gui();
    if (g && summary) {
        CSummary copy(*summary);
        g->OnSummaryChange(&copy);
    }
}

// ---- orders ----

int CVukaCore::InputOrder(COrder& order)
{
    // The 0 returned below only means that the order was handed over; the outcome arrives later
    // through OnOrderStatusChange.
    order.action = OrderAction::Send;
    QueueOrder(order);
    return 0;
}

int CVukaCore::CancelOrder(int orderNo)
{
    COrder order;
    // The number is enough: the withdrawal uses only it and the user ID.
    order.order_no = orderNo;
    order.action = OrderAction::Cancel;
    QueueOrder(order);
    return 0;
}

int CVukaCore::ModifyOrder(int orderNo, COrder& order)
{
    order.action = OrderAction::Modify;
    // order_no names the order to withdraw, while status and order_code, left as the caller set
    // them, decide in processOrder how the change is made.
    order.order_no = orderNo;
    QueueOrder(order);
    return 0;
}

void CVukaCore::UpdateOpenPosition()
{
    m_workers->refreshRequest.set();
}

void CVukaCore::UpdateWorkingOrder(const std::wstring& account)
{
    ITraderGui* g = gui();
    if (!g)
        return;
    // Copied under the lock and reported after it is released, so the GUI may call GetOrderCache
    // from its callback.
    std::vector<COrder> orders;
    {
        std::lock_guard<std::mutex> lock(m_orderCacheLock);
        for (const auto& entry : m_orders)
            if (account == L"ALL" || entry.second.accode == account)
                orders.push_back(entry.second);
    }
    for (COrder& order : orders)
        g->OnOrderHistory(order.GetOrderStatus(), order);
}

void CVukaCore::UpdateTradeHistory() {}

bool CVukaCore::GetOrderCache(int orderNo, COrder& order)
{
    std::lock_guard<std::mutex> lock(m_orderCacheLock);
    auto it = m_orders.find(orderNo);
    if (it == m_orders.end())
        return false;
    order = it->second;
    return true;
}
