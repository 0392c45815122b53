/*
 * Stands in for what surrounds the core in a test. The core's web calls enter FakeBroker::Invoke,
 * which logs the request, may hold it behind a gate and returns the scripted reply, while
 * RecordingGui and RecordingProgress store what is reported back. Other threads may add to these
 * records while the test reads them, so FakeBroker and RecordingGui each guard theirs with a mutex
 * and wake waiters through a condition variable. Tests script replies first, then act, wait for
 * calls or events, and inspect copies of the records.
 */
#pragma once

// Fakes for unit tests of the core object: a scripted broker in place of the web
// service, a recording terminal, and a fast clock for the worker threads.

#include "core/SoapInterface.h"
#include "core/TradeCore.h"
#include "core/VukaCore.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace core_test {

using namespace std::chrono_literals;

// Answers every web method with a scripted reply and records the requests.
class FakeBroker : public CSoapInterface
{
public:
    FakeBroker()
    {
        // In the list replies each field ends with ~:~ and each record with ~%~, so the GetAcct
        // text holds two accounts, AC1 and AC2, of four fields each.
        replies = {
            {"CheckLogin", L"P"},
            {"GetUserType", L"1"},
            {"GetAcct", L"AC1~:~Alpha~:~AE1~:~x~:~~%~AC2~:~Beta~:~AE2~:~y~:~~%~"},
            {"GetDefaultContracts",
             L"EUR/USD~:~i~:~0.0001~:~FX.EURUSD~:~100000~:~~%~XAU/USD~:~i~:~0.01~:~GOLD.XAUUS~:~100~:~~%~"},
            {"GetExchRate", L"USD~:~7.8~:~~%~"},
            {"GetSS2_OrderConfirmKey", L"k1~:~~%~"},
            {"GetHeartBeat", L"T"},
            {"InputOrder", L"1"},
            {"WithdrawOrder", L"1"},
            {"Amend_ComboOrder", L"1"},
            {"ChangePwd", L"P"},
            {"GetMarginReq_PerContract", L"XAU/USD~:~1500~:~~%~"},
        };
    }

    std::wstring Invoke(const CSoapRequest& request) override
    {
        // Runs before the mutex is taken, so the hook may itself call setReply, hold or open
        // without deadlocking.
        if (onInvoke)
            onInvoke(request.method());
        std::unique_lock<std::mutex> lock(m);
        // Logged before the gate, so waitForCalls can confirm that a held call has arrived while
        // it is still blocked.
        log.push_back(request);
        cv.notify_all();
        auto gate = gates.find(request.method());
        // Waiting releases the mutex, so other methods are still answered meanwhile. The gate is
        // looked up afresh on each wake, as the wake may come from another call or from opening
        // another method.
        if (gate != gates.end())
            cv.wait(lock, [&] { return !gates.count(request.method()); });
        // Looked up after the gate, so a setReply made while the call is held decides its answer.
        // A method with no script gets an empty string.
        auto it = replies.find(request.method());
        return it == replies.end() ? std::wstring() : it->second;
    }

    void setReply(const std::string& method, const std::wstring& reply)
    {
        std::lock_guard<std::mutex> lock(m);
        replies[method] = reply;
    }
    // Calls of the method wait until open() is called.
    void hold(const std::string& method)
    {
        std::lock_guard<std::mutex> lock(m);
        gates[method] = true;
    }
    void open(const std::string& method)
    {
        {
            std::lock_guard<std::mutex> lock(m);
            gates.erase(method);
        }
        // Held calls and waitForCalls share this condition variable, so all are woken and each
        // rechecks its own condition.
        cv.notify_all();
    }
    std::vector<CSoapRequest> calls(const std::string& method)
    {
        std::lock_guard<std::mutex> lock(m);
        std::vector<CSoapRequest> out;
        for (const auto& r : log)
            if (r.method() == method)
                out.push_back(r);
        return out;
    }
    std::vector<std::string> methods()
    {
        std::lock_guard<std::mutex> lock(m);
        std::vector<std::string> out;
        for (const auto& r : log)
            out.push_back(r.method());
        return out;
    }
    // Counts calls since the last clearLog, not since the wait began: with one InputOrder already
    // logged, a count of 1 returns at once and waiting for the next one takes 2. False on timeout.
    bool waitForCalls(const std::string& method, std::size_t count, std::chrono::milliseconds timeout = 5s)
    {
        std::unique_lock<std::mutex> lock(m);
        return cv.wait_for(lock, timeout, [&] {
            std::size_t n = 0;
            for (const auto& r : log)
                n += r.method() == method;
            return n >= count;
        });
    }
    void clearLog()
    {
        std::lock_guard<std::mutex> lock(m);
        log.clear();
    }

    // Returns the first parameter of that name; the marker text tells an absent parameter from one
    // sent empty.
    static std::string param(const CSoapRequest& r, const std::string& name)
    {
        for (const auto& [n, v] : r.parameters())
            if (n == name)
                return v;
        return "<none>";
    }

