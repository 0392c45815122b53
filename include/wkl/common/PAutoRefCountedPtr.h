#pragma once

#include "PException.h"
#include "PRefCounted.h"

namespace wkl {

// Copy model of the counted pointer: no object can be copied or created, so a
// non-shareable object can never be referenced a second time and null stays null.
template <class T>
struct NonCopyConstructible {
    static T* copy(const T*) { return nullptr; }
    static T* create() { return nullptr; }
};

// Counted pointer to a T derived from PRefCounted, or null. Like a shared_ptr the
// pointer object itself is not synchronised; the count it maintains is.
template <class T, class CopyModel = NonCopyConstructible<T>>
class PAutoRefCountedPtr {
public:
    PAutoRefCountedPtr() = default;
    PAutoRefCountedPtr(T* p) : m_ptr(createReference(p)) {}
    PAutoRefCountedPtr(const PAutoRefCountedPtr& other) : m_ptr(createReference(other.m_ptr)) {}
    ~PAutoRefCountedPtr()
    {
        if (m_ptr != nullptr)
            m_ptr->removeRef();
    }

    PAutoRefCountedPtr& operator=(const PAutoRefCountedPtr& other) { return assign(other.m_ptr); }
    PAutoRefCountedPtr& operator=(T* p) { return assign(p); }

    bool operator==(const T* p) const { return m_ptr == p; }
    bool operator!=(const T* p) const { return m_ptr != p; }

    T* operator->() const
    {
        if (m_ptr == nullptr)
            nullPointer(242);
        return m_ptr;
    }
    T* Get() const
    {
        if (m_ptr == nullptr)
            nullPointer(232);
        return m_ptr;
    }
    // The pointer, null included (Get throws on null).
    T* GetOrNull() const { return m_ptr; }
    T& operator*() const
    {
        if (m_ptr == nullptr)
            nullPointer(224);
        return *m_ptr;
    }
    T& GetObject() const
    {
        if (m_ptr == nullptr)
            nullPointer(214);
        return *m_ptr;
    }

    // The pointer to store for p, with one reference added.
    static T* createReference(T* p)
    {
        if (p == nullptr) {
            T* created = CopyModel::create();
            if (created != nullptr)
                created->addRef();
            return created;
        }
        if (!p->IsShareable()) {
            p = CopyModel::copy(p);
            if (p == nullptr)
                XCopyConstructionFailed("PAutoRefCountedPtr<T, CopyModel>::createReference")
                    .Raise(kHeaderFile, 289);
        }
        p->addRef();
        return p;
    }

    static constexpr const char* kHeaderFile = "..\\..\\..\\include\\wkl\\common\\PAutoRefCountedPtr";

private:
    PAutoRefCountedPtr& assign(T* p)
    {
        if (p == m_ptr)
            return *this;
        T* taken = p != nullptr ? createReference(p) : nullptr;
        T* old = m_ptr;
        m_ptr = taken;
        if (old != nullptr)
            old->removeRef();
        return *this;
    }

    [[noreturn]] static void nullPointer(int line) { XNullPointer().Raise(kHeaderFile, line); }

    T* m_ptr = nullptr;
};

// The form every member of the system declares: the non-copy-constructible model.
template <class T>
class PAutoRefCountedPtr_NonCopyConstructible : public PAutoRefCountedPtr<T, NonCopyConstructible<T>> {
    using Base = PAutoRefCountedPtr<T, NonCopyConstructible<T>>;

public:
    PAutoRefCountedPtr_NonCopyConstructible() = default;
    PAutoRefCountedPtr_NonCopyConstructible(T* p) : Base(p) {}
    PAutoRefCountedPtr_NonCopyConstructible(const PAutoRefCountedPtr_NonCopyConstructible&) = default;
    PAutoRefCountedPtr_NonCopyConstructible& operator=(const PAutoRefCountedPtr_NonCopyConstructible&) = default;
    using Base::operator=;
};

} // namespace wkl
