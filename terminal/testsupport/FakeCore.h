/*
 * Plays the trading core with a small session state: login, logout and password change alter the
 * same fields that the getters read later. A test sets the result fields beforehand to choose
 * between success and failure. Entered and modified orders are copied under a lock, and reconnects
 * and position refreshes are counted atomically. The other fields have no protection and belong to
 * one thread at a time.
 */
#pragma once

#include "core/TradeCore.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// A trading core for unit tests of one terminal class: answers from its fields and
// records the calls that change something.
class FakeCore : public ITradeCore
{
public:
    int userType = UserType::Client;
    std::wstring userId = L"CLIENT1";
    std::wstring password = L"secret1";
    std::wstring curAccount = L"A1001";
    // Zero means success for login and password change; another value is returned as is and leaves
    // the session fields unchanged.
    int loginResult = 0;
    int changePwdResult = 0;
    int reconnectResult = 0;
    bool online = false;
    std::map<std::wstring, CAccount> accounts;
    std::map<std::wstring, CContract> contracts;
    // Filled by the test to serve GetOrderCache. InputOrder and ModifyOrder do not write here, so
    // a modified order still reads back with its old contents.
    std::map<int, COrder> orders;
    std::map<std::pair<std::wstring, int>, std::wstring> fids;

    std::mutex lock;
    std::vector<COrder> inputOrders;
    std::vector<std::pair<int, COrder>> modified;
    std::vector<std::wstring> updateWorkingOrder;
    std::atomic<int> reconnectCalls{0};
    std::atomic<int> updateOpenPositionCalls{0};
    // A history, not the current set: RemoveAdapter adds to removedAdapters and takes nothing out
    // of this list.
    std::vector<std::pair<IWHClientAdapter*, std::wstring>> adapters;
    std::vector<IWHClientAdapter*> removedAdapters;
    ITraderGui* gui = nullptr;
    bool released = false;

    bool Initialize(ITraderGui* g) override { gui = g; return true; }
    void Release() override { released = true; }
    // Progress is reported before the result is looked at, so a failing login also runs up to 80.
    // The callbacks come on the caller's thread while online still has its previous value; a null
    // progress is allowed.
    int Login(const std::wstring& u, const std::wstring& p, ILoginGui* progress) override
    {
        for (int step : {20, 30, 40, 50, 70, 75, 80})
            if (progress)
                progress->OnLoginProgress(step);
        if (loginResult == 0) {
            userId = u;
            password = p;
            online = true;
        }
        return loginResult;
    }
    // Ends the session by clearing online alone; the user id and password stay readable
    // afterwards.
    int Logout(ILoginGui* progress) override
    {
        for (int step : {21, 41, 61})
            if (progress)
                progress->OnLoginProgress(step);
        online = false;
        return 0;
    }
    // Takes the new password from the third argument and does not compare the old one, so
    // changePwdResult alone decides the outcome.
    int ChangePwd(const std::wstring&, const std::wstring&, const std::wstring& n) override
    {
        if (changePwdResult == 0)
            password = n;
        return changePwdResult;
    }
    bool IsOnline() override { return online; }
    // Keeps a copy, so later changes to the caller's order do not reach the record. No order
    // number is assigned.
    int InputOrder(COrder& order) override
    {
        std::lock_guard<std::mutex> g(lock);
        inputOrders.push_back(order);
        return 0;
    }
    int CancelOrder(int) override { return 0; }
    int ModifyOrder(int no, COrder& order) override
    {
        std::lock_guard<std::mutex> g(lock);
        modified.emplace_back(no, order);
        return 0;
    }
    bool Supervisor_ApproveOrder(int, const std::wstring&) override { return true; }
    bool Supervisor_RejectOrder(int, const std::wstring&, const std::wstring&) override { return true; }
    bool Supervisor_ManualApproveOrder(int, double) override { return true; }
    bool Supervisor_ManualReInputOrder(int) override { return true; }
    int AddAdapter(IWHClientAdapter* l, const std::wstring& c, int) override
    {
        adapters.emplace_back(l, c);
        return 0;
    }
    int RemoveAdapter(IWHClientAdapter* l, int) override
    {
        removedAdapters.push_back(l);
        return 0;
    }
    int UpdateAdapter(IWHClientAdapter*) override { return 0; }
    int UpdateAdapter(const std::wstring&, IWHClientAdapter*) override { return 0; }
    void UpdateOpenPosition() override { ++updateOpenPositionCalls; }
    void UpdateWorkingOrder(const std::wstring& a) override { updateWorkingOrder.push_back(a); }
    void UpdateTradeHistory() override {}
    int GetConnectID(int) override { return 0; }
    int GetUserType() override { return userType; }
    std::wstring GetAECode(const std::wstring&) override { return L"AE01"; }
    std::wstring GetPassWord() override { return password; }
    std::wstring GetUserID() override { return userId; }
    // Names come from accounts; a code that is not there gives an empty name and adds no entry.
    std::wstring GetACName(const std::wstring& a) override
    {
        const auto it = accounts.find(a);
        return it == accounts.end() ? std::wstring() : it->second.name;
    }
    // Accepts a code even if accounts does not hold it, so a test can switch accounts without
    // filling the map.
    bool SetCurAccount(const std::wstring& a) override { curAccount = a; return true; }
    std::wstring GetCurAccount() override { return curAccount; }
    double GetContractPips(const std::wstring&) override { return 0.0001; }
    int GetContractLotSize(const std::wstring&) override { return 100000; }
    std::wstring GetFidValue(const std::wstring& c, int fid) override
    {
        const auto it = fids.find({c, fid});
        return it == fids.end() ? std::wstring() : it->second;
    }
    std::wstring GetServerTime() override { return L"01/02/2026 10:00:00"; }
    // Leaves the output untouched when the number is unknown and returns false.
    bool GetOrderCache(int no, COrder& o) override
    {
        const auto it = orders.find(no);
        if (it == orders.end())
            return false;
        o = it->second;
        return true;
    }
    // Overwrites the caller's map, and an empty result still counts as success.
    bool GetAccountCache(std::map<std::wstring, CAccount>& a) override { a = accounts; return true; }
    bool GetContractCache(std::map<std::wstring, CContract>& c) override { c = contracts; return true; }
    bool GetPosition(const std::wstring&, CPosition&) override { return false; }
    bool GetSummary(const std::wstring&, CSummary&) override { return false; }
    std::wstring GetChartData(int, const std::wstring&, int, int) override { return {}; }
    std::wstring GetChartDataByTime(const std::wstring&, const std::wstring&, const std::wstring&, int) override { return {}; }
    std::wstring GetMarginReq_PerContract() override { return {}; }
    std::wstring GetOpenPositions_BreakDown(const std::wstring&, const std::wstring&) override { return {}; }
    std::wstring GetOpenPosition_All(const std::wstring&) override { return {}; }
    // Counts before answering, so attempts that fail through reconnectResult are included.
    int Reconnect(int) override
    {
        ++reconnectCalls;
        return reconnectResult;
    }
};
