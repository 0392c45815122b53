/*
 * Hosts a COM control inside a Qt widget. create makes the object, gives it a window filling the
 * host and connects the event handler; destroy undoes this in reverse and also runs from the
 * destructor and before each new create. In between, call forwards methods, and size and focus
 * changes are passed on to the control.
 */
#include <platform/com/ClassRegistry.h>
#include <platform/com/ControlHost.h>

#include <QRect>
#include <QResizeEvent>

namespace platform::com {

ControlHost::ControlHost(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

ControlHost::~ControlHost() { destroy(); }

HRESULT ControlHost::create(const Guid& clsid, const Bstr& name, int id, const Guid& eventIid, EventHandler events)
{
    destroy();
    ComPtr<IDispatch> disp;
    if (HRESULT r = createInstance(clsid, IDispatch::iid, disp.putVoid()); failed(r)) return r;
    // Held in locals until the window exists, so a failure up to there leaves the host empty and
    // drops the new object.
    ComPtr<IControlWindow> window = disp.query<IControlWindow>();
    if (!window) return E_NOINTERFACE;
    if (HRESULT r = window->CreateControlWindow(this, rect(), name, id); failed(r)) return r;
    m_dispatch = disp;
    m_window = window;
    if (events) {
        m_eventIid = eventIid;
        m_sink = makeEventSink(eventIid, std::move(events));
        if (HRESULT r = advise(m_dispatch.get(), eventIid, m_sink.get(), &m_cookie); failed(r)) {
            m_sink.reset();
            return r;
        }
    }
    return S_OK;
}

void ControlHost::destroy()
{
    // Events are cut off before the window goes, so the handler hears nothing from the teardown.
    // Cookie 0 stands for no connection, as ConnectionPoint numbers from 1.
    if (m_dispatch && m_cookie) unadvise(m_dispatch.get(), m_eventIid, m_cookie);
    m_cookie = 0;
    m_sink.reset();
    if (m_window) m_window->DestroyWindow();
    m_window.reset();
    m_dispatch.reset();
}

HRESULT ControlHost::call(DISPID dispid, std::vector<Variant> args, ExcepInfo* excep)
{
    if (!exists()) return E_UNEXPECTED;
    ComPtr<IDispatch> keep = m_dispatch; // a sink may destroy this host during the call
    return invokeMethod(keep.get(), dispid, std::move(args), nullptr, excep);
}

void ControlHost::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    if (m_window) m_window->SetRect(QRect(QPoint(0, 0), e->size()));
}

void ControlHost::focusInEvent(QFocusEvent* e)
{
    QWidget::focusInEvent(e);
    if (QWidget* w = controlWidget()) w->setFocus();
}

} // namespace platform::com
