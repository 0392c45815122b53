#pragma once

#include "core/CoreSettings.h"
#include "core/Export.h"
#include "core/Order.h"
#include "core/Soap.h"

#include <string>

// The broker's web service: one operation per web method. Each builds the method's
// request in the service namespace, invokes it and converts the result text.
// Keeps the credentials of the last CheckLogin for ReLogin.
class VUKA_CORE_API CSoapInterface : public CSoap
{
public:
    explicit CSoapInterface(HttpSettings http = {}, HttpTimeouts timeouts = {});
    // Takes the HTTP settings, the namespace and (when not empty) the endpoint.
    explicit CSoapInterface(const CoreSettings& settings, HttpTimeouts timeouts = {});

    void SetNamespace(const std::wstring& serviceNamespace);
    std::wstring GetNamespace() const;

    std::wstring CheckLogin(const std::wstring& userId, const std::wstring& password,
                            const std::wstring& computerName);
    void LogOut(const std::wstring& userId);
    std::wstring ChangePwd(const std::wstring& userId, const std::wstring& oldPassword,
                           const std::wstring& newPassword);
    std::wstring GetUserType(const std::wstring& userId);
    std::wstring GetAcct(const std::wstring& userId);
    std::wstring GetAllBalance(const std::wstring& accountCode);
    std::wstring GetDefaultContracts();
    std::wstring GetExchRate();
    std::wstring RecoverOrders(const std::wstring& userId);
    // `userId` and `password` are the logged-in user's (sent as "inputBy" and "password").
    // `outcomeUnknown` (when given) is set when no reply came after the request may have
    // reached the broker: the broker may have taken the order.
    int InputOrder(const COrder& order, const std::wstring& userId, const std::wstring& password,
                   bool* outcomeUnknown = nullptr);
    int Amend_ComboOrder(const COrder& order, const std::wstring& userId, const std::wstring& password);
    int WithdrawOrder(int orderNo, const std::wstring& withdrawBy);
    std::wstring GetOpenPositions(const std::wstring& accountCode);
    std::wstring GetOpenPositions_BreakDown(const std::wstring& accountCode, const std::wstring& contract);
    std::wstring GetHeartBeat();
    bool Supervisor_ApproveOrder(int orderNo, const std::wstring& message);
    bool Supervisor_RejectOrder(int orderNo, const std::wstring& message, const std::wstring& withdrawBy);
    bool Supervisor_ManualApproveOrder(int orderNo, double donePrice);
    bool Supervisor_ManualReInputOrder(int orderNo);
    std::wstring GetSS2_OrderConfirmKey(const std::wstring& userId);
    std::wstring GetChartData(int row, const std::wstring& contract, int lastId, int chartType);
    std::wstring GetChartDataByInterval(const std::wstring& dateFrom, const std::wstring& dateTo,
                                        const std::wstring& contract, int chartType);
    std::wstring GetMarginReq_PerContract();
    std::wstring GetWDSIP();

    // Logs in again with the last CheckLogin's credentials on a new HTTP client for the
    // same endpoint: 1 when the broker answers "P", else 0.
    int ReLogin();
    // After a password change of the logged-in user: ReLogin uses the new password.
    void UpdateLoginPassword(const std::wstring& userId, const std::wstring& newPassword);

private:
    CSoapRequest request(const char* method) const;
    static void addChannelTrio(CSoapRequest& request);
    static void addOrderParameters(CSoapRequest& request, const COrder& order, const std::wstring& userId,
                                   const std::wstring& password);
    static int replyInt(const std::wstring& reply);

    std::wstring m_namespace;
    std::wstring m_lastUserId;
    std::wstring m_lastPassword;
    std::wstring m_lastComputerName;
};
