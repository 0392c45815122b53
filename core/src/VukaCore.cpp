#include "core/VukaCore.h"

#include "core/BrokerText.h"
#include "core/CoreSettingsLoader.h"
#include "core/LoginLists.h"
#include "core/WinHttpClient.h"

#include "SplitPieces.h"
#include "WideNumbers.h"

#include "platform/base/AutoResetEvent.h"
#include "platform/base/Debug.h"

#include <condition_variable>
#include <ctime>
#include <deque>
#include <new>
#include <thread>
#include <tuple>
#include <unistd.h>

using core_detail::leadingInt32;

std::chrono::milliseconds CoreClock::Length(std::chrono::milliseconds nominal)
{
    return nominal;
}

std::chrono::system_clock::time_point CoreClock::Now()
{
    return std::chrono::system_clock::now();
}

// The core as its stream subscribers and its positions see it.
class CVukaCore::Owner : public IStreamOwner, public IPositionOwner
{
public:
    explicit Owner(CVukaCore& core) : m_core(core) {}

    std::vector<CContract> StreamContracts() override
    {
        std::vector<CContract> contracts;
        std::lock_guard<std::mutex> lock(m_core.m_cacheLock);
        for (const auto& entry : m_core.m_contracts)
            contracts.push_back(entry.second);
        return contracts;
    }
    void OnStreamStatus(int which, int state) override { m_core.OnNetStatusChange(which, state); }
    std::wstring OrderStreamKeys() override { return m_core.m_soap->GetSS2_OrderConfirmKey(m_core.GetUserID()); }

    std::wstring QuoteValue(const std::wstring& contract, int fid) override { return m_core.m_fid->GetFidValue(contract, fid); }
    std::wstring CurrentAccount() override { return m_core.GetCurAccount(); }
    int CurrentUserType() override { return m_core.GetUserType(); }
    double ExchangeRate(const std::wstring& currency) override
    {
        std::lock_guard<std::mutex> lock(m_core.m_cacheLock);
        auto it = m_core.m_rates.find(currency);
        return it == m_core.m_rates.end() ? 0.0 : it->second;
    }
    std::wstring OpenPositionsReply(const std::wstring& account) override { return m_core.m_soap->GetOpenPositions(account); }
    std::wstring BalanceReply(const std::wstring& account) override { return m_core.m_soap->GetAllBalance(account); }
    std::wstring MarginReply() override { return m_core.m_soap->GetMarginReq_PerContract(); }
    void PositionChanged(CPosition* position) override { m_core.OnOpenPositionChange(position); }
    void SummaryChanged(CSummary* summary) override { m_core.OnSummaryChange(summary); }

private:
    CVukaCore& m_core;
};

// The order queue and the three worker threads with their events.
struct CVukaCore::Workers
{
    std::mutex threadLock; // start and stop
    std::thread order;
    std::thread heartbeat;
    std::thread refresh;

    std::mutex queueLock;
    std::condition_variable queueReady;
    std::deque<COrder> queue;
    bool orderStop = false;
    bool accepting = false; // the order thread runs and takes orders

    platform::AutoResetEvent heartbeatStop;
    platform::AutoResetEvent refreshStop;
    platform::AutoResetEvent refreshRequest;
    std::atomic<bool> reconcileRequest{false};
};

