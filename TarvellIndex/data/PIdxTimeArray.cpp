#include "PIdxTimeArray.h"

#include "PIdxTeckData.h"
#include "PTimeFunc.h"

#include <algorithm>
#include <optional>

PIdxTimeArray::PIdxTimeArray(const PIndexDataManager::SingleSet& members) : m_members(members)
{
    for (const auto& member : m_members)
        member->AddDependent(this);
    PIndexDataManager::Instance()->RegisterTimeArray(m_members, this);
}

PIdxTimeArray::~PIdxTimeArray()
{
    for (const auto& member : m_members)
        member->RemoveDependent(this);
    PIndexDataManager::Instance()->UnregisterTimeArray(m_members, this);
}

namespace {

PTDateTime minuteOf(const PTDateTime& time)
{
    PTDateTime t = time;
    t.second = t.millisecond = 0;
    return t;
}

} // namespace

std::size_t PIdxTimeArray::GetCount()
{
    if (m_dirty)
        Rebuild();
    return m_ascendingSingle ? singleBars().size() : m_times.size();
}

PTDateTime PIdxTimeArray::GetTime(std::size_t position)
{
    if (m_dirty)
        Rebuild();
    if (m_ascendingSingle) {
        const std::vector<PStoredBar>& bars = singleBars();
        if (position >= bars.size())
            return PTDateTime{};
        if (m_singleMinutes)
            return minuteOf(bars[position].Time());
        return PTimeFunc::StartOfDay(bars[bars.size() - 1 - position].Time());
    }
    return position < m_times.size() ? m_times[position] : PTDateTime{};
}

const std::vector<PStoredBar>& PIdxTimeArray::singleBars() const
{
    return m_members.begin()->Get()->GetBars();
}

std::uint64_t PIdxTimeArray::GetAxisVersion()
{
    if (m_dirty)
        Rebuild();
    return m_axisChanges.Version();
}

std::size_t PIdxTimeArray::FirstPositionChangedSince(std::uint64_t version)
{
    if (m_dirty)
        Rebuild();
    return m_axisChanges.FirstChangedSince(version, m_ascendingSingle ? singleBars().size() : m_times.size());
}

void PIdxTimeArray::Rebuild()
{
    m_dirty = false;
    // One member: the axis is its bar minutes (minute bars, oldest first) or its bar days
    // (longer bars, newest first) when they strictly ascend in the axis order; after a
    // change only the positions from its first changed bar on are checked again.
    if (m_members.size() == 1) {
        PIdxTeckDataSingle& member = *m_members.begin()->Get();
        const bool minutes = member.GetPeriodType() == PIdxTeckData::Minutes;
        const bool same = m_ascendingSingle && m_singleMinutes == minutes;
        const std::size_t from = same ? static_cast<std::size_t>(member.FirstBarChangedSince(m_seenVersion)) : 0;
        m_seenVersion = member.GetSeriesVersion();
        const std::vector<PStoredBar>& bars = member.GetBars();
        const std::size_t n = bars.size();
        // The packed time of axis position k; packed times order as the times do.
        const auto key = [&bars, n, minutes](std::size_t k) {
            return minutes ? PPackedTime::MinuteOf(bars[k].time) : PPackedTime::DayOf(bars[n - 1 - k].time);
        };
        bool ascending = true;
        for (std::size_t k = std::max<std::size_t>(from, 1); k < n && ascending; ++k)
            ascending = key(k - 1) < key(k);
        if (ascending) {
            m_ascendingSingle = true;
            m_singleMinutes = minutes;
            m_unionKnown = false;
            std::vector<PTDateTime>().swap(m_times);
            m_axisChanges.Record(from);
            return;
        }
    }
    if (m_unionKnown && !m_ascendingSingle && continueUnion())
        return;
    m_ascendingSingle = false;
    m_times.clear();
    for (const auto& member : m_members) {
        const bool minutes = member->GetPeriodType() == PIdxTeckData::Minutes;
        for (const PStoredBar& bar : member->GetBars())
            m_times.push_back(axisTimeOf(bar, minutes));
    }
    const PTimeFunc::Less less;
    std::sort(m_times.begin(), m_times.end(), less);
    m_times.erase(std::unique(m_times.begin(), m_times.end()), m_times.end());
    seeMembers();
    m_unionKnown = true;
    m_axisChanges.Record(0);
}

PTDateTime PIdxTimeArray::axisTimeOf(const PStoredBar& bar, bool minutes)
{
    return minutes ? minuteOf(bar.Time()) : PTimeFunc::StartOfDay(bar.Time());
}

void PIdxTimeArray::seeMembers()
{
    m_memberVersions.clear();
    for (const auto& member : m_members)
        m_memberVersions.push_back(member->GetSeriesVersion());
}

// Several members: each member's bars before its first changed one are as they were, and
// every member's bars are in time order (axis order), so the axis up to the earliest of
// the members' last unchanged times stays; the times after it are gathered again from the
// members' newer bars alone.
bool PIdxTimeArray::continueUnion()
{
    const PTimeFunc::Less less;
    std::optional<PTDateTime> bound; // the axis up to it (inclusive) stays; none: all of it
    std::size_t i = 0;
    for (const auto& member : m_members) {
        const std::size_t changed = static_cast<std::size_t>(member->FirstBarChangedSince(m_memberVersions[i++]));
        const std::vector<PStoredBar>& bars = member->GetBars();
        const std::size_t n = bars.size();
        if (changed >= n)
            continue;
        if (changed == 0)
            return false;
        const bool minutes = member->GetPeriodType() == PIdxTeckData::Minutes;
        // Series position changed - 1: ascending for minute bars, newest first for longer.
        const PTDateTime last = axisTimeOf(minutes ? bars[changed - 1] : bars[n - changed], minutes);
        if (!bound || less(last, *bound))
            bound = last;
    }
    seeMembers();
    if (!bound) {
        m_axisChanges.Record(m_times.size());
        return true;
    }
    const std::size_t keep =
        static_cast<std::size_t>(std::upper_bound(m_times.begin(), m_times.end(), *bound, less) - m_times.begin());
    m_times.resize(keep);
    for (const auto& member : m_members) {
        const bool minutes = member->GetPeriodType() == PIdxTeckData::Minutes;
        const std::vector<PStoredBar>& bars = member->GetBars();
        const std::size_t n = bars.size();
        // The member's bars after the bound: at the end of ascending bars, at the front of
        // newest-first ones.
        for (std::size_t k = 0; k < n; ++k) {
            const PTDateTime t = axisTimeOf(minutes ? bars[n - 1 - k] : bars[k], minutes);
            if (!less(*bound, t))
                break;
            m_times.push_back(t);
        }
    }
    std::sort(m_times.begin() + static_cast<std::ptrdiff_t>(keep), m_times.end(), less);
    m_times.erase(std::unique(m_times.begin() + static_cast<std::ptrdiff_t>(keep), m_times.end()), m_times.end());
    m_axisChanges.Record(keep);
    return true;
}
