#pragma once

#include "PStoredTick.h"
#include "PTDateTime.h"

#include <string>
#include <vector>

// The trading days and sessions of a run of ticks, used by the minute bars and by the
// tick window's intraday line.
namespace PIdxSessions {

// One entry per calendar day that has ticks, in time order: begin = the day's first
// tick, end = its last tick plus one minute.
std::vector<PTTickTime> DaysOfTicks(const std::vector<PTTickData>& ticks, std::size_t first = 0);
std::vector<PTTickTime> DaysOfTicks(const std::vector<PStoredTick>& ticks, std::size_t first = 0);
// The same into `days` (emptied first, its storage reused).
void DaysOfTicks(const std::vector<PStoredTick>& ticks, std::size_t first, std::vector<PTTickTime>& days);

// One session per stored session of the market on every day, or, when the cache holds
// none, the whole calendar day from 00:00 to 00:00 of the next day.
std::vector<PTTickTime> SessionsOfDays(const std::vector<PTTickTime>& days, const std::string& source,
                                       const std::string& market);
// The same for the market's sessions read from the cache by the caller (null: it holds
// none).
std::vector<PTTickTime> SessionsOfDays(const std::vector<PTTickTime>& days, const std::vector<PTTickTime>* stored);
// The same into `sessions` (emptied first, its storage reused).
void SessionsOfDays(const std::vector<PTTickTime>& days, const std::vector<PTTickTime>* stored,
                    std::vector<PTTickTime>& sessions);

} // namespace PIdxSessions
