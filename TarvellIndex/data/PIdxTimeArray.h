#pragma once

#include "PChangeLog.h"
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

    // Axis changes, for series placed on the axis: every rebuild advances the version;
    // FirstPositionChangedSince gives the lowest position changed by the rebuilds after
    // `version` (0 when that is no longer known, the count when nothing changed). Both
    // bring the axis up to date first.
    std::uint64_t GetAxisVersion();
    std::size_t FirstPositionChangedSince(std::uint64_t version);

private:
    void Rebuild();
    // The union of several members continued from their first changed bars; false when
    // it must be gathered again in full.
    bool continueUnion();
    // Records every member's series version as seen.
    void seeMembers();
    // A bar's time on the axis: to the minute for minute bars, to the day for longer ones.
    static PTDateTime axisTimeOf(const PStoredBar& bar, bool minutes);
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
    // Any other axis: the union of the members' times, the members' series versions it
    // was gathered at (in member order), and whether it holds such a union.
    std::vector<PTDateTime> m_times;
    std::vector<std::uint64_t> m_memberVersions;
    bool m_unionKnown = false;
    // The first position each rebuild changed.
    PChangeLog m_axisChanges;
};
