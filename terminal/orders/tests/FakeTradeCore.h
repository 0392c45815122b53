/*
 * Keeps a whole trading core in memory, with public tables that a test fills before it opens a
 * dialog and public recordings that it reads afterwards. The constructor loads four contracts and
 * four accounts; lookups by code answer from these maps, with an empty or zero result for an
 * unknown key. Orders, changes and cancellations are copied into vectors and reported as
 * successful, without touching the tables. Quotes run the other way: pushQuote hands a field to
 * the registered listeners but does not store it, so GetFidValue goes on giving the table's price.
 * The mutex guards the listener set alone.
 */
#pragma once

#include "core/TradeCore.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

// A trading core for the order dialog's tests: it answers from tables and records every
// order, change, cancellation and quote registration.
class FakeTradeCore : public ITradeCore
{
public:
    // The order dialog's tests derive their expected values from these numbers: at a EUR/USD pip
    // of 0.0001, 5 pips become 0.00050, and with 100 units to the lot, half a lot of XAU/USD is
    // 50.
    FakeTradeCore()
    {
        addContract(L"EUR/USD", 0.0001, 100000, L"1.08512", L"1.08532");
        addContract(L"USD/JPY", 0.01, 100000, L"151.230", L"151.260");
        addContract(L"XAU/USD", 0.01, 100, L"2035.50", L"2036.00");
        addContract(L"XAG/USD", 0.001, 5000, L"24.1500", L"24.1800");
        // The codes differ on purpose: the tests expect X1234 to be refused for XAU/USD and B1234
        // for EUR/USD, while A1001 trades both.
        for (const wchar_t* code : {L"A1001", L"X1234", L"B1234", L"BX12"})
            addAccount(code);
    }

    void addContract(const std::wstring& code, double pips, int lotSize, const std::wstring& bid,
                     const std::wstring& offer)
    {
        CContract c;
        c.code = code;
        c.pips = pips;
        c.lot_size = lotSize;
        contracts[code] = c;
        // Field 5 holds the bid and field 6 the offer. The texts are kept as given, trailing zeros
        // included, because the dialog's price line is compared as text.
        fids[{code, 5}] = bid;
        fids[{code, 6}] = offer;
    }
    void addAccount(const std::wstring& code)
    {
        CAccount a;
        a.code = code;
        // Every account shares this code, which the tests expect to find in the AE field of a sent
        // order.
        a.ae_code = L"AE01";
        accounts[code] = a;
    }