namespace {

std::wstring hostName()
{
    char name[257] = {};
    if (gethostname(name, sizeof(name) - 1) != 0)
        return {};
    std::wstring wide;
    for (const char* p = name; *p; ++p)
        wide.push_back(static_cast<unsigned char>(*p));
    return wide;
}

void progressStep(ILoginGui* progress, int step)
{
    if (progress)
        progress->OnLoginProgress(step);
}

int failureStatusOf(int action)
{
    switch (action) {
    case OrderAction::Send: return OrderStatus::SendFailed;
    case OrderAction::Cancel: return OrderStatus::CancelFailed;
    case OrderAction::Modify: return OrderStatus::ModifyFailed;
    default: return 0;
    }
}

// The order number of an order record: the integer value of its first field.
int recordKey(std::wstring_view record)
{
    std::wstring_view first = record;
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

// The order the status handling queues again when the broker confirms a withdrawal:
// it only triggers the waiting follow-up and means nothing on its own.
bool isFollowUpTrigger(const COrder& order)
{
    return order.action == OrderAction::Modify && order.status == L"WD";
}

void joinUnlessSelf(std::thread& thread)
{
    if (!thread.joinable())
        return;
    if (thread.get_id() == std::this_thread::get_id())
        thread.detach(); // stopping from inside its own callback: it ends when that returns
    else
        thread.join();
}

} // namespace

CVukaCore::CVukaCore(CoreSettings settings, CoreDependencies dependencies)
    : m_settings(std::move(settings)),
      m_clock(dependencies.clock ? std::move(dependencies.clock) : std::make_shared<CoreClock>()),
      m_computerName(dependencies.computerName.empty() ? hostName() : std::move(dependencies.computerName)),
      m_soap(dependencies.webService ? std::move(dependencies.webService)
                                     : std::make_unique<CSoapInterface>(m_settings.http)),
      m_owner(std::make_unique<Owner>(*this)),
      m_positions(std::make_unique<COpenPosition>(*m_owner)),
      m_summaries(std::make_unique<CSummaryStatus>(*m_owner, *m_positions)),
      m_fid(std::make_unique<CFidSubscriber>(*m_owner, m_settings.stream, dependencies.streamFactory)),
      m_orderStream(std::make_unique<COrderSubscriber>(*m_owner, m_settings.stream, dependencies.streamFactory)),
      m_workers(std::make_unique<Workers>())
{
}

CVukaCore::~CVukaCore()
{
    StopWorkerThreads();
    m_fid->Stop();
    m_orderStream->Close();
}

// ---- session ----

bool CVukaCore::Initialize(ITraderGui* gui)
{
    if (!gui)
        return false;
    if (!m_settings.endpointUrl.empty() && !WinHttpClient::IsHttpsUrl(m_settings.endpointUrl)) {
        platform::debugOutput("CVukaCore: refused: the web-service endpoint must be an https:// URL");
        return false;
    }
    m_gui.store(gui);
    if (!m_settings.endpointUrl.empty())
        m_soap->SetUrl(m_settings.endpointUrl);
    if (!m_settings.soapNamespace.empty())
        m_soap->SetNamespace(m_settings.soapNamespace);
    if (!m_fid->Initialize())
        return false;
    if (!m_orderStream->Initialize())
        return false;
    m_orderStream->RemoveAdapter(this);
    m_orderStream->AddAdapter(this);
    m_fid->RemoveAdapter(m_positions.get());
    m_fid->AddAdapter(m_positions.get());
    m_initialized.store(true);
    return true;
}

int CVukaCore::Login(const std::wstring& userId, const std::wstring& password, ILoginGui* progress)
{
    if (!m_initialized.load())
        return LoginResult::Unknown;
    // The password goes out with the first call: only ever over https.
    if (!WinHttpClient::IsHttpsUrl(m_soap->GetUrl())) {
        platform::debugOutput("CVukaCore: login refused: the web-service endpoint must be an https:// URL");
        return LoginResult::Unknown;
    }
    const std::wstring computer = m_computerName.substr(0, 256);
    const std::wstring reply = m_soap->CheckLogin(userId, password, computer);
    if (reply != L"P") {
        if (reply == L"X")
            return LoginResult::Locked;
        if (reply == L"F")
            return LoginResult::Failed;
        if (reply == L"S")
            return LoginResult::Suspended;
        return LoginResult::Unknown;
    }
    progressStep(progress, 20);
    for (auto& down : m_down)
        down.store(false);
    OnNetStatusChange(0, 0);

    progressStep(progress, 30);
    const std::wstring typeReply = m_soap->GetUserType(userId);
    const int type = typeReply == L"0" ? UserType::Supervisor
                     : typeReply == L"2" ? UserType::AccountExecutive
                                         : UserType::Client;
    std::map<std::wstring, CAccount> accounts = ParseAccountList(m_soap->GetAcct(userId));
    {
        std::lock_guard<std::mutex> lock(m_cacheLock);
        m_userId = userId;
        m_password = password;
        m_userType = type;
        m_accounts = std::move(accounts);
        if (!m_accounts.empty())
            m_curAccount = m_accounts.begin()->first;
    }

    progressStep(progress, 40);
    std::map<std::wstring, CContract> contracts = ParseContractList(m_soap->GetDefaultContracts());
    std::map<std::wstring, double> rates = ParseRateList(m_soap->GetExchRate());
    {
        std::lock_guard<std::mutex> lock(m_cacheLock);
        m_contracts = std::move(contracts);
        m_rates = std::move(rates);
    }

    progressStep(progress, 50);
    std::vector<COrder> recovered;
    const std::wstring orderList = m_soap->RecoverOrders(userId);
    ParseOrderList(orderList, recovered);
    rememberOrderList(orderList);
    for (COrder& order : recovered) {
        const int status = order.GetOrderStatus();
        OnOrderHistory(status, order);
        if (ITraderGui* g = gui())
            g->OnOrderHistory(status, order);
    }

    progressStep(progress, 70);
    if (m_fid->Subscribe() != 0)
        return LoginResult::Suspended;
    if (m_fid->IsOpen())
        OnNetStatusChange(1, 0);
    if (m_orderStream->Subscribe() != 0)
        return LoginResult::Suspended;
    if (m_orderStream->IsOpen())
        OnNetStatusChange(2, 0);

    progressStep(progress, 75);
    platform::debugOutput("OpenPosiontion Initialize");
    if (type == UserType::Client)
        m_positions->Load();
    platform::debugOutput("Initialize OK!");

    progressStep(progress, 80);
    m_summaries->Initialize();

    m_online.store(true);
    StartWorkerThreads();
    return LoginResult::Ok;
}

int CVukaCore::Logout(ILoginGui* progress)
{
    if (!m_online.exchange(false))
        return 1;
    StopWorkerThreads();
    m_fid->StopDispatch();
    m_soap->LogOut(GetUserID());
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    progressStep(progress, 21);
    m_fid->Unsubscribe();
    m_orderStream->Unsubscribe();
    progressStep(progress, 41);
    progressStep(progress, 61);
    // Everything learnt for this user goes, so that the next user (on the same core)
    // can never read it: the threads that fill these caches have stopped above.
    {
        std::lock_guard<std::mutex> lock(m_cacheLock);
        m_userType = UserType::Client;
        m_userId.clear();
        m_password.clear();
        m_curAccount.clear();
        m_accounts.clear();
        m_contracts.clear();
        m_rates.clear();
    }
    {
        std::lock_guard<std::mutex> lock(m_orderCacheLock);
        m_orders.clear();
        m_pushedAt.clear();
        m_listedRecords.clear();
    }
    m_positions->Clear();
    m_summaries->Clear();
    return 0;
}

void CVukaCore::Release()
{
    StopWorkerThreads();
    m_fid->Stop();
    m_orderStream->Close();
    {
        std::lock_guard<std::mutex> lock(m_orderCacheLock);
        m_orders.clear();
    }
    delete this;
}

int CVukaCore::ChangePwd(const std::wstring& userId, const std::wstring& oldPassword, const std::wstring& newPassword)
{
    if (m_soap->ChangePwd(userId, oldPassword, newPassword) != L"P")
        return -1;
    {
        std::lock_guard<std::mutex> lock(m_cacheLock);
        if (userId == m_userId)
            m_password = newPassword;
    }
    m_soap->UpdateLoginPassword(userId, newPassword);
    return 0;
}

bool CVukaCore::IsOnline()
{
    return m_online.load();
}

// ---- worker threads ----

void CVukaCore::StartWorkerThreads()
{
    Workers& w = *m_workers;
    std::lock_guard<std::mutex> lock(w.threadLock);
    if (!w.order.joinable()) {
        {
            std::lock_guard<std::mutex> queueLock(w.queueLock);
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
        w.orderStop = true;
    }
    w.queueReady.notify_all();
    if (w.heartbeat.joinable())
        w.heartbeatStop.set();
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
        COrder copy(order);
        reportFailure(status, copy);
    }
}

void CVukaCore::orderLoop()
{
    Workers& w = *m_workers;
    std::map<int, COrder> followUps;
    for (;;) {
        COrder order;
        {
            std::unique_lock<std::mutex> lock(w.queueLock);
            w.queueReady.wait(lock, [&] { return w.orderStop || !w.queue.empty(); });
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
        if (order.status == L"DN") {
            if (m_soap->Amend_ComboOrder(order, user, password) <= 0)
                reportFailure(OrderStatus::ModifyFailed, order);
        } else if (order.status == L"WD") {
            auto it = followUps.find(order.order_no);
            if (it == followUps.end())
                break;
            COrder next = std::move(it->second);
            followUps.erase(it);
            if (m_soap->InputOrder(next, user, password) <= 0)
                reportFailure(OrderStatus::ModifyFailed, order);
        } else {
            const int key = leadingInt32(order.order_code);
            if (!followUps.try_emplace(key, order).second) {
                // A modification of this order is already waiting for its withdrawal.
                reportFailure(OrderStatus::ModifyFailed, order);
                break;
            }
            if (m_soap->WithdrawOrder(order.order_no, user) <= 0) {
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
        if (++passes >= 12) {
            passes = 0;
            if (m_soap->GetHeartBeat() == L"T") {
                OnNetStatusChange(0, 0);
            } else {
                OnNetStatusChange(0, 1);
                m_soap->ReLogin();
            }
        }
        if (w.heartbeatStop.waitFor(m_clock->Length(std::chrono::milliseconds(1000))))
            return;
    }
}

void CVukaCore::refreshLoop()
{
    Workers& w = *m_workers;
    w.refreshRequest.set();
    if (w.refreshStop.tryWait())
        return;
    for (;;) {
        if (w.reconcileRequest.exchange(false))
            ReconcileOrders();
        if (w.refreshRequest.tryWait()) {
            m_positions->Load();
            m_summaries->Load();
        }
        m_positions->Recalculate(*m_summaries);
        if (w.refreshStop.waitFor(m_clock->Length(std::chrono::milliseconds(1000))))
            return;
    }
}

// ---- order status ----

int CVukaCore::ReceiveWHData(const CFidData* data)
{
    if (!data || data->fid != FieldId::OrderPush)
        return 0;
    std::vector<COrder> orders;
    ParseOrderList(data->value, orders);
    std::lock_guard<std::mutex> apply(m_orderApplyLock);
    for (COrder& order : orders) {
        {
            std::lock_guard<std::mutex> lock(m_orderCacheLock);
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
    m_workers->reconcileRequest.store(true);
}

void CVukaCore::rememberOrderList(std::wstring_view list)
{
    std::lock_guard<std::mutex> lock(m_orderCacheLock);
    m_listedRecords.clear();
    core_detail::forEachPiece(list, kRecordSeparator, [this](std::wstring_view record) {
        m_listedRecords.insert_or_assign(recordKey(record), std::wstring(record));
        return true;
    });
    m_listLoadedAt = m_pushCount;
}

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
            if (pushedAt > loadStarted)
                return true;
            if (pushedAt <= m_listLoadedAt) {
                const auto listed = m_listedRecords.find(key);
                if (listed != m_listedRecords.end() && listed->second == record)
                    return true;
            }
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
        m_listLoadedAt = loadStarted;
    }
    return reported;
}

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
            order.action = OrderAction::Modify;
            QueueOrder(order);
            order.action = OrderAction::None;
        }
        UpdateOrderCache(order, 0);
        break;
    case 5:
        if (UpdateOrderCache(order, 1)) {
            order.action = OrderAction::Modify;
            QueueOrder(order);
            order.action = OrderAction::None;
            UpdateOrderCache(order, 0);
            UpdateOpenPosition();
        }
        break;
    case 6: case 11: case 12:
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
    if (status >= 1 && status <= 13)
        UpdateOrderCache(order, 0);
}

void CVukaCore::OnOpenPositionChange(CPosition* position)
{
    ITraderGui* g = gui();
    if (g && position) {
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
    order.action = OrderAction::Send;
    QueueOrder(order);
    return 0;
}

int CVukaCore::CancelOrder(int orderNo)
{
    COrder order;
    order.order_no = orderNo;
    order.action = OrderAction::Cancel;
    QueueOrder(order);
    return 0;
}

int CVukaCore::ModifyOrder(int orderNo, COrder& order)
{
    order.action = OrderAction::Modify;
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

// ---- supervisor and web data ----

bool CVukaCore::Supervisor_ApproveOrder(int orderNo, const std::wstring& message)
{
    return m_soap->Supervisor_ApproveOrder(orderNo, message);
}

bool CVukaCore::Supervisor_RejectOrder(int orderNo, const std::wstring& message, const std::wstring& rejectedBy)
{
    return m_soap->Supervisor_RejectOrder(orderNo, message, rejectedBy);
}

bool CVukaCore::Supervisor_ManualApproveOrder(int orderNo, double donePrice)
{
    return m_soap->Supervisor_ManualApproveOrder(orderNo, donePrice);
}

bool CVukaCore::Supervisor_ManualReInputOrder(int orderNo)
{
    return m_soap->Supervisor_ManualReInputOrder(orderNo);
}

std::wstring CVukaCore::GetChartData(int row, const std::wstring& contract, int lastId, int chartType)
{
    return m_soap->GetChartData(row, contract, lastId, chartType);
}

std::wstring CVukaCore::GetChartDataByTime(const std::wstring& from, const std::wstring& to,
                                           const std::wstring& contract, int chartType)
{
    return m_soap->GetChartDataByInterval(from, to, contract, chartType);
}

std::wstring CVukaCore::GetMarginReq_PerContract()
{
    return m_soap->GetMarginReq_PerContract();
}

std::wstring CVukaCore::GetOpenPositions_BreakDown(const std::wstring& account, const std::wstring& contract)
{
    return m_soap->GetOpenPositions_BreakDown(account, contract);
}

std::wstring CVukaCore::GetOpenPosition_All(const std::wstring& account)
{
    return m_soap->GetOpenPositions(account);
}

std::wstring CVukaCore::GetWDSIP()
{
    return m_soap->GetWDSIP();
}

// ---- streams ----

int CVukaCore::AddAdapter(IWHClientAdapter* listener, const std::wstring&, int)
{
    return m_fid->AddAdapter(listener);
}

int CVukaCore::RemoveAdapter(IWHClientAdapter* listener, int)
{
    m_fid->RemoveAdapter(listener);
    return 0;
}

int CVukaCore::UpdateAdapter(IWHClientAdapter* listener)
{
    return m_fid->UpdateAdapter(listener);
}

int CVukaCore::UpdateAdapter(const std::wstring& contract, IWHClientAdapter* listener)
{
    return m_fid->UpdateAdapter(contract, listener);
}

std::wstring CVukaCore::GetFidValue(const std::wstring& contract, int fid)
{
    return m_fid->GetFidValue(contract, fid);
}

int CVukaCore::Reconnect(int stream)
{
    if (stream == 1)
        return m_fid->Reconnect();
    if (stream == 2)
        return m_orderStream->Reconnect();
    return 0;
}

// ---- getters ----

int CVukaCore::GetConnectID(int)
{
    return 0;
}

int CVukaCore::GetUserType()
{
    std::lock_guard<std::mutex> lock(m_cacheLock);
    return m_userType;
}

std::wstring CVukaCore::GetAECode(const std::wstring& account)
{
    std::lock_guard<std::mutex> lock(m_cacheLock);
    auto it = m_accounts.find(account);
    return it == m_accounts.end() ? std::wstring() : it->second.ae_code;
}

std::wstring CVukaCore::GetPassWord()
{
    std::lock_guard<std::mutex> lock(m_cacheLock);
    return m_password;
}

std::wstring CVukaCore::GetUserID()
{
    std::lock_guard<std::mutex> lock(m_cacheLock);
    return m_userId;
}

std::wstring CVukaCore::GetACName(const std::wstring& account)
{
    std::lock_guard<std::mutex> lock(m_cacheLock);
    auto it = m_accounts.find(account);
    return it == m_accounts.end() ? std::wstring() : it->second.name;
}

bool CVukaCore::SetCurAccount(const std::wstring& account)
{
    std::lock_guard<std::mutex> lock(m_cacheLock);
    if (m_accounts.find(account) == m_accounts.end())
        return false;
    m_curAccount = account;
    return true;
}

std::wstring CVukaCore::GetCurAccount()
{
    std::lock_guard<std::mutex> lock(m_cacheLock);
    return m_curAccount;
}

double CVukaCore::GetContractPips(const std::wstring& contract)
{
    std::lock_guard<std::mutex> lock(m_cacheLock);
    auto it = m_contracts.find(contract);
    return it == m_contracts.end() ? 0.0 : it->second.pips;
}

int CVukaCore::GetContractLotSize(const std::wstring& contract)
{
    std::lock_guard<std::mutex> lock(m_cacheLock);
    auto it = m_contracts.find(contract);
    return it == m_contracts.end() ? 0 : it->second.lot_size;
}

std::wstring CVukaCore::GetServerTime()
{
    const std::time_t now = std::chrono::system_clock::to_time_t(m_clock->Now());
    std::tm local{};
    localtime_r(&now, &local);
    char text[32] = {};
    std::strftime(text, sizeof(text), "%m/%d/%Y %H:%M:%S", &local);
    std::wstring wide;
    for (const char* p = text; *p; ++p)
        wide.push_back(static_cast<unsigned char>(*p));
    return wide;
}

bool CVukaCore::GetAccountCache(std::map<std::wstring, CAccount>& accounts)
{
    std::lock_guard<std::mutex> lock(m_cacheLock);
    if (m_accounts.empty())
        return false;
    accounts = m_accounts;
    return true;
}

bool CVukaCore::GetContractCache(std::map<std::wstring, CContract>& contracts)
{
    std::lock_guard<std::mutex> lock(m_cacheLock);
    if (m_contracts.empty())
        return false;
    contracts = m_contracts;
    return true;
}

bool CVukaCore::GetPosition(const std::wstring& contract, CPosition& position)
{
    return m_positions->Get(contract, position);
}

bool CVukaCore::GetSummary(const std::wstring& currency, CSummary& summary)
{
    return m_summaries->Get(currency, summary);
}

// ---- factory ----

ITradeCore* CreateTradeCore(const CoreSettings& settings)
{
    try {
        return new CVukaCore(settings);
    } catch (...) {
        return nullptr;
    }
}

ITradeCore* CreateTradeCore()
{
    try {
        return CreateTradeCore(LoadCoreSettings());
    } catch (...) {
        return nullptr;
    }
}
