/*
 * Stands in for the trading back end and the order windows, so that pane code runs without a
 * server. A test fills the public containers, lets a pane call through ITradeCore, and then reads
 * back what was recorded. One mutex covers the quotes, listeners, approvals and the breakdown and
 * position texts. The accounts, contracts, positions and cancelled orders are reached without it,
 * so fill and read those while no other thread is calling in.
 */
#pragma once

// A core and order dialogs for pane tests: the core answers from maps the test fills and
// records what the panes ask of it; the dialogs record the requests they get.
#include "hub/OrderDialogs.h"

#include "core/TradeCore.h"

#include <QString>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <vector>

namespace pane_test {

class FakeCore : public ITradeCore
{
public:
    bool Initialize(ITraderGui*) override { return true; }
    void Release() override {}
    int Login(const std::wstring&, const std::wstring&, ILoginGui*) override { return 0; }
    int Logout(ILoginGui*) override { return 0; }
    int ChangePwd(const std::wstring&, const std::wstring&, const std::wstring&) override { return 0; }
    bool IsOnline() override { return true; }
    int InputOrder(COrder&) override { return 0; }
    int CancelOrder(int orderNo) override
    {
        cancelled.push_back(orderNo);
        return 0;
    }
    int ModifyOrder(int, COrder&) override { return 0; }
    // The call is recorded before the answer is given, so an approval refused through
    // approveResult = false still appears in approved.
    bool Supervisor_ApproveOrder(int orderNo, const std::wstring& message) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        approved.emplace_back(orderNo, message);
        return approveResult;
    }
    // Shares approveResult with the approval above; the last argument is not recorded.
    bool Supervisor_RejectOrder(int orderNo, const std::wstring& message, const std::wstring&) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        rejected.emplace_back(orderNo, message);
        return approveResult;
    }
    bool Supervisor_ManualApproveOrder(int, double) override { return true; }
    bool Supervisor_ManualReInputOrder(int) override { return true; }
    // Registrations are not merged: adding the same listener for two contracts leaves two entries,
    // and listenerCount then gives 2. The pointers are borrowed and are not deleted here.
    int AddAdapter(IWHClientAdapter* listener, const std::wstring&, int) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        listeners.push_back(listener);
        return 0;
    }
    // Drops every entry of the listener at once, so a single removal after two additions brings
    // listenerCount to 0. An unknown listener changes nothing and still returns 0.
    int RemoveAdapter(IWHClientAdapter* listener, int) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
        return 0;
    }
    int UpdateAdapter(IWHClientAdapter*) override { return 0; }
    int UpdateAdapter(const std::wstring&, IWHClientAdapter*) override { return 0; }
    void UpdateOpenPosition() override { ++positionRefreshes; }
    void UpdateWorkingOrder(const std::wstring&) override {}
    void UpdateTradeHistory() override {}
    int GetConnectID(int) override { return 0; }
    int GetUserType() override { return userType; }
    std::wstring GetAECode(const std::wstring&) override { return L""; }
    std::wstring GetPassWord() override { return L""; }
    std::wstring GetUserID() override { return L"super1"; }
    std::wstring GetACName(const std::wstring&) override { return L""; }
    bool SetCurAccount(const std::wstring&) override { return true; }
    std::wstring GetCurAccount() override { return L"A1001"; }
    // The match may sit anywhere in the name: "USDJPY" gives 0.01, "EURUSD" gives 0.0001.
    double GetContractPips(const std::wstring& contract) override
    {
        return contract.find(L"JPY") != std::wstring::npos ? 0.01 : 0.0001;
    }
    int GetContractLotSize(const std::wstring&) override { return lotSize; }
    // Uses find rather than operator[], so asking for a quote that was not set returns an empty
    // string and adds no entry to the map.
    std::wstring GetFidValue(const std::wstring& contract, int fid) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto it = quotes.find({contract, fid});
        return it == quotes.end() ? std::wstring() : it->second;
    }
    std::wstring GetServerTime() override { return L""; }
    bool GetOrderCache(int, COrder&) override { return false; }
    // Replaces the caller's map as a whole and reports success even when there are no accounts.
    bool GetAccountCache(std::map<std::wstring, CAccount>& out) override
    {
        out = accounts;
        return true;
    }
    bool GetContractCache(std::map<std::wstring, CContract>& out) override
    {
        out = contracts;
        return true;
    }
    // On a miss the caller's position is left as it was, so the result has to be checked before it
    // is used.
    bool GetPosition(const std::wstring& contract, CPosition& position) override
    {
        auto it = positions.find(contract);
        if (it == positions.end())
            return false;
        position = it->second;
        return true;
    }
    bool GetSummary(const std::wstring&, CSummary&) override { return false; }
    std::wstring GetChartData(int, const std::wstring&, int, int) override { return L""; }
    std::wstring GetChartDataByTime(const std::wstring&, const std::wstring&, const std::wstring&, int) override
    {
        return L"";
    }
    std::wstring GetMarginReq_PerContract() override { return L""; }
    // Account and contract are joined into one string, for example "A1001/EURUSD", so a test can
    // compare the request in one step. The same text is returned whatever was asked.
    std::wstring GetOpenPositions_BreakDown(const std::wstring& account, const std::wstring& contract) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        breakdownAsked.push_back(account + L"/" + contract);
        return breakdownText;
    }
    std::wstring GetOpenPosition_All(const std::wstring&) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return positionsText;
    }
    int Reconnect(int) override { return 0; }

    // Stores or overwrites one value and tells no listener about it; a pane sees it when it next
    // asks through GetFidValue.
    void setQuote(const std::wstring& contract, int fid, const std::wstring& value)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        quotes[{contract, fid}] = value;
    }
    std::size_t listenerCount(IWHClientAdapter* listener)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return static_cast<std::size_t>(std::count(listeners.begin(), listeners.end(), listener));
    }

    // Not recursive: a test that holds it to read the vectors must release it before calling
    // setQuote, listenerCount or another method that locks.
    std::mutex m_lock;
    int userType = 0;
    int lotSize = 100000;
    bool approveResult = true;
    std::map<std::pair<std::wstring, int>, std::wstring> quotes;
    std::map<std::wstring, CAccount> accounts;
    std::map<std::wstring, CContract> contracts;
    std::map<std::wstring, CPosition> positions;
    std::vector<IWHClientAdapter*> listeners;
    std::vector<int> cancelled;
    std::vector<std::pair<int, std::wstring>> approved, rejected;
    std::vector<std::wstring> breakdownAsked;
    std::wstring breakdownText, positionsText;
    // Atomic because UpdateOpenPosition counts without taking the lock.
    std::atomic<int> positionRefreshes{0};
};

// Writes into a vector owned by the test, so the requests can still be read after the dialogs are
// gone. That vector must outlive this object.
class FakeOrderDialogs : public IOrderDialogs
{
public:
    explicit FakeOrderDialogs(std::vector<OrderRequest>* requests) : m_requests(requests) {}
    bool OpenOrderDialog(const OrderRequest& request, bool) override
    {
        m_requests->push_back(request);
        return true;
    }
    // This and the next two dialogs answer as if the user had cancelled, leaving the output
    // arguments untouched.
    bool RunModifyDialog(const COrder&, COrder&) override { return false; }
    bool RunTradeOption(int&, double&) override { return false; }
    std::optional<std::wstring> RunSearchAccount() override { return std::nullopt; }
    void SetAccountCodes(const std::vector<std::wstring>&) override {}
    QString CheckQuickOrder(const COrder&) override { return {}; }
    void SwitchLanguage(int) override {}
    void CloseAll() override {}

private:
    std::vector<OrderRequest>* m_requests;
};

} // namespace pane_test
