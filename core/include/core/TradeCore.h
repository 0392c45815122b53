#pragma once

#include "core/Export.h"
#include "core/Order.h"
#include "core/Records.h"

#include <map>
#include <string>

// Listener of streamed values: quotes (one field of one contract per call) and order
// pushes. The record is valid only during the call; the result is ignored by callers.
class VUKA_CORE_API IWHClientAdapter
{
public:
    virtual int ReceiveWHData(const CFidData* data) = 0;

public:
    virtual ~IWHClientAdapter() = default;
};

// The terminal's callbacks from the core. They arrive on the core's threads, on the
// streaming library's threads and, during Login, UpdateAdapter and UpdateWorkingOrder,
// on the calling thread. Records are the core's and valid only during the call; no
// core lock is held while one of these runs, so they may call back into the core.
class VUKA_CORE_API ITraderGui
{
public:
    // which: 0 web service, 1 price stream, 2 order stream; state: 0 up, 1 down.
    virtual void OnNetStatusChange(int which, int state) = 0;
    virtual void OnOrderHistory(int status, COrder& order) = 0;
    // Status 1..13 from the order stream, or from reconciling the order list with the
    // broker after an outage; 14, 15, 16 when sending, cancelling or modifying the order
    // failed; 17 when no reply to a send came and the broker may have taken the order
    // (the reconciliation that follows shows whether it did).
    virtual void OnOrderStatusChange(int status, COrder& order) = 0;
    virtual void OnOpenPositionChange(CPosition* position) = 0;
    virtual void OnSummaryChange(CSummary* summary) = 0;

public:
    virtual ~ITraderGui() = default;
};

// Progress of Login (20, 30, 40, 50, 70, 75, 80) and Logout (21, 41, 61).
class VUKA_CORE_API ILoginGui
{
public:
    virtual void OnLoginProgress(int step) = 0;

public:
    virtual ~ILoginGui() = default;
};

// Login results.
namespace LoginResult {
inline constexpr int Ok = 0;
inline constexpr int Locked = 1;        // reply "X"
inline constexpr int Failed = 2;        // reply "F"
inline constexpr int Suspended = 3;     // reply "S", or a stream subscription failed
inline constexpr int Unknown = -1;      // any other reply, an unreachable service
} // namespace LoginResult

// User types.
namespace UserType {
inline constexpr int Supervisor = 0;
inline constexpr int Client = 1;
inline constexpr int AccountExecutive = 2;
} // namespace UserType

// The trading core as the terminal sees it. Text results are returned as copies.
class VUKA_CORE_API ITradeCore
{
public:
    virtual bool Initialize(ITraderGui* gui) = 0;
    // Stops every thread, closes the streams and destroys the object.
    virtual void Release() = 0;
    virtual int Login(const std::wstring& userId, const std::wstring& password, ILoginGui* progress) = 0;
    virtual int Logout(ILoginGui* progress) = 0;
    virtual int ChangePwd(const std::wstring& userId, const std::wstring& oldPassword,
                          const std::wstring& newPassword) = 0;
    virtual bool IsOnline() = 0;
    virtual int InputOrder(COrder& order) = 0;
    virtual int CancelOrder(int orderNo) = 0;
    virtual int ModifyOrder(int orderNo, COrder& order) = 0;
    virtual bool Supervisor_ApproveOrder(int orderNo, const std::wstring& message) = 0;
    virtual bool Supervisor_RejectOrder(int orderNo, const std::wstring& message, const std::wstring& rejectedBy) = 0;
    virtual bool Supervisor_ManualApproveOrder(int orderNo, double donePrice) = 0;
    virtual bool Supervisor_ManualReInputOrder(int orderNo) = 0;
    virtual int AddAdapter(IWHClientAdapter* listener, const std::wstring& contract, int flag) = 0;
    virtual int RemoveAdapter(IWHClientAdapter* listener, int flag) = 0;
    virtual int UpdateAdapter(IWHClientAdapter* listener) = 0;
    virtual int UpdateAdapter(const std::wstring& contract, IWHClientAdapter* listener) = 0;
    virtual void UpdateOpenPosition() = 0;
    virtual void UpdateWorkingOrder(const std::wstring& account) = 0;
    virtual void UpdateTradeHistory() = 0;
    virtual int GetConnectID(int which) = 0;
    virtual int GetUserType() = 0;
    virtual std::wstring GetAECode(const std::wstring& account) = 0;
    virtual std::wstring GetPassWord() = 0;
    virtual std::wstring GetUserID() = 0;
    virtual std::wstring GetACName(const std::wstring& account) = 0;
    virtual bool SetCurAccount(const std::wstring& account) = 0;
    virtual std::wstring GetCurAccount() = 0;
    virtual double GetContractPips(const std::wstring& contract) = 0;
    virtual int GetContractLotSize(const std::wstring& contract) = 0;
    virtual std::wstring GetFidValue(const std::wstring& contract, int fid) = 0;
    virtual std::wstring GetServerTime() = 0;
    virtual bool GetOrderCache(int orderNo, COrder& order) = 0;
    virtual bool GetAccountCache(std::map<std::wstring, CAccount>& accounts) = 0;
    virtual bool GetContractCache(std::map<std::wstring, CContract>& contracts) = 0;
    virtual bool GetPosition(const std::wstring& contract, CPosition& position) = 0;
    virtual bool GetSummary(const std::wstring& currency, CSummary& summary) = 0;
    virtual std::wstring GetChartData(int row, const std::wstring& contract, int lastId, int chartType) = 0;
    virtual std::wstring GetChartDataByTime(const std::wstring& from, const std::wstring& to,
                                            const std::wstring& contract, int chartType) = 0;
    virtual std::wstring GetMarginReq_PerContract() = 0;
    virtual std::wstring GetOpenPositions_BreakDown(const std::wstring& account, const std::wstring& contract) = 0;
    virtual std::wstring GetOpenPosition_All(const std::wstring& account) = 0;
    // 1: reconnect the price stream, 2: the order stream; 0 for any other value.
    virtual int Reconnect(int stream) = 0;

public:
    virtual ~ITradeCore() = default;
};

struct CoreSettings;

// Creates the core with the settings of the settings file and the environment
// (LoadCoreSettings); null when it cannot be created. The caller releases it with Release.
VUKA_CORE_API ITradeCore* CreateTradeCore();
// The same with the given settings.
VUKA_CORE_API ITradeCore* CreateTradeCore(const CoreSettings& settings);
