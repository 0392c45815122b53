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

const std::vector<PTDateTime>& PIdxTimeArray::GetTimes()
{
    if (m_dirty)
        Rebuild();
    return m_times;
}

void PIdxTimeArray::Rebuild()
{
    m_dirty = false;
    // One member of minute bars: the axis is its bar times, so only the times from its
    // first changed bar on are taken again (when they stay ascending).
    if (m_members.size() == 1 && m_ascendingSingle) {
        PIdxTeckDataSingle& member = *m_members.begin()->Get();
        const std::size_t from = static_cast<std::size_t>(member.FirstBarChangedSince(m_seenVersion));
        m_seenVersion = member.GetSeriesVersion();
        const std::vector<PTTeckData>& bars = member.GetBars();
        if (from <= m_times.size() && from <= bars.size()) {
            m_times.resize(from);
            const PTimeFunc::Less less;
            bool ascending = true;
            for (std::size_t k = from; k < bars.size() && ascending; ++k) {
                PTDateTime t = bars[k].time;
                t.second = t.millisecond = 0;
                ascending = m_times.empty() || less(m_times.back(), t);
                m_times.push_back(t);
            }
            if (ascending)
                return;
        }
    }
    m_ascendingSingle = false;
    m_times.clear();
    for (const auto& member : m_members) {
        const bool minutes = member->GetPeriodType() == PIdxTeckData::Minutes;
        const std::vector<PTTeckData>& bars = member->GetBars();
        for (const PTTeckData& bar : bars) {
            PTDateTime t = bar.time;
            t.second = t.millisecond = 0;
            if (!minutes)
                t.hour = t.minute = 0;
            m_times.push_back(t);
        }
    }
    const PTimeFunc::Less less;
    const bool ascending =
        std::adjacent_find(m_times.begin(), m_times.end(),
                           [&less](const PTDateTime& a, const PTDateTime& b) { return !less(a, b); }) == m_times.end();
    if (ascending) {
        if (m_members.size() == 1 && (*m_members.begin())->GetPeriodType() == PIdxTeckData::Minutes) {
            m_ascendingSingle = true;
            m_seenVersion = (*m_members.begin())->GetSeriesVersion();
        }
        return; // already strictly ascending (one member of minute bars)
    }
    std::sort(m_times.begin(), m_times.end(), less);
    m_times.erase(std::unique(m_times.begin(), m_times.end()), m_times.end());
}
