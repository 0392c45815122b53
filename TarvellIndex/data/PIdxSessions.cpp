/*
 * Turns time-ordered ticks into trading sessions in two steps. DaysOfTicks finds the span of ticks
 * on each calendar day, and SessionsOfDays lays the market's stored trade times over those days,
 * or uses whole days when there are none. The overloads that fill a caller's vector do the work;
 * the others wrap them and return a new one.
 */
#include "PIdxSessions.h"

#include "PIndexDataManager.h"
#include "PTimeFunc.h"

#include <algorithm>
#include <iterator>

namespace PIdxSessions {

namespace {

PTDateTime timeOf(const PTTickData& tick)
{
    return tick.time;
}

PTDateTime timeOf(const PStoredTick& tick)
{
    return tick.Time();
}

bool sameDay(const PTTickData& a, const PTTickData& b)
{
    return PTimeFunc::IsSameDay(a.time, b.time);
}

bool sameDay(const PStoredTick& a, const PStoredTick& b)
{
    // Compares the day part of the packed times directly, without unpacking either tick.
    return PPackedTime::DayOf(a.time) == PPackedTime::DayOf(b.time);
}

template <class Tick>
void daysOf(const std::vector<Tick>& ticks, std::size_t first, std::vector<PTTickTime>& days)
{
    // A first past the end gives no days; one in the middle of a day makes that day begin at that
    // tick.
    days.clear();
    // The ticks are in time order: find each day's last tick by bisection.
    auto it = ticks.begin() + static_cast<std::ptrdiff_t>(std::min(first, ticks.size()));
    while (it != ticks.end()) {
        const Tick& begin = *it;
        // Sorted input puts the ticks of begin's day in one block at the front of the remaining
        // range, which the bisection relies on. The block holds at least begin itself, so the loop
        // advances and std::prev(next) is valid.
        auto next = std::partition_point(it, ticks.end(), [&begin](const Tick& tick) { return sameDay(tick, begin); });
        PTTickTime day{timeOf(begin), timeOf(*std::prev(next))};
        // The end lies one minute after the last tick, so even a day with a single tick has a
        // span.
        PTimeFunc::AddUnit(day.end, PTimeFunc::Minute);
        days.push_back(day);
        it = next;
    }
}

} // namespace

std::vector<PTTickTime> DaysOfTicks(const std::vector<PTTickData>& ticks, std::size_t first)
{
    std::vector<PTTickTime> days;
    daysOf(ticks, first, days);
    return days;
}

std::vector<PTTickTime> DaysOfTicks(const std::vector<PStoredTick>& ticks, std::size_t first)
{
    std::vector<PTTickTime> days;
    daysOf(ticks, first, days);
    return days;
}

void DaysOfTicks(const std::vector<PStoredTick>& ticks, std::size_t first, std::vector<PTTickTime>& days)
{
    daysOf(ticks, first, days);
}

std::vector<PTTickTime> SessionsOfDays(const std::vector<PTTickTime>& days, const std::string& source,
                                       const std::string& market)
{
    std::vector<PTTickTime> stored;
    const bool found = PIndexDataManager::Instance()->GetTradeTimes(source, market, stored);
    return SessionsOfDays(days, found ? &stored : nullptr);
}

std::vector<PTTickTime> SessionsOfDays(const std::vector<PTTickTime>& days, const std::vector<PTTickTime>* stored)
{
    std::vector<PTTickTime> sessions;
    SessionsOfDays(days, stored, sessions);
    return sessions;
}

void SessionsOfDays(const std::vector<PTTickTime>& days, const std::vector<PTTickTime>* stored,
                    std::vector<PTTickTime>& sessions)
{
    // Cleared before the inputs are read, so sessions must not be the same vector as days or
    // stored.
    sessions.clear();
    if (stored != nullptr) {
        sessions.reserve(days.size() * stored->size());
        for (const PTTickTime& day : days) {
            for (const PTTickTime& session : *stored) {
                PTTickTime s;
                // Only hour and minute come from the stored session; the date comes from the day.
                // A stored 9:30 to 11:29 becomes 9:30 to 11:30, as the end is moved on by a
                // minute. Output runs day by day: 2 days with 2 sessions give 4 entries.
                s.begin = PTimeFunc::StartOfDay(day.begin);
                s.begin.hour = session.begin.hour;
                s.begin.minute = session.begin.minute;
                s.end = PTimeFunc::StartOfDay(day.end);
                s.end.hour = session.end.hour;
                s.end.minute = session.end.minute;
                PTimeFunc::AddUnit(s.end, PTimeFunc::Minute);
                sessions.push_back(s);
            }
        }
        return;
    }
    sessions.reserve(days.size());
    for (const PTTickTime& day : days) {
        PTTickTime s;
        // Without stored times the session runs from the start of the day for one full day, and
        // day.end is not used.
        s.begin = PTimeFunc::StartOfDay(day.begin);
        s.end = s.begin;
        PTimeFunc::AddUnit(s.end, PTimeFunc::Day);
        sessions.push_back(s);
    }
}

} // namespace PIdxSessions
