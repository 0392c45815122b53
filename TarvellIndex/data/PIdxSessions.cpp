#include "PIdxSessions.h"

#include "PIndexDataManager.h"
#include "PTimeFunc.h"

namespace PIdxSessions {

std::vector<PTTickTime> DaysOfTicks(const std::vector<PTTickData>& ticks, std::size_t first)
{
    std::vector<PTTickTime> days;
    for (std::size_t i = first; i < ticks.size(); ++i) {
        const PTDateTime& t = ticks[i].time;
        if (days.empty() || !PTimeFunc::IsSameDay(days.back().begin, t)) {
            days.push_back(PTTickTime{t, t});
        }
        days.back().end = t;
    }
    for (PTTickTime& day : days)
        PTimeFunc::AddUnit(day.end, PTimeFunc::Minute);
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
