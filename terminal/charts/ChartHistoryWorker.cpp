/*
 * Downloads chart history on one background thread, so the window that asks is not blocked.
 * Request queues a contract together with the core, and Run takes the jobs in order, fetching
 * minute data and then daily data for each. One mutex guards the queue and the running and stop
 * flags, and it is released during downloads and delivery.
 */
#include "charts/ChartHistoryWorker.h"

#include "charts/ChartQuoteFeed.h"
#include "hub/ITraderManager.h"

#include <QDateTime>

namespace {
// Both dates come from one clock reading, so midnight cannot fall between them. addDays crosses
// month and year ends: on 1 January the day before is 31 December of the previous year.
ChartHistoryWorker::Now localNow()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDate before = now.date().addDays(-1);
    return {now.date().year(), now.date().month(), now.date().day(), now.time().hour(), now.time().minute(),
            before.year(),     before.month(),     before.day()};
}
} // namespace

ChartHistoryWorker::ChartHistoryWorker(ITraderManager* hub, Deliver deliver)
    : Clock(localNow), m_hub(hub), m_deliver(std::move(deliver))
{
    // Started last, when the members that Run uses are already set up.
    m_thread = std::thread([this] { Run(); });
}

ChartHistoryWorker::~ChartHistoryWorker()
{
    {
        // Setting the flag under the lock keeps the worker from missing it between its check and
        // its wait.
        std::lock_guard lock(m_lock);
        m_stop = true;
        m_jobs.clear();
    }
    m_wake.notify_all();
    m_thread.join();
}

void ChartHistoryWorker::Request(const std::wstring& contract)
{
    {
        ITradeCore* core = m_hub ? m_hub->GetTradeCore() : nullptr;
        if (!core) return;
        std::lock_guard lock(m_lock);
        m_jobs.emplace_back(core, contract);
    }
    m_wake.notify_all();
}

bool ChartHistoryWorker::Busy() const
{
    std::lock_guard lock(m_lock);
    return m_running || !m_jobs.empty();
}

void ChartHistoryWorker::WaitIdle()
{
    std::unique_lock lock(m_lock);
    m_idle.wait(lock, [this] { return !m_running && m_jobs.empty(); });
}

void ChartHistoryWorker::Run()
{
    std::unique_lock lock(m_lock);
    while (true) {
        m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
        if (m_stop) break;
        // Copies the job, so it stays valid after pop_front and while the lock is released.
        const auto [core, contract] = m_jobs.front();
        m_jobs.pop_front();
        m_running = true;
        lock.unlock();
        Download(core, contract, 1);
        bool stop = false;
        {
            std::lock_guard l(m_lock);
            stop = m_stop;
        }
        // A stop during the minute download skips the daily one, which shortens the destructor's
        // wait.
        if (!stop) Download(core, contract, 11);
        lock.lock();
        m_running = false;
        m_idle.notify_all();
    }
    m_running = false;
    m_idle.notify_all();
}

void ChartHistoryWorker::Download(ITradeCore* core, const std::wstring& contract, int type)
{
    if (!core || contract.empty()) return;
    // The range runs from midnight of the day before to now: at 14:35 on 10 May it starts on 9 May
    // at 00:00.
    const Now now = Clock();
    const std::wstring to = ChartTimeText(now.year, now.month, now.day, now.hour, now.minute);
    const std::wstring from = ChartTimeText(now.pyear, now.pmonth, now.pday, 0, 0);
    std::wstring text;
    try {
        text = core->GetChartDataByTime(from, to, contract, type);
    } catch (...) {
        return; // a failed download only loses its data
    }
    if (text.empty()) return;
    m_deliver(ChartHistoryRecord{type, contract, std::move(text), 0});
}
