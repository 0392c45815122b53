#pragma once

#include "Dispatch.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace platform::com {

class IConnectionPoint : public IUnknown {
public:
    static constexpr Guid iid = Guid::fromLiteral("{B196B286-BAB4-101A-B69C-00AA00341D07}");
    virtual HRESULT GetConnectionInterface(Guid* iid) = 0;
    // Connects a sink that answers the connection's interface; the cookie names the
    // connection for Unadvise.
    virtual HRESULT Advise(IUnknown* sink, std::uint32_t* cookie) = 0;
    virtual HRESULT Unadvise(std::uint32_t cookie) = 0;

protected:
    ~IConnectionPoint() = default;
};

class IConnectionPointContainer : public IUnknown {
public:
    static constexpr Guid iid = Guid::fromLiteral("{B196B284-BAB4-101A-B69C-00AA00341D07}");
    virtual HRESULT FindConnectionPoint(const Guid& iid, IConnectionPoint** out) = 0;

protected:
    ~IConnectionPointContainer() = default;
};

// The container's side of property changes: asked before a property is set, told after.
class IPropertyNotifySink : public IUnknown {
public:
    static constexpr Guid iid = Guid::fromLiteral("{9BFBBC02-EFF1-101A-84ED-00AA00341D07}");
    virtual HRESULT OnChanged(DISPID dispid) = 0;
    // S_OK allows the change; S_FALSE refuses it.
    virtual HRESULT OnRequestEdit(DISPID dispid) = 0;

protected:
    ~IPropertyNotifySink() = default;
};

// One connection point of an object, held as a member. It shares the lifetime of its
// owner: AddRef and Release go to the owner. Slots are numbered from 1 (the cookie);
// a freed slot is reused by the next Advise, and firing walks the slots in order.
class ConnectionPoint final : public IConnectionPoint {
public:
    // maxSinks 0: no limit.
    ConnectionPoint(IUnknown& owner, const Guid& sinkIid, unsigned maxSinks);
    ~ConnectionPoint();
    ConnectionPoint(const ConnectionPoint&) = delete;
    ConnectionPoint& operator=(const ConnectionPoint&) = delete;

    HRESULT QueryInterface(const Guid& iid, void** out) override;
    std::uint32_t AddRef() override { return m_owner.AddRef(); }
    std::uint32_t Release() override { return m_owner.Release(); }
    HRESULT GetConnectionInterface(Guid* iid) override;
    HRESULT Advise(IUnknown* sink, std::uint32_t* cookie) override;
    HRESULT Unadvise(std::uint32_t cookie) override;

    const Guid& sinkIid() const { return m_sinkIid; }
    // The connected sinks in slot order (a snapshot; safe against Advise/Unadvise from
    // inside a sink).
    std::vector<ComPtr<IUnknown>> sinks() const;
    // Calls `dispid` as a method on every connected dispatch sink, synchronously, in slot
    // order; results are ignored.
    void fire(DISPID dispid, std::vector<Variant> args);
    void unadviseAll();

private:
    IUnknown& m_owner;
    Guid m_sinkIid;
    unsigned m_maxSinks;
    mutable std::mutex m_mutex;
    std::vector<ComPtr<IUnknown>> m_slots; // null = free slot
};

// A ready-made event sink for hosts and tests: a dispatch object answering the given
// event interface and handing every call to a function.
class EventSink;
using EventHandler = std::function<HRESULT(DISPID, DispParams&)>;
ComPtr<IDispatch> makeEventSink(const Guid& eventIid, EventHandler handler);

// Connects a sink to a container's connection point for `iid`.
HRESULT advise(IUnknown* container, const Guid& iid, IUnknown* sink, std::uint32_t* cookie);
HRESULT unadvise(IUnknown* container, const Guid& iid, std::uint32_t cookie);

// Safety options of a control.
class IObjectSafety : public IUnknown {
public:
    static constexpr Guid iid = Guid::fromLiteral("{CB5BDC81-93C1-11CF-8F20-00805F2CD064}");
    virtual HRESULT GetInterfaceSafetyOptions(const Guid& iid, std::uint32_t* supported, std::uint32_t* enabled) = 0;
    virtual HRESULT SetInterfaceSafetyOptions(const Guid& iid, std::uint32_t mask, std::uint32_t enabled) = 0;

protected:
    ~IObjectSafety() = default;
};
inline constexpr std::uint32_t INTERFACESAFE_FOR_UNTRUSTED_CALLER = 1;

} // namespace platform::com
