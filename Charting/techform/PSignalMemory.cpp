#include "PSignalMemory.h"

#include <tuple>

namespace {
auto barTime(const signalList& s) { return std::make_tuple(s.year, s.month, s.day, s.hour, s.minute); }
} // namespace

std::optional<PSignalOrder> PSignalMemory::Take(const std::string& contractCode, const signalList& signal)
{
    PSignalOrder order;
    order.price = signal.price;
    order.side.assign(1, signal.side != 0 ? 'A' : 'B');
    auto it = m_memory.find(contractCode);
    if (it == m_memory.end()) {
        m_memory.emplace(contractCode, signal);
        return order;
    }
    // Only a newer signal bar raises again; a report of the same bar (every repaint) or
    // of an older one (a stale report) raises nothing.
    if (barTime(signal) <= barTime(it->second))
        return std::nullopt;
    signalList& kept = it->second;
    kept.year = signal.year;
    kept.month = signal.month;
    kept.day = signal.day;
    kept.hour = signal.hour;
    kept.minute = signal.minute;
    return order;
}

const signalList* PSignalMemory::Find(const std::string& contractCode) const
{
    auto it = m_memory.find(contractCode);
    return it == m_memory.end() ? nullptr : &it->second;
}
