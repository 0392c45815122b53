#pragma once

#include <wkl/common/PRefCounted.h>

#include <set>

// Base of the raw store and of every data series: a dirty flag and the objects that are
// computed from this one (its dependents, not owned). An invalidation only marks; a
// dirty series rebuilds itself the next time it is read.
class PIdxDataBase : public wkl::PRefCounted {
public:
    PIdxDataBase() = default;
    PIdxDataBase(const PIdxDataBase&) = delete;
    PIdxDataBase& operator=(const PIdxDataBase&) = delete;
    ~PIdxDataBase() override = default;

    // Marks this object out of date and invalidates every dependent.
    virtual void Invalidate();
    // Passes an update notice on to every dependent.
    virtual void Update();

    void AddDependent(PIdxDataBase* dependent);
    void RemoveDependent(PIdxDataBase* dependent);

    bool IsDirty() const { return m_dirty; }

    // Invalidate (Update) on each of `items`, which may register or unregister objects
    // meanwhile: a lone item is called directly, more are walked in a snapshot.
    static void InvalidateEach(const std::set<PIdxDataBase*>& items);
    static void UpdateEach(const std::set<PIdxDataBase*>& items);

protected:
    bool m_dirty = true;
    std::set<PIdxDataBase*> m_dependents;
};