    bool Initialize(ITraderGui*) override { return true; }
    void Release() override {}
    int Login(const std::wstring&, const std::wstring&, ILoginGui*) override { return 0; }
    int Logout(ILoginGui*) override { return 0; }
    int ChangePwd(const std::wstring&, const std::wstring&, const std::wstring&) override { return 0; }
    bool IsOnline() override { return true; }
    int InputOrder(COrder& order) override
    {
        // A copy is taken at the time of the call, so later changes to the caller's order do not
        // alter the recording.
        inputs.push_back(order);
        return 0;
    }
    int CancelOrder(int orderNo) override
    {
        cancels.push_back(orderNo);
        return 0;
    }
    int ModifyOrder(int orderNo, COrder& order) override
    {
        // The number is kept beside the order so that a test can check it apart from the order's
        // own fields.
        modifies.emplace_back(orderNo, order);
        return 0;
    }
    bool Supervisor_ApproveOrder(int, const std::wstring&) override { return true; }
    bool Supervisor_RejectOrder(int, const std::wstring&, const std::wstring&) override { return true; }
    bool Supervisor_ManualApproveOrder(int, double) override { return true; }
    bool Supervisor_ManualReInputOrder(int) override { return true; }
    // The contract text and the number are ignored, so a listener receives fields of all contracts
    // and has to filter them itself. Registering twice counts once, because the listeners form a
    // set.
    int AddAdapter(IWHClientAdapter* listener, const std::wstring&, int) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        listeners.insert(listener);
        return 0;
    }
    int RemoveAdapter(IWHClientAdapter* listener, int) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        listeners.erase(listener);
        return 0;
    }
    int UpdateAdapter(IWHClientAdapter*) override { return 0; }
    int UpdateAdapter(const std::wstring&, IWHClientAdapter*) override { return 0; }
    void UpdateOpenPosition() override {}
    void UpdateWorkingOrder(const std::wstring&) override {}
    void UpdateTradeHistory() override {}
    int GetConnectID(int) override { return 0; }
    int GetUserType() override { return userType; }
    std::wstring GetAECode(const std::wstring& account) override
    {
        const auto it = accounts.find(account);
        return it == accounts.end() ? std::wstring() : it->second.ae_code;
    }
    std::wstring GetPassWord() override { return L""; }
    std::wstring GetUserID() override { return userId; }
    std::wstring GetACName(const std::wstring&) override { return L""; }
    bool SetCurAccount(const std::wstring& account) override
    {
        curAccount = account;
        return true;
    }
    std::wstring GetCurAccount() override { return curAccount; }
    double GetContractPips(const std::wstring& contract) override
    {
        const auto it = contracts.find(contract);
        return it == contracts.end() ? 0.0 : it->second.pips;
    }
    // An unknown contract gives 0, the same answer as a contract whose lot size is 0.
    int GetContractLotSize(const std::wstring& contract) override
    {
        const auto it = contracts.find(contract);
        return it == contracts.end() ? 0 : it->second.lot_size;
    }
    std::wstring GetFidValue(const std::wstring& contract, int fid) override
    {
        const auto it = fids.find({contract, fid});
        return it == fids.end() ? std::wstring() : it->second;
    }
    std::wstring GetServerTime() override { return L""; }
    bool GetOrderCache(int orderNo, COrder& order) override
    {
        const auto it = orderCache.find(orderNo);
        // A number that is not in the cache leaves the caller's order untouched, so the result has
        // to be checked first.
        if (it == orderCache.end())
            return false;
        order = it->second;
        return true;
    }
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
    bool GetPosition(const std::wstring&, CPosition&) override { return false; }
    bool GetSummary(const std::wstring&, CSummary&) override { return false; }
    std::wstring GetChartData(int, const std::wstring&, int, int) override { return L""; }
    std::wstring GetChartDataByTime(const std::wstring&, const std::wstring&, const std::wstring&, int) override
    {
        return L"";
    }
    std::wstring GetMarginReq_PerContract() override { return L""; }
    std::wstring GetOpenPositions_BreakDown(const std::wstring&, const std::wstring&) override { return L""; }
    std::wstring GetOpenPosition_All(const std::wstring&) override { return L""; }
    int Reconnect(int) override { return 0; }

    // Delivers one quote field to every registered listener, as the dispatch thread does.
    void pushQuote(const std::wstring& contract, int fid, const std::wstring& value)
    {
        // The set is copied under the lock and walked after its release. A listener may therefore
        // register or leave from inside its callback without blocking on this non-recursive mutex.
        std::set<IWHClientAdapter*> snapshot;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            snapshot = listeners;
        }
        // The data lives on this stack frame, so the pointer is valid only during the call and a
        // listener must copy what it wants to keep.
        CFidData d;
        d.key = contract;
        d.fid = static_cast<std::int16_t>(fid);
        d.value = value;
        for (auto* l : snapshot)
            l->ReceiveWHData(&d);
    }
    bool isListening(IWHClientAdapter* listener)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return listeners.count(listener) != 0;
    }

    int userType = UserType::Client;
    std::wstring userId = L"client1";
    std::wstring curAccount = L"A1001";
    std::map<std::wstring, CAccount> accounts;
    std::map<std::wstring, CContract> contracts;
    std::map<std::pair<std::wstring, int>, std::wstring> fids;
    std::map<int, COrder> orderCache;
    std::vector<COrder> inputs;
    std::vector<std::pair<int, COrder>> modifies;
    std::vector<int> cancels;
    std::set<IWHClientAdapter*> listeners;

private:
    std::mutex m_lock;
};
