#include "PIdxDataBase.h"

#include <vector>

namespace {

// Dependents may register or unregister while they are notified: walk a snapshot.
std::vector<PIdxDataBase*> snapshot(const std::set<PIdxDataBase*>& items)
{
    return std::vector<PIdxDataBase*>(items.begin(), items.end());
}

} // namespace

void PIdxDataBase::Invalidate()
{
    m_dirty = true;
    if (m_dependents.empty())
        return;
    for (PIdxDataBase* dependent : snapshot(m_dependents))
        dependent->Invalidate();
}

void PIdxDataBase::Update()
{
    if (m_dependents.empty())
        return;
    for (PIdxDataBase* dependent : snapshot(m_dependents))
        dependent->Update();
}

void PIdxDataBase::AddDependent(PIdxDataBase* dependent)
{
    m_dependents.insert(dependent);
}

void PIdxDataBase::RemoveDependent(PIdxDataBase* dependent)
{
    m_dependents.erase(dependent);
}
