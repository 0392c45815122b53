#pragma once

#include "ConnectionPoint.h"
#include "ControlWindow.h"
#include "Dispatch.h"

#include <QWidget>

#include <functional>

namespace platform::com {

// A host widget holding one control created by class id: it creates the control's
// window inside itself, keeps it at its own size, connects one event sink for the
// control's event interface and calls methods by dispid. Destroying the host destroys
// the control's window and drops the host's references.
class ControlHost : public QWidget {
public:
    explicit ControlHost(QWidget* parent = nullptr);
    ~ControlHost() override;

    // Creates the control and its window (name, id) and connects `events` (may be
    // empty) to the connection point `eventIid`. Gives the first failure.
    HRESULT create(const Guid& clsid, const Bstr& name, int id, const Guid& eventIid, EventHandler events);
    // Destroys the window and releases the control (idempotent).
    void destroy();

    bool exists() const { return m_dispatch && m_window && m_window->Window(); }
    IDispatch* dispatch() const { return m_dispatch.get(); }
    QWidget* controlWidget() const { return m_window ? m_window->Window() : nullptr; }

    // A method call with no result; E_UNEXPECTED when there is no control.
    HRESULT call(DISPID dispid, std::vector<Variant> args, ExcepInfo* excep = nullptr);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;

private:
    ComPtr<IDispatch> m_dispatch;
    ComPtr<IControlWindow> m_window;
    ComPtr<IDispatch> m_sink;
    Guid m_eventIid;
    std::uint32_t m_cookie = 0;
};

} // namespace platform::com
