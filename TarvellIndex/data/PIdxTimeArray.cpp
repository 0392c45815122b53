#include "PIdxTimeArray.h"

#include "PIdxTeckData.h"
#include "PTimeFunc.h"

#include <algorithm>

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

PTDateTime dayOf(const PTDateTime& time)
{
    PTDateTime t = minuteOf(time);
    t.hour = t.minute = 0;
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
        return dayOf(bars[bars.size() - 1 - position].Time());
    }
    return position < m_times.size() ? m_times[position] : PTDateTime{};
}

const std::vector<PStoredBar>& PIdxTimeArray::singleBars() const
{
    return m_members.begin()->Get()->GetBars();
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
            std::vector<PTDateTime>().swap(m_times);
            return;
        }
    }
    m_ascendingSingle = false;
    m_times.clear();
    for (const auto& member : m_members) {
        const bool minutes = member->GetPeriodType() == PIdxTeckData::Minutes;
        const std::vector<PStoredBar>& bars = member->GetBars();
        for (const PStoredBar& bar : bars) {
            PTDateTime t = bar.Time();
            t.second = t.millisecond = 0;
            if (!minutes)
                t.hour = t.minute = 0;
            m_times.push_back(t);
        }
    }
    const PTimeFunc::Less less;
    std::sort(m_times.begin(), m_times.end(), less);
    m_times.erase(std::unique(m_times.begin(), m_times.end()), m_times.end());
}
