/*
 * Carries events from a source object to its connected sinks. Advise stores a sink in a slot and
 * hands out a cookie derived from the slot's index, and Unadvise empties that slot again. fire
 * works on a snapshot of the slots, so no sink is called with the mutex held. On the client side,
 * makeEventSink wraps a plain handler as a sink, and the free advise and unadvise functions find
 * the right connection point through the object's container interface.
 */
#include <platform/com/ConnectionPoint.h>

namespace platform::com {

ConnectionPoint::ConnectionPoint(IUnknown& owner, const Guid& sinkIid, unsigned maxSinks)
    : m_owner(owner), m_sinkIid(sinkIid), m_maxSinks(maxSinks)
{
}

ConnectionPoint::~ConnectionPoint() = default;

HRESULT ConnectionPoint::QueryInterface(const Guid& iid, void** out)
{
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == IUnknown::iid || iid == IConnectionPoint::iid) {
        *out = static_cast<IConnectionPoint*>(this);
        AddRef();
        return S_OK;
    }
    return E_NOINTERFACE;
}

HRESULT ConnectionPoint::GetConnectionInterface(Guid* iid)
{
    if (!iid) return E_POINTER;
    *iid = m_sinkIid;
    return S_OK;
}

HRESULT ConnectionPoint::Advise(IUnknown* sink, std::uint32_t* cookie)
{
    if (!sink || !cookie) return E_POINTER;
    *cookie = 0;
    ComPtr<IUnknown> held;
    // The sink must answer the event interface itself. It is asked before the lock is taken, so
    // its code does not run under m_mutex.
    if (failed(sink->QueryInterface(m_sinkIid, held.putVoid())) || !held) return CONNECT_E_CANNOTCONNECT;
    std::lock_guard lock(m_mutex);
    // The first empty slot is reused. With cookies 1, 2 and 3 given out, Unadvise(2) empties slot
    // 1 and the next Advise returns 2 again, so a cookie must be forgotten once it has been
    // unadvised.
    std::size_t slot = 0;
    while (slot < m_slots.size() && m_slots[slot]) ++slot;
    // A limit of 0 means no limit. With a limit of 1, a second sink reaches slot 1 and is refused.
    if (m_maxSinks != 0 && slot >= m_maxSinks) return CONNECT_E_ADVISELIMIT;
    if (slot == m_slots.size()) m_slots.emplace_back();
    m_slots[slot] = std::move(held);
    *cookie = std::uint32_t(slot + 1);
    return S_OK;
}

HRESULT ConnectionPoint::Unadvise(std::uint32_t cookie)
{
    ComPtr<IUnknown> dropped; // released outside the lock
    {
        std::lock_guard lock(m_mutex);
        if (cookie == 0 || cookie > m_slots.size() || !m_slots[cookie - 1]) return CONNECT_E_NOCONNECTION;
        // The slot is emptied but not erased; erasing would shift later sinks and make their
        // cookies point at the wrong one.
        dropped = std::move(m_slots[cookie - 1]);
        m_slots[cookie - 1] = nullptr;
    }
    return S_OK;
}

std::vector<ComPtr<IUnknown>> ConnectionPoint::sinks() const
{
    std::lock_guard lock(m_mutex);
    std::vector<ComPtr<IUnknown>> out;
    for (const auto& s : m_slots)
        if (s) out.push_back(s);
    return out;
}

void ConnectionPoint::fire(DISPID dispid, std::vector<Variant> args)
{
    // The snapshot holds references, so a sink may disconnect itself or others during the call.
    // One removed meanwhile still gets this event, and one added waits for the next. Results are
    // ignored, so a failing sink does not keep the event from the rest.
    for (const auto& sink : sinks()) {
        ComPtr<IDispatch> d = sink.query<IDispatch>();
        if (!d) continue;
        DispParams p{args}; // each sink gets its own copy; BYREF values share the target
        d->Invoke(dispid, DISPATCH_METHOD, p, nullptr, nullptr, nullptr);
    }
}

void ConnectionPoint::unadviseAll()
{
    // Declared outside the locked block so that the sinks are released after the mutex is free.
    std::vector<ComPtr<IUnknown>> dropped;
    {
        std::lock_guard lock(m_mutex);
        dropped.swap(m_slots);
    }
}

namespace {
class FunctionSink final : public ComObject<IDispatch> {
public:
    FunctionSink(const Guid& eventIid, EventHandler handler) : m_eventIid(eventIid), m_handler(std::move(handler)) {}

    HRESULT Invoke(DISPID dispid, std::uint16_t, DispParams& params, Variant*, ExcepInfo*, unsigned*) override
    {
        if (!m_handler) return S_OK;
        try {
            return m_handler(dispid, params);
        } catch (...) {
            return E_FAIL; // a sink's failure never travels back into the source
        }
    }

protected:
    void* queryExtra(const Guid& iid) override
    {
        // Answering the event interface's id with the IDispatch pointer is what lets Advise accept
        // this sink; events reach it through Invoke alone.
        return iid == m_eventIid ? static_cast<IDispatch*>(this) : nullptr;
    }

private:
    Guid m_eventIid;
    EventHandler m_handler;
};

ComPtr<IConnectionPoint> findPoint(IUnknown* container, const Guid& iid)
{
    ComPtr<IConnectionPoint> cp;
    if (!container) return cp;
    ComPtr<IConnectionPointContainer> cpc;
    if (failed(container->QueryInterface(IConnectionPointContainer::iid, cpc.putVoid()))) return cp;
    cpc->FindConnectionPoint(iid, cp.put());
    return cp;
}
} // namespace

ComPtr<IDispatch> makeEventSink(const Guid& eventIid, EventHandler handler)
{
    // A ComObject starts with one reference, so it is adopted; the ComPtr constructor would add a
    // second that nobody releases.
    return ComPtr<IDispatch>::adopt(new FunctionSink(eventIid, std::move(handler)));
}

HRESULT advise(IUnknown* container, const Guid& iid, IUnknown* sink, std::uint32_t* cookie)
{
    ComPtr<IConnectionPoint> cp = findPoint(container, iid);
    if (!cp) return CONNECT_E_CANNOTCONNECT;
    return cp->Advise(sink, cookie);
}

HRESULT unadvise(IUnknown* container, const Guid& iid, std::uint32_t cookie)
{
    ComPtr<IConnectionPoint> cp = findPoint(container, iid);
    if (!cp) return CONNECT_E_NOCONNECTION;
    return cp->Unadvise(cookie);
}

} // namespace platform::com
