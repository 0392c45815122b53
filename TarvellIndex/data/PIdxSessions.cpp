#include "PIdxSessions.h"

#include "PIndexDataManager.h"
#include "PTimeFunc.h"

#include <algorithm>
#include <iterator>

namespace PIdxSessions {

std::vector<PTTickTime> DaysOfTicks(const std::vector<PTTickData>& ticks, std::size_t first)
{
    std::vector<PTTickTime> days;
    // The ticks are in time order: find each day's last tick by bisection.
    auto it = ticks.begin() + static_cast<std::ptrdiff_t>(std::min(first, ticks.size()));
    while (it != ticks.end()) {
        const PTDateTime& begin = it->time;
        auto next = std::partition_point(
            it, ticks.end(), [&begin](const PTTickData& tick) { return PTimeFunc::IsSameDay(tick.time, begin); });
        PTTickTime day{begin, std::prev(next)->time};
        PTimeFunc::AddUnit(day.end, PTimeFunc::Minute);
        days.push_back(day);
        it = next;
    }
    return days;
}

std::vector<PTTickTime> SessionsOfDays(const std::vector<PTTickTime>& days, const std::string& source,
                                       const std::string& market)
{
    std::vector<PTTickTime> sessions;
    std::vector<PTTickTime> stored;
    if (PIndexDataManager::Instance()->GetTradeTimes(source, market, stored)) {
        sessions.reserve(days.size() * stored.size());
        for (const PTTickTime& day : days) {
            for (const PTTickTime& session : stored) {
                PTTickTime s;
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
        return sessions;
    }
    sessions.reserve(days.size());
    for (const PTTickTime& day : days) {
        PTTickTime s;
        s.begin = PTimeFunc::StartOfDay(day.begin);
        s.end = s.begin;
        PTimeFunc::AddUnit(s.end, PTimeFunc::Day);
        sessions.push_back(s);
    }
    return sessions;
}

} // namespace PIdxSessions
