/*
 * Turns a run of RSI values into signals. A value beyond a threshold leaves a pending extreme, and
 * the next value strictly between the thresholds turns it into one signal and clears it. Values
 * must come in bar order, because Resume relies on ascending signal bars when it goes back to a
 * Mark. Queued reports and price positions are kept apart from this state, and Reset leaves both
 * alone.
 */
#include "PRSIsignal.h"

#include <algorithm>

PRSIsignal::PRSIsignal()
{
    Reset();
}

PRSIsignal::~PRSIsignal()
{
    Reset();
    ClearPricePositions();
}

void PRSIsignal::Reset()
{
    ++m_changes;
    m_extremes.clear();
    m_signals.clear();
}

bool PRSIsignal::SetThresholds(float upper, float lower)
{
    // Written as a negated condition so that a NaN threshold is refused too.
    if (!(lower > 0.0f && lower < upper && upper < 100.0f))
        return false;
    if (upper == m_upper && lower == m_lower)
        return false;
    m_upper = upper;
    m_lower = lower;
    Reset();
    return true;
}

void PRSIsignal::takeValue(int bar, float value, float close, int count, int year, int month, int day, int hour,
                           int minute)
{
    ++m_changes;
    // Keeps at most one extreme: a later one overwrites it, so the signal counts from the last.
    auto setExtreme = [&](bool above) {
        if (m_extremes.empty())
            m_extremes.push_back({bar, above});
        else
            m_extremes[0] = {bar, above};
    };
    if (value > m_upper) {
        setExtreme(true);
    } else if (value < m_lower) {
        setExtreme(false);
    } else if (value == m_lower || value == m_upper) {
        // A value exactly on a threshold moves a pending extreme to this bar but keeps its side.
        if (!m_extremes.empty())
            m_extremes[0].bar = bar;
    } else if (!m_extremes.empty()) {
        signalList s;
        s.bar = m_extremes[0].bar + 1;
        s.price = close;
        s.side = m_extremes[0].above ? 1 : 0;
        // With the extreme at bar 98 and a count of 100, the signal's bar is 99 and its age 1, so
        // it is current.
        const long long age = static_cast<long long>(count) - (static_cast<long long>(m_extremes[0].bar) + 1);
        s.current = (age == 0 || age == 1) ? 1 : 0;
        s.year = year;
        s.month = month;
        s.day = day;
        s.hour = hour;
        s.minute = minute;
        m_signals.push_back(s);
        m_extremes.clear();
    }
}

void PRSIsignal::Resume(const Mark& mark, int count)
{
    ++m_changes;
    m_extremes = mark.extremes;
    if (m_signals.size() > mark.signalCount)
        m_signals.resize(mark.signalCount);
    // A signal is current when its bar is the count or one before it. The signals' bars
    // ascend (each one's extreme comes after the signal before it): only those at the
    // lower of both counts less one or later can change.
    const long long from = std::min<long long>(mark.count, count) - 1;
    // If the count grows from 100 to 101, from is 99, and a signal at bar 99 reaches age 2 and
    // stops being current.
    for (auto it = m_signals.rbegin(); it != m_signals.rend() && it->bar >= from; ++it) {
        const long long age = static_cast<long long>(count) - it->bar;
        it->current = (age == 0 || age == 1) ? 1 : 0;
    }
}

void PRSIsignal::DeliverPending()
{
    std::vector<signalList> pending;
    // Emptying the queue first leaves reports queued by a callback for the next delivery.
    pending.swap(m_pending);
    if (!callback)
        return;
    for (const auto& s : pending)
        callback(s);
}

void PRSIsignal::SetPricePosition(std::uint32_t id, const tagPricePosition& position)
{
    std::lock_guard<std::mutex> lock(m_positionLock);
    m_positions[id] = position;
}

void PRSIsignal::RemovePricePosition(std::uint32_t id)
{
    std::lock_guard<std::mutex> lock(m_positionLock);
    m_positions.erase(id);
}

void PRSIsignal::ClearPricePositions()
{
    // Locking can throw, and the destructor calls this: an exception leaving it would end the
    // program.
    try {
        std::lock_guard<std::mutex> lock(m_positionLock);
        m_positions.clear();
    } catch (...) {
    }
}
