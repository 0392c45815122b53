/*
 * Offers the trading server's web methods as typed calls on top of CSoap. Each call builds a
 * request with the current namespace, adds its parameters and passes it to Invoke; the answer is
 * returned as text, as a number through replyInt, or as a bool for the supervisor actions. The
 * last login is remembered so that ReLogin can repeat it on a fresh client. The namespace and the
 * remembered login are guarded by the call lock of the base class, which is recursive because
 * methods holding it call Invoke, which takes it again.
 */
#include "core/SoapInterface.h"

#include "WideNumbers.h"

#include "platform/base/Text.h"

#include <cstdint>
#include <mutex>
#include <string_view>

// Sets up no client, so calls return an empty text until SetUrl has been called.
CSoapInterface::CSoapInterface(HttpSettings http, HttpTimeouts timeouts) : CSoap(std::move(http), timeouts) {}

CSoapInterface::CSoapInterface(const CoreSettings& settings, HttpTimeouts timeouts)
    : CSoap(settings.http, timeouts), m_namespace(settings.soapNamespace)
{
    // An empty endpoint leaves the object without a client, and SetUrl can still be called later.
    if (!settings.endpointUrl.empty())
        SetUrl(settings.endpointUrl);
}

void CSoapInterface::SetNamespace(const std::wstring& serviceNamespace)
{
    std::lock_guard<std::recursive_mutex> lock(CallLock());
    m_namespace = serviceNamespace;
}

std::wstring CSoapInterface::GetNamespace() const
{
    std::lock_guard<std::recursive_mutex> lock(CallLock());
    return m_namespace;
}

namespace {

// The web methods that only read (balances, rates, positions, orders, history, the
// heartbeat): they may share a kept-alive connection. Logging in and out, passwords,
// orders and every supervisor action are not among them.
bool isReadOnlyMethod(std::string_view method)
{
    static constexpr std::string_view kReadOnly[] = {
        "GetUserType",      "GetAcct",         "GetAllBalance",           "GetDefaultContracts",
        "GetExchRate",      "RecoverOrders",   "GetOpenPositions",        "GetOpenPositions_BreakDown",
        "GetHeartBeat",     "GetChartData",    "GetChartDataByInterval",  "GetMarginReq_PerContract",
        "GetWDSIP",         "GetSS2_OrderConfirmKey",
    };
    // Names must match exactly, including case. A method that is not listed counts as changing
    // state, so a new reading method is sent with connection reuse off until its name is added
    // above.
    for (std::string_view name : kReadOnly)
        if (name == method)
            return true;
    return false;
}

} // namespace

CSoapRequest CSoapInterface::request(const char* method) const
{
    // The namespace is copied into the request, so a later SetNamespace affects requests built
    // after it and not this one. The read-only mark set next reaches the client through
    // SetReuseConnection in Invoke.
    CSoapRequest r(method, platform::wideToUtf8(GetNamespace()));
    r.SetReadOnly(isReadOnlyMethod(method));
    return r;
}

void CSoapInterface::addChannelTrio(CSoapRequest& request)
{
    // Login and password are sent as empty elements instead of being left out. Order entry does
    // not use this helper: addOrderParameters writes its own channel and a real password, and
    // adding both would repeat those elements.
    request.AddParameter("channel", std::int32_t{1});
    request.AddParameter("login", std::wstring());
    request.AddParameter("password", std::wstring());
}

int CSoapInterface::replyInt(const std::wstring& reply)
{
    return core_detail::leadingInt32(reply);
}

std::wstring CSoapInterface::CheckLogin(const std::wstring& userId, const std::wstring& password,
                                        const std::wstring& computerName)
{
    std::lock_guard<std::recursive_mutex> lock(CallLock());
    // The login is stored before the answer is known, so a refused or failed attempt also replaces
    // what ReLogin uses. Holding the lock through Invoke keeps the stored values and the sent
    // request together when two threads log in.
    m_lastUserId = userId;
    m_lastPassword = password;
    m_lastComputerName = computerName;
    CSoapRequest r = request("CheckLogin");
    r.AddParameter("UserID", userId);
    r.AddParameter("pwd", password);
    r.AddParameter("ComputerName", computerName);
    return Invoke(r);
}

// The answer is discarded, and the login remembered by CheckLogin is left in place.
void CSoapInterface::LogOut(const std::wstring& userId)
{
    CSoapRequest r = request("LogOut");
    r.AddParameter("UserID", userId);
    Invoke(r);
}

std::wstring CSoapInterface::ChangePwd(const std::wstring& userId, const std::wstring& oldPassword,
                                       const std::wstring& newPassword)
{
    // The remembered password is not touched here. After a successful change the caller has to
    // call UpdateLoginPassword, or ReLogin goes on sending the old one.
    CSoapRequest r = request("ChangePwd");
    r.AddParameter("UserID", userId);
    r.AddParameter("Opwd", oldPassword);
    r.AddParameter("Npwd", newPassword);
    return Invoke(r);
}

