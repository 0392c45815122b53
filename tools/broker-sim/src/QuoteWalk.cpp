/*
 * Moves the live quotes on a background thread at a set rate. start() launches run(), which works
 * out from the time passed how many updates are due, writes them in batches through step(), and
 * ends when it is stopped or has reached the limit. The rate, the counters and the flags are
 * shared under one mutex. The condition variable serves both directions: it tells the thread of
 * changed controls, and tells waitFinished() that a run has ended.
 */
#include "brokersim/QuoteWalk.h"

#include "brokersim/ChartHistory.h"

#include <algorithm>
#include <cmath>

namespace brokersim {
namespace {

using Clock = std::chrono::steady_clock;

// Updates written per turn of the loop before it looks at the clock and the controls again.
constexpr std::uint64_t kBatch = 512;

// For example, 1.085123 to five decimals is scaled to 108512.3, rounded to 108512 and divided back
// to 1.08512.
double roundTo(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

} // namespace

QuoteWalk::QuoteWalk(std::shared_ptr<State> state) : m_state(std::move(state))
{
}

QuoteWalk::~QuoteWalk()
{
    stop();
}

bool QuoteWalk::setRate(double perSecond)
{
    // Zero has to be refused because run() divides by the rate to find the time of the next
    // update.
    if (!std::isfinite(perSecond) || perSecond <= 0.0 || perSecond > kMaxQuoteRate)
        return false;
    {
        std::lock_guard lock(m_mutex);
        m_rate = perSecond;
        // A new generation wakes run() from its wait and restarts its count, so updates written at
        // the old rate cause neither a burst nor a pause at the new one.
        ++m_generation;
    }
    m_cv.notify_all();
    return true;
}

void QuoteWalk::start(std::uint64_t limit)
{
    // The earlier thread must be joined first: assigning to a std::thread that is still joinable
    // ends the program.
    stop();
    std::lock_guard lock(m_mutex);
    m_stopRequested = false;
    m_running = true;
    m_updates = 0;
    m_limit = limit;
    ++m_generation;
    m_thread = std::thread([this] { run(); });
}

void QuoteWalk::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopRequested = true;
    }
    m_cv.notify_all();
    // Joined without the mutex, which run() needs in order to finish.
    if (m_thread.joinable())
        m_thread.join();
    std::lock_guard lock(m_mutex);
    m_running = false;
}

QuoteWalkStatus QuoteWalk::status() const
{
    std::lock_guard lock(m_mutex);
    return {m_running, m_rate, m_updates, m_limit};
}

bool QuoteWalk::waitFinished(std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    // A run without a limit has no end to wait for, so the answer comes at once.
    if (m_limit == 0)
        return false;
    return m_cv.wait_for(lock, timeout, [&] { return !m_running; });
}

void QuoteWalk::run()
{
    std::unique_lock lock(m_mutex);
    // The complement differs from the current generation, so the first pass always sets paceStart.
    std::uint64_t generation = ~m_generation;
    Clock::time_point paceStart;
    std::uint64_t pacedUpdates = 0;   // written since paceStart
    while (!m_stopRequested && (m_limit == 0 || m_updates < m_limit)) {
        if (generation != m_generation) {
            // A new run or a new rate: count from now, with the first update at once.
            generation = m_generation;
            paceStart = Clock::now();
            pacedUpdates = 0;
        }
        const double elapsed = std::chrono::duration<double>(Clock::now() - paceStart).count();
        // The extra one makes the first update due at once: at 10 per second, 0.25 s gives 2 + 1 =
        // 3 due.
        const auto due = static_cast<std::uint64_t>(elapsed * m_rate) + 1;
        if (due <= pacedUpdates) {
            // With 3 written at 10 per second, the fourth falls due 0.3 s after paceStart.
            const auto next = paceStart + std::chrono::duration_cast<Clock::duration>(
                                              std::chrono::duration<double>(static_cast<double>(pacedUpdates) / m_rate));
            m_cv.wait_until(lock, next, [&] { return m_stopRequested || generation != m_generation; });
            continue;
        }
        std::uint64_t batch = std::min(due - pacedUpdates, kBatch);
        if (m_limit != 0)
            batch = std::min(batch, m_limit - m_updates);
        // Released while quotes are written, so that status(), setRate() and stop() need not wait
        // for a whole batch.
        lock.unlock();
        for (std::uint64_t i = 0; i < batch; ++i)
            step();
        lock.lock();
        m_updates += batch;
        pacedUpdates += batch;
    }
    m_running = false;
    m_cv.notify_all();
}

// One update of the next contract in turn: its quote moves to where its price path is
// now, keeping its spread, so the live quotes carry on the chart history.
void QuoteWalk::step()
{
    // A turn without contracts or without a path writes nothing, yet run() still counts it towards
    // the limit.
    const auto contracts = m_state->contracts();
    if (contracts.empty())
        return;
    const Contract& c = contracts[m_next++ % contracts.size()];
    const auto path = m_state->pricePath(c.code);
    if (!path)
        return;
    const int decimals = priceDecimals(c.code);
    const double step = c.pips > 0.0 ? c.pips : 0.0001;
    const double spread = std::max(0.0, c.offer - c.bid);
    // The path gives the middle of the quote, so the bid lies half a spread below it, and never
    // under one price step.
    const double bid = std::max(roundTo(path->at(chartClockNowExact()) - spread / 2, decimals), step);
    m_state->setQuote(c.code, bid, roundTo(bid + spread, decimals));
}

} // namespace brokersim
