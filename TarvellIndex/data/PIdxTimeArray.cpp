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
    if (ascending)
        return; // already strictly ascending (one member of minute bars)
    std::sort(m_times.begin(), m_times.end(), less);
    m_times.erase(std::unique(m_times.begin(), m_times.end()), m_times.end());
}