std::wstring CSoapInterface::GetUserType(const std::wstring& userId)
{
    CSoapRequest r = request("GetUserType");
    r.AddParameter("UserID", userId);
    return Invoke(r);
}

std::wstring CSoapInterface::GetAcct(const std::wstring& userId)
{
    CSoapRequest r = request("GetAcct");
    r.AddParameter("UserID", userId);
    addChannelTrio(r);
    return Invoke(r);
}

std::wstring CSoapInterface::GetAllBalance(const std::wstring& accountCode)
{
    CSoapRequest r = request("GetAllBalance");
    r.AddParameter("accode", accountCode);
    addChannelTrio(r);
    return Invoke(r);
}

std::wstring CSoapInterface::GetDefaultContracts()
{
    return Invoke(request("GetDefaultContracts"));
}

std::wstring CSoapInterface::GetExchRate()
{
    return Invoke(request("GetExchRate"));
}

std::wstring CSoapInterface::RecoverOrders(const std::wstring& userId)
{
    CSoapRequest r = request("RecoverOrders");
    r.AddParameter("UserID", userId);
    addChannelTrio(r);
    return Invoke(r);
}

// Shared by InputOrder and Amend_ComboOrder, so a change here alters both messages. The elements
// appear in the envelope in the order of these calls.
void CSoapInterface::addOrderParameters(CSoapRequest& r, const COrder& order, const std::wstring& userId,
                                        const std::wstring& password)
{
    r.AddParameter("accode", order.accode);
    r.AddParameter("contract", order.contract);
    // The braces make the compiler reject a field type that could lose digits in 32 bits, and the
    // explicit type selects the integer overload of AddParameter.
    r.AddParameter("OrderType", std::int32_t{order.order_type});
    r.AddParameter("Fut_Opt", std::wstring(L"F"));
    // The side is sent as a 16-bit number, so its value must fit that range.
    r.AddParameter("buy", static_cast<std::int16_t>(order.buy));
    r.AddParameter("price", order.price);
    r.AddParameter("qty", std::int32_t{order.qty});
    r.AddParameter("order_trigger_side", order.order_trigger_side);
    r.AddParameter("order_pips", order.order_pips);
    r.AddParameter("isGTC", std::int32_t{order.isGTC});
    r.AddParameter("AE", order.AE);
    r.AddParameter("inputBy", userId);
    r.AddParameter("password", password);
    r.AddParameter("trailing_order_price", order.trailing_order_price);
    r.AddParameter("trailing_market_move", order.trailing_market_move);
    r.AddParameter("trailing_order_move", order.trailing_order_move);
    r.AddParameter("stop_loss_price", order.stop_loss_price);
    r.AddParameter("stop_trigger_side", order.stop_trigger_side);
    r.AddParameter("stop_pips", order.stop_pips);
    r.AddParameter("stop_earn_price", order.stop_earn_price);
    r.AddParameter("channel", std::int32_t{1});
}

int CSoapInterface::InputOrder(const COrder& order, const std::wstring& userId, const std::wstring& password,
                               bool* outcomeUnknown)
{
    CSoapRequest r = request("InputOrder");
    addOrderParameters(r, order, userId, password);
    // The lock spans the call and the reading of LastCallUnanswered. Without it, a call from
    // another thread could overwrite that state in between, and the wrong outcome would be
    // reported for this order.
    std::lock_guard<std::recursive_mutex> lock(CallLock());
    ForgetLastCall();
    const int result = replyInt(Invoke(r));
    // True means that no positive number came back and the request may still have reached the
    // server, so the order may exist there and sending it again could double it. A reply of 1523
    // gives false, and so does -1 in a completely received reply. The pointer may be null when the
    // caller does not need this.
    if (outcomeUnknown)
        *outcomeUnknown = result <= 0 && LastCallUnanswered();
    return result;
}

int CSoapInterface::Amend_ComboOrder(const COrder& order, const std::wstring& userId,
                                     const std::wstring& password)
{
    CSoapRequest r = request("Amend_ComboOrder");
    // The order number is held as text in order_code and is parsed here; it goes out ahead of the
    // shared order parameters.
    r.AddParameter("Order_No", std::int32_t{core_detail::leadingInt32(order.order_code)});
    addOrderParameters(r, order, userId, password);
    return replyInt(Invoke(r));
}

int CSoapInterface::WithdrawOrder(int orderNo, const std::wstring& withdrawBy)
{
    CSoapRequest r = request("WithdrawOrder");
    r.AddParameter("OrderNo", std::int32_t{orderNo});
    r.AddParameter("withdraw_by", withdrawBy);
    addChannelTrio(r);
    // The caller gets just the number; whether a failed call may have reached the server has to be
    // asked separately, before another call resets that state.
    return replyInt(Invoke(r));
}

std::wstring CSoapInterface::GetOpenPositions(const std::wstring& accountCode)
{
    CSoapRequest r = request("GetOpenPositions");
    r.AddParameter("accode", accountCode);
    addChannelTrio(r);
    return Invoke(r);
}

