#pragma once

#include "PIdxDataBase.h"
#include "PIndexDataManager.h"
#include "PTDateTime.h"

#include <cstdint>
#include <vector>

// The union time axis of several bar series: every bar time of every member, to the
// minute for minute bars and to the day for longer bars, ascending.
class PIdxTimeArray : public PIdxDataBase {
public:
    explicit PIdxTimeArray(const PIndexDataManager::SingleSet& members);
    ~PIdxTimeArray() override;

    const std::vector<PTDateTime>& GetTimes();
    const PIndexDataManager::SingleSet& GetMembers() const { return m_members; }

private:
    void Rebuild();

    PIndexDataManager::SingleSet m_members;
    std::vector<PTDateTime> m_times;
    // One member of minute bars whose times were strictly ascending at its series
    // version m_seenVersion: the next rebuild continues from its first changed bar.
    bool m_ascendingSingle = false;
    std::uint64_t m_seenVersion = 0;
};
