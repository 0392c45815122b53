#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

class ITraderManager;
class ITradeCore;

// One history record for a chart window: type 1 minute data, 11 daily data.
struct ChartHistoryRecord {
    int type = 0;
    std::wstring contract;
    std::wstring text;
    int flag = 0;
};

// The history downloads of one chart window, on one worker thread that serves the
// window's contract switches in turn. Each job captures the contract when it is asked
// for; results go to `deliver` (which the window makes post to its own thread and
// drop once the window is gone). Empty texts are not delivered.
class ChartHistoryWorker {
public:
    using Deliver = std::function<void(ChartHistoryRecord)>;
    // Local time now (tests replace it): year, month, day, hour, minute.
    struct Now {
        int year, month, day, hour, minute;
        int pyear, pmonth, pday; // the day before
    };

    ChartHistoryWorker(ITraderManager* hub, Deliver deliver);
    ~ChartHistoryWorker(); // waits for the running download, drops the queued ones
    ChartHistoryWorker(const ChartHistoryWorker&) = delete;
    ChartHistoryWorker& operator=(const ChartHistoryWorker&) = delete;

    // Queues minute then daily history of the contract (on the UI thread: the core is
    // taken from the hub here).
    void Request(const std::wstring& contract);
    bool Busy() const;
    // Waits until no job is queued or running (tests).
    void WaitIdle();

    std::function<Now()> Clock;

private:
    void Run();
    void Download(ITradeCore* core, const std::wstring& contract, int type);

    ITraderManager* m_hub;
    Deliver m_deliver;
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::pair<ITradeCore*, std::wstring>> m_jobs;
    bool m_running = false;
    bool m_stop = false;
    std::thread m_thread;
};
