#pragma once

#include "Guid.h"
#include "HResult.h"

#include <atomic>
#include <tuple>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace platform::com {

// The root interface: reference counting and interface lookup. Every interface is a
// class of pure virtual functions deriving from IUnknown and naming its identifier as
// the static member `iid`, so that objects can cross a shared-library boundary through
// their vtables alone.
class IUnknown {
public:
    static constexpr Guid iid = Guid::fromLiteral("{00000000-0000-0000-C000-000000000046}");
    virtual HRESULT QueryInterface(const Guid& iid, void** out) = 0;
    virtual std::uint32_t AddRef() = 0;
    virtual std::uint32_t Release() = 0;

protected:
    ~IUnknown() = default;
};

// Owning pointer to an interface: AddRef on copy, Release on reset.
template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    // Takes a new reference.
    explicit ComPtr(T* p) : m_p(p) { if (m_p) m_p->AddRef(); }
    ComPtr(const ComPtr& o) : ComPtr(o.m_p) {}
    ComPtr(ComPtr&& o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
    ~ComPtr() { reset(); }
    ComPtr& operator=(ComPtr o) noexcept { std::swap(m_p, o.m_p); return *this; }

    // Wraps a pointer whose reference the caller already owns (a fresh object, an out
    // parameter).
    static ComPtr adopt(T* p) { ComPtr c; c.m_p = p; return c; }

    void reset() { if (T* p = std::exchange(m_p, nullptr)) p->Release(); }
    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    // For out parameters: releases what is held and gives the slot.
    T** put() { reset(); return &m_p; }
    void** putVoid() { reset(); return reinterpret_cast<void**>(&m_p); }
    T* detach() { return std::exchange(m_p, nullptr); }

    template <class U>
    ComPtr<U> query() const
    {
        ComPtr<U> r;
        if (m_p) m_p->QueryInterface(U::iid, r.putVoid());
        return r;
    }

private:
    T* m_p = nullptr;
};

// Reference counting and QueryInterface for an object implementing the given
// interfaces. IUnknown answers with the first interface. An object starts with one
// reference, owned by whoever made it (use ComPtr<...>::adopt). Derived classes may
// answer further interfaces through queryExtra.
template <class... Interfaces>
class ComObject : public Interfaces... {
    static_assert(sizeof...(Interfaces) > 0);

public:
    HRESULT QueryInterface(const Guid& iid, void** out) override
    {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (iid == IUnknown::iid) {
            *out = static_cast<IUnknown*>(static_cast<First*>(this));
        } else {
            ((iid == Interfaces::iid && !*out ? (void)(*out = static_cast<Interfaces*>(this)) : (void)0), ...);
            if (!*out) *out = queryExtra(iid);
        }
        if (!*out) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    std::uint32_t AddRef() override { return ++m_refs; }
    std::uint32_t Release() override
    {
        const std::uint32_t left = --m_refs;
        if (left == 0) delete this;
        return left;
    }

protected:
    using First = std::tuple_element_t<0, std::tuple<Interfaces...>>;
    ComObject() = default;
    virtual ~ComObject() = default;
    // Further interfaces (without AddRef; QueryInterface adds the reference).
    virtual void* queryExtra(const Guid&) { return nullptr; }

private:
    std::atomic<std::uint32_t> m_refs{1};
};

// The class object of a component: makes instances, can keep the module loaded.
class IClassFactory : public IUnknown {
public:
    static constexpr Guid iid = Guid::fromLiteral("{00000001-0000-0000-C000-000000000046}");
    // `outer` must be null: aggregation is not offered here (CLASS_E_NOAGGREGATION).
    virtual HRESULT CreateInstance(IUnknown* outer, const Guid& iid, void** out) = 0;
    virtual HRESULT LockServer(bool lock) = 0;

protected:
    ~IClassFactory() = default;
};

} // namespace platform::com
