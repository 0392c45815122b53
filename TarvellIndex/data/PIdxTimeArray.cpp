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
        return position < bars.size() ? minuteOf(bars[position].Time()) : PTDateTime{};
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
    // One member of minute bars: the axis is its bar minutes when they strictly ascend;
    // after a change only the minutes from its first changed bar on are checked again.
    if (m_members.size() == 1 && (*m_members.begin())->GetPeriodType() == PIdxTeckData::Minutes) {
        PIdxTeckDataSingle& member = *m_members.begin()->Get();
        const std::size_t from =
            m_ascendingSingle ? static_cast<std::size_t>(member.FirstBarChangedSince(m_seenVersion)) : 0;
        m_seenVersion = member.GetSeriesVersion();
        const std::vector<PStoredBar>& bars = member.GetBars();
        // Packed times order as the times do.
        bool ascending = true;
        for (std::size_t k = std::max<std::size_t>(from, 1); k < bars.size() && ascending; ++k)
            ascending = PPackedTime::MinuteOf(bars[k - 1].time) < PPackedTime::MinuteOf(bars[k].time);
        if (ascending) {
            m_ascendingSingle = true;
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