std::wstring CSoapInterface::GetOpenPositions_BreakDown(const std::wstring& accountCode, const std::wstring& contract)
{
    CSoapRequest r = request("GetOpenPositions_BreakDown");
    r.AddParameter("accode", accountCode);
    r.AddParameter("cont", contract);
    addChannelTrio(r);
    return Invoke(r);
}

std::wstring CSoapInterface::GetHeartBeat()
{
    return Invoke(request("GetHeartBeat"));
}

bool CSoapInterface::Supervisor_ApproveOrder(int orderNo, const std::wstring& message)
{
    CSoapRequest r = request("Supervisor_ApproveOrder");
    r.AddParameter("OrderNo", std::int32_t{orderNo});
    r.AddParameter("msg", message);
    // Only the exact text "True" counts as success. An empty text from a failed call gives false
    // as well, so false does not prove that the server left the order unchanged. The other
    // supervisor calls follow the same rule.
    return Invoke(r) == L"True";
}

bool CSoapInterface::Supervisor_RejectOrder(int orderNo, const std::wstring& message, const std::wstring& withdrawBy)
{
    CSoapRequest r = request("Supervisor_RejectOrder");
    r.AddParameter("OrderNo", std::int32_t{orderNo});
    r.AddParameter("msg", message);
    r.AddParameter("WithdrawBy", withdrawBy);
    return Invoke(r) == L"True";
}

bool CSoapInterface::Supervisor_ManualApproveOrder(int orderNo, double donePrice)
{
    CSoapRequest r = request("Supervisor_ManualApproveOrder");
    r.AddParameter("OrderNo", std::int32_t{orderNo});
    r.AddParameter("DonePrice", donePrice);
    return Invoke(r) == L"True";
}

bool CSoapInterface::Supervisor_ManualReInputOrder(int orderNo)
{
    CSoapRequest r = request("Supervisor_ManualReInputOrder");
    r.AddParameter("OrderNo", std::int32_t{orderNo});
    return Invoke(r) == L"True";
}

std::wstring CSoapInterface::GetSS2_OrderConfirmKey(const std::wstring& userId)
{
    CSoapRequest r = request("GetSS2_OrderConfirmKey");
    r.AddParameter("UserID", userId);
    addChannelTrio(r);
    return Invoke(r);
}

std::wstring CSoapInterface::GetChartData(int row, const std::wstring& contract, int lastId, int chartType)
{
    CSoapRequest r = request("GetChartData");
    r.AddParameter("row", std::int32_t{row});
    // The contract travels under the element name "curr" here and in GetChartDataByInterval, while
    // GetOpenPositions_BreakDown names it "cont".
    r.AddParameter("curr", contract);
    r.AddParameter("LastID", std::int32_t{lastId});
    r.AddParameter("ChartType", std::int32_t{chartType});
    addChannelTrio(r);
    return Invoke(r);
}

std::wstring CSoapInterface::GetChartDataByInterval(const std::wstring& dateFrom, const std::wstring& dateTo,
                                                    const std::wstring& contract, int chartType)
{
    CSoapRequest r = request("GetChartDataByInterval");
    r.AddParameter("DateFrom", dateFrom);
    r.AddParameter("DateTo", dateTo);
    r.AddParameter("curr", contract);
    r.AddParameter("ChartType", std::int32_t{chartType});
    addChannelTrio(r);
    return Invoke(r);
}

std::wstring CSoapInterface::GetMarginReq_PerContract()
{
    return Invoke(request("GetMarginReq_PerContract"));
}

std::wstring CSoapInterface::GetWDSIP()
{
    CSoapRequest r = request("GetWDSIP");
    r.AddParameter("Source", std::wstring(L"VUKA"));
    r.AddParameter("Location", std::wstring(L"I"));
    return Invoke(r);
}

int CSoapInterface::ReLogin()
{
    try {
        std::wstring user, password, computer, url;
        {
            // The values are copied together under the lock, so the user, password and computer
            // name belong to the same login. The lock is released before SetUrl, so another
            // thread's call may run between the steps below.
            std::lock_guard<std::recursive_mutex> lock(CallLock());
            user = m_lastUserId;
            password = m_lastPassword;
            computer = m_lastComputerName;
            url = GetUrl();
        }
        // Setting the same URL again replaces the client, so the login does not go out over the
        // old one.
        SetUrl(url);
        // Only the exact answer "P" gives 1. Other answers, an empty text and exceptions all give
        // 0, so callers need no handler of their own.
        return CheckLogin(user, password, computer) == L"P" ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

void CSoapInterface::UpdateLoginPassword(const std::wstring& userId, const std::wstring& newPassword)
{
    std::lock_guard<std::recursive_mutex> lock(CallLock());
    // A password changed for a different user must not replace the remembered one, since ReLogin
    // would then pair it with the wrong user. The comparison is case-sensitive.
    if (userId == m_lastUserId)
        m_lastPassword = newPassword;
}
