#pragma once

#include "PIdxDataBase.h"
#include "PIndexDataManager.h"
#include "PStoredTick.h"
#include "PTDateTime.h"

#include <cstdint>
#include <vector>

// The union time axis of several bar series: every bar time of every member, to the
// minute for minute bars and to the day for longer bars, ascending.
class PIdxTimeArray : public PIdxDataBase {
public:
    explicit PIdxTimeArray(const PIndexDataManager::SingleSet& members);
    ~PIdxTimeArray() override;

    // Number of times on the axis, and the time at a position (0 the oldest; a zero
    // date outside).
    std::size_t GetCount();
    PTDateTime GetTime(std::size_t position);
    const PIndexDataManager::SingleSet& GetMembers() const { return m_members; }

private:
    void Rebuild();
    // The bars of the one member whose bar times are the axis.
    const std::vector<PStoredBar>& singleBars() const;

    PIndexDataManager::SingleSet m_members;
    // One member whose bar minutes (minute bars) or days (longer bars, stored newest
    // first) strictly ascend in the axis order (as of its series version m_seenVersion):
    // the axis is read from its bars rather than copied, and the next rebuild checks the
    // order from its first changed bar only.
    bool m_ascendingSingle = false;
    bool m_singleMinutes = false;
    std::uint64_t m_seenVersion = 0;
    // Any other axis.
    std::vector<PTDateTime> m_times;
};
