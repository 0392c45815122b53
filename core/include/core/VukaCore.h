#pragma once

#include "core/CoreSettings.h"
#include "core/Export.h"
#include "core/FidSubscriber.h"
#include "core/OpenPosition.h"
#include "core/SoapInterface.h"
#include "core/TradeCore.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

// Time as the core's worker threads see it. The heartbeat and refresh threads wait
// Length(1000 ms) per pass; a test clock makes those waits short.
class VUKA_CORE_API CoreClock
{
public:
    virtual ~CoreClock() = default;
    virtual std::chrono::milliseconds Length(std::chrono::milliseconds nominal);
    virtual std::chrono::system_clock::time_point Now();
};

// What the core is built on; every member may be left empty for the real one.
struct CoreDependencies
{
    std::unique_ptr<CSoapInterface> webService; // null: a client made from the settings
    HVTCreateClientFunc streamFactory = nullptr; // null: the streaming library's factory
    std::shared_ptr<CoreClock> clock;            // null: real time
    std::wstring computerName;                   // empty: the host's name
};

// The trading core: the session with the broker, the caches, the stream subscribers,
// the order queue and the order, heartbeat and refresh threads.
class VUKA_CORE_API CVukaCore : public IWHClientAdapter, public ITradeCore
{
public:
    explicit CVukaCore(CoreSettings settings, CoreDependencies dependencies = {});
    ~CVukaCore() override;
    CVukaCore(const CVukaCore&) = delete;
    CVukaCore& operator=(const CVukaCore&) = delete;

    // The order push (field id 1) from the order stream: 1 for a push, else 0.
    int ReceiveWHData(const CFidData* data) override;
    // Mode 0 stores the order under the number in its order_code (2 new, 3 replaced);
    // any other mode removes the entry of its order_no (1 removed, 0 none).
    virtual int UpdateOrderCache(COrder& order, int mode);
    virtual void OnNetStatusChange(int which, int state);
    virtual void OnOrderStatusChange(int status, COrder& order);
    virtual void OnOrderHistory(int status, COrder& order);
    virtual void OnOpenPositionChange(CPosition* position);
    virtual void OnSummaryChange(CSummary* summary);

    // ITradeCore
    bool Initialize(ITraderGui* gui) override;
    void Release() override;
    int Login(const std::wstring& userId, const std::wstring& password, ILoginGui* progress) override;
    int Logout(ILoginGui* progress) override;
    int ChangePwd(const std::wstring& userId, const std::wstring& oldPassword,
                  const std::wstring& newPassword) override;
    bool IsOnline() override;
    int InputOrder(COrder& order) override;
    int CancelOrder(int orderNo) override;
    int ModifyOrder(int orderNo, COrder& order) override;
    bool Supervisor_ApproveOrder(int orderNo, const std::wstring& message) override;
    bool Supervisor_RejectOrder(int orderNo, const std::wstring& message, const std::wstring& rejectedBy) override;
    bool Supervisor_ManualApproveOrder(int orderNo, double donePrice) override;
    bool Supervisor_ManualReInputOrder(int orderNo) override;
    int AddAdapter(IWHClientAdapter* listener, const std::wstring& contract, int flag) override;
    int RemoveAdapter(IWHClientAdapter* listener, int flag) override;
    int UpdateAdapter(IWHClientAdapter* listener) override;
    int UpdateAdapter(const std::wstring& contract, IWHClientAdapter* listener) override;
    void UpdateOpenPosition() override;
    void UpdateWorkingOrder(const std::wstring& account) override;
    void UpdateTradeHistory() override;
    int GetConnectID(int which) override;
    int GetUserType() override;
    std::wstring GetAECode(const std::wstring& account) override;
    std::wstring GetPassWord() override;
    std::wstring GetUserID() override;
    std::wstring GetACName(const std::wstring& account) override;
    bool SetCurAccount(const std::wstring& account) override;
    std::wstring GetCurAccount() override;
    double GetContractPips(const std::wstring& contract) override;
    int GetContractLotSize(const std::wstring& contract) override;
    std::wstring GetFidValue(const std::wstring& contract, int fid) override;
    std::wstring GetServerTime() override;
    bool GetOrderCache(int orderNo, COrder& order) override;
    bool GetAccountCache(std::map<std::wstring, CAccount>& accounts) override;
    bool GetContractCache(std::map<std::wstring, CContract>& contracts) override;
    bool GetPosition(const std::wstring& contract, CPosition& position) override;
    bool GetSummary(const std::wstring& currency, CSummary& summary) override;
    std::wstring GetChartData(int row, const std::wstring& contract, int lastId, int chartType) override;
    std::wstring GetChartDataByTime(const std::wstring& from, const std::wstring& to, const std::wstring& contract,
                                    int chartType) override;
    std::wstring GetMarginReq_PerContract() override;
    std::wstring GetOpenPositions_BreakDown(const std::wstring& account, const std::wstring& contract) override;
    std::wstring GetOpenPosition_All(const std::wstring& account) override;
    int Reconnect(int stream) override;