    // Called on the calling thread before each call is recorded (set before login).
    std::function<void(const std::string& method)> onInvoke;

private:
    std::mutex m;
    std::condition_variable cv;
    std::vector<CSoapRequest> log;
    std::map<std::string, std::wstring> replies;
    // A key's presence closes the gate; the stored value is not read.
    std::map<std::string, bool> gates;
};

// Each worker pass takes one millisecond instead of a second.
class FastClock : public CoreClock
{
public:
    std::chrono::milliseconds Length(std::chrono::milliseconds) override { return 1ms; }
};

struct GuiEvent
{
    std::string kind; // "net", "history", "status", "position", "summary"
    // For "net", a is the which argument and b the state; for "history" and "status", a is the
    // status; for "position", a is net_qty.
    int a = 0;
    int b = 0;
    COrder order;
    std::wstring text;
    CPosition position; // "position" events
    CSummary summary;   // "summary" events
};

// Records every callback; with a core set, it also reads the core's caches from inside
// each callback, as the terminal does.
class RecordingGui : public ITraderGui
{
public:
    void OnNetStatusChange(int which, int state) override { add({"net", which, state, {}, {}, {}, {}}); }
    void OnOrderHistory(int status, COrder& order) override { add({"history", status, 0, order, {}, {}, {}}); }
    void OnOrderStatusChange(int status, COrder& order) override { add({"status", status, 0, order, {}, {}, {}}); }
    // The position is copied, so the event stays valid after the core changes or frees its own
    // object.
    void OnOpenPositionChange(CPosition* p) override { add({"position", p->net_qty, 0, {}, p->contract, *p, {}}); }
    void OnSummaryChange(CSummary* s) override { add({"summary", 0, 0, {}, s->currency, {}, *s}); }

    void add(GuiEvent e)
    {
        // The reads run before m is taken, on the thread that made the callback. Their results are
        // dropped; what counts is that they return. A callback made under a non-recursive lock
        // that a getter also takes would hang here, and its event would never be recorded.
        if (core) {
            COrder o;
            core->GetOrderCache(e.order.order_no, o);
            CPosition p;
            core->GetPosition(L"EUR/USD", p);
            CSummary s;
            core->GetSummary(L"USD", s);
            core->GetFidValue(L"EUR/USD", 5);
            core->GetUserID();
            core->GetCurAccount();
        }
        {
            std::lock_guard<std::mutex> lock(m);
            events.push_back(std::move(e));
        }
        cv.notify_all();
    }
    // Forgets what was recorded so far; the core's threads may report at any time.
    void clear()
    {
        std::lock_guard<std::mutex> lock(m);
        events.clear();
    }
    std::vector<GuiEvent> of(const std::string& kind)
    {
        std::lock_guard<std::mutex> lock(m);
        std::vector<GuiEvent> out;
        for (const auto& e : events)
            if (e.kind == kind)
                out.push_back(e);
        return out;
    }
    // The condition runs with m held, so it must use only the vector it is given; calling of() or
    // clear() from it would lock m twice. Events that arrived before the wait count too.
    bool waitFor(const std::function<bool(const std::vector<GuiEvent>&)>& done, std::chrono::milliseconds timeout = 5s)
    {
        std::unique_lock<std::mutex> lock(m);
        return cv.wait_for(lock, timeout, [&] { return done(events); });
    }
    bool waitForStatus(int status, std::size_t count = 1)
    {
        return waitFor([&](const std::vector<GuiEvent>& all) {
            std::size_t n = 0;
            for (const auto& e : all)
                n += e.kind == "status" && e.a == status;
            return n >= count;
        });
    }

    // Null skips the reads in add(). The pointer has no lock, so set it before callbacks can
    // arrive.
    ITradeCore* core = nullptr;
    std::mutex m;
    std::condition_variable cv;
    std::vector<GuiEvent> events;
};

class RecordingProgress : public ILoginGui
{
public:
    void OnLoginProgress(int step) override { steps.push_back(step); }
    std::vector<int> steps;
};

// One order record of the broker's list text (38 fields, record separator included).
inline std::wstring orderRecord(int orderNo, const std::wstring& status, const std::wstring& subStatus,
                                const std::wstring& price = L"1.2000", const std::wstring& account = L"AC1",
                                const std::wstring& contract = L"EUR/USD")
{
    // Fields not set below stay empty but still get their separator, so each index keeps its
    // place. Order 7 with the defaults begins
    // 7~:~7~:~AC1~:~EUR/USD~:~~:~1~:~~:~1~:~1.2000~:~10000~:~.
    std::vector<std::wstring> f(38);
    f[0] = std::to_wstring(orderNo);
    f[1] = std::to_wstring(orderNo);
    f[2] = account;
    f[3] = contract;
    f[5] = L"1";
    f[7] = L"1";
    f[8] = price;
    f[9] = L"10000";
    f[23] = status;
    f[24] = subStatus;
    std::wstring text;
    for (const auto& field : f)
        text += field + L"~:~";
    return text + L"~%~";
}

} // namespace core_test
