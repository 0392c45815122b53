#include "brokersim/QuoteWalk.h"

#include <algorithm>
#include <cmath>

namespace brokersim {
namespace {

using Clock = std::chrono::steady_clock;

// Updates written per turn of the loop before it looks at the clock and the controls again.
constexpr std::uint64_t kBatch = 512;

double roundTo(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

} // namespace

QuoteWalk::QuoteWalk(std::shared_ptr<State> state, std::uint32_t seed)
    : m_state(std::move(state)), m_random(seed ? seed : 1u)
{
}

QuoteWalk::~QuoteWalk()
{
    stop();
}

bool QuoteWalk::setRate(double perSecond)
{
    if (!std::isfinite(perSecond) || perSecond <= 0.0 || perSecond > kMaxQuoteRate)
        return false;
    {
        std::lock_guard lock(m_mutex);
        m_rate = perSecond;
        ++m_generation;
    }
    m_cv.notify_all();
    return true;
}

void QuoteWalk::start(std::uint64_t limit)
{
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
    if (m_limit == 0)
        return false;
    return m_cv.wait_for(lock, timeout, [&] { return !m_running; });
}

void QuoteWalk::run()
{
    std::unique_lock lock(m_mutex);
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
        const auto due = static_cast<std::uint64_t>(elapsed * m_rate) + 1;
        if (due <= pacedUpdates) {
            const auto next = paceStart + std::chrono::duration_cast<Clock::duration>(
                                              std::chrono::duration<double>(static_cast<double>(pacedUpdates) / m_rate));
            m_cv.wait_until(lock, next, [&] { return m_stopRequested || generation != m_generation; });
            continue;
        }
        std::uint64_t batch = std::min(due - pacedUpdates, kBatch);
        if (m_limit != 0)
            batch = std::min(batch, m_limit - m_updates);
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

// One update of the next contract in turn.
void QuoteWalk::step()
{
    const auto contracts = m_state->contracts();
    if (contracts.empty())
        return;
    const Contract& c = contracts[m_next++ % contracts.size()];
    // xorshift32: a cheap, repeatable sequence.
    m_random ^= m_random << 13;
    m_random ^= m_random >> 17;
    m_random ^= m_random << 5;
    int pips = static_cast<int>(m_random % 3) + 1;
    if (m_random & 0x100u)
        pips = -pips;
    const double step = c.pips > 0.0 ? c.pips : 0.0001;
    const int decimals = priceDecimals(c.code);
    const double spread = std::max(0.0, c.offer - c.bid);
    double bid = c.bid + pips * step;
    if (bid < 10 * step)
        bid = c.bid + std::abs(pips) * step;   // never walk down to nothing
    bid = roundTo(bid, decimals);
    m_state->setQuote(c.code, bid, roundTo(bid + spread, decimals));
}

} // namespace brokersim