    // Appends a copy of the order to the order queue. While the order thread is not
    // running the order is not kept: a send, cancel or modify is reported as failed.
    void QueueOrder(const COrder& order);
    CSoapInterface& GetWebService() { return *m_soap; }
    CFidSubscriber& GetWhirlo() { return *m_fid; }
    COrderSubscriber& GetOrderSubscriber() { return *m_orderStream; }
    COpenPosition& GetOpenPosition() { return *m_positions; }
    CSummaryStatus& GetSummaryStatus() { return *m_summaries; }
    std::wstring GetWDSIP();
    // True while the worker threads run (tests).
    bool WorkerThreadsRunning() const;

    // Reloads the orders with the loader the login uses and brings the order cache and
    // the terminal up to date: orders the client never heard of are reported as history,
    // orders whose record changed as a status change; an order a push changed while the
    // list was loading keeps the push. Nothing is sent to the broker but the reload.
    // Returns the orders reported. Runs on the caller's thread.
    int ReconcileOrders();
    // Asks the refresh thread to reconcile the order list soon (after an outage of the
    // order stream or the web service, or a send whose outcome is unknown).
    void RequestOrderReconcile();
    // Reconciliations run so far (tests).
    int ReconcileCount() const { return m_reconciles.load(); }

private:
    class Owner;
    struct Workers;

    void StartWorkerThreads();
    void StopWorkerThreads();
    void orderLoop();
    void heartbeatLoop();
    void refreshLoop();
    void processOrder(COrder& order, std::map<int, COrder>& followUps);
    void reportFailure(int status, COrder& order);
    // Keeps the records of an order list loaded from the broker (the login's).
    void rememberOrderList(std::wstring_view list);
    ITraderGui* gui() const { return m_gui.load(); }

    CoreSettings m_settings;
    std::shared_ptr<CoreClock> m_clock;
    std::wstring m_computerName;
    std::atomic<ITraderGui*> m_gui{nullptr};
    std::atomic<bool> m_online{false};
    std::atomic<bool> m_initialized{false};

    // The user and the caches, under one lock.
    mutable std::mutex m_cacheLock;
    std::wstring m_curAccount;
    std::wstring m_userId;
    std::wstring m_password;
    int m_userType = 0;
    std::map<std::wstring, CAccount> m_accounts;
    std::map<std::wstring, CContract> m_contracts;
    std::map<std::wstring, double> m_rates;

    mutable std::mutex m_orderCacheLock;
    std::map<int, COrder> m_orders;
    // When a push last changed each cached order (a count of pushes), under m_orderCacheLock.
    std::map<int, std::uint64_t> m_pushedAt;
    std::uint64_t m_pushCount = 0;
    // The record text of each order in the last order list loaded from the broker (at
    // login or by a reconciliation), which the cache holds unless a push came since the
    // load began (m_listLoadedAt, a count of pushes); under m_orderCacheLock. A record
    // unchanged since that list is passed over without being parsed.
    std::map<int, std::wstring> m_listedRecords;
    std::uint64_t m_listLoadedAt = 0;
    // Held while a push or a reconciliation changes the order cache and tells the
    // terminal, so the terminal hears the changes of one order in the cache's order.
    std::mutex m_orderApplyLock;
    // Outages seen (web service, price stream, order stream) that are not over yet.
    std::atomic<bool> m_down[3] = {false, false, false};
    std::atomic<int> m_reconciles{0};

    std::unique_ptr<CSoapInterface> m_soap;
    std::unique_ptr<Owner> m_owner;
    std::unique_ptr<COpenPosition> m_positions;
    std::unique_ptr<CSummaryStatus> m_summaries;
    std::unique_ptr<CFidSubscriber> m_fid;
    std::unique_ptr<COrderSubscriber> m_orderStream;
    std::unique_ptr<Workers> m_workers;
};
