#include "PIdxDataBase.h"

#include <vector>

namespace {

// Calls `call` on each item. Items may register or unregister while they are called:
// more than one is walked in a snapshot; a lone one is called directly, as nothing of
// the set is read after the call (the live path invalidates a chain of lone
// dependents on every tick, and a snapshot would allocate at each link).
template <class Call>
void forEach(const std::set<PIdxDataBase*>& items, Call call)
{
    if (items.empty())
        return;
    if (items.size() == 1) {
        call(**items.begin());
        return;
    }
    const std::vector<PIdxDataBase*> snapshot(items.begin(), items.end());
    for (PIdxDataBase* item : snapshot)
        call(*item);
}

} // namespace

void PIdxDataBase::InvalidateEach(const std::set<PIdxDataBase*>& items)
{
    forEach(items, [](PIdxDataBase& item) { item.Invalidate(); });
}

void PIdxDataBase::UpdateEach(const std::set<PIdxDataBase*>& items)
{
    forEach(items, [](PIdxDataBase& item) { item.Update(); });
}

void PIdxDataBase::Invalidate()
{
    m_dirty = true;
    InvalidateEach(m_dependents);
}

void PIdxDataBase::Update()
{
    UpdateEach(m_dependents);
}

void PIdxDataBase::AddDependent(PIdxDataBase* dependent)
{
    m_dependents.insert(dependent);
}

void PIdxDataBase::RemoveDependent(PIdxDataBase* dependent)
{
    m_dependents.erase(dependent);
}
