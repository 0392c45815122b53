#pragma once

#include "Unknown.h"
#include "Variant.h"

class QWidget;
class QRect;

namespace platform::com {

// How a host embeds a control's window. This stands in for the OLE in-place
// activation interfaces: host and control share one QApplication, so the control simply
// makes a child widget of the host's widget.
class IControlWindow : public IUnknown {
public:
    static constexpr Guid iid = Guid::fromLiteral("{6B0C0E51-7A54-4C3B-9D0F-5E2D1C3A4B60}");
    // Creates the control's window as a child of `parent` at `rect`, with the object
    // name `name` and the control id `id`. A second call fails with E_UNEXPECTED.
    virtual HRESULT CreateControlWindow(QWidget* parent, const QRect& rect, const Bstr& name, int id) = 0;
    virtual HRESULT SetRect(const QRect& rect) = 0;
    // Destroys the window (the control's form and what it owns); the object lives on
    // until its last reference goes.
    virtual HRESULT DestroyWindow() = 0;
    // The window, or null before CreateControlWindow and after DestroyWindow.
    virtual QWidget* Window() = 0;
    // The id given to CreateControlWindow.
    virtual int ControlId() = 0;

protected:
    ~IControlWindow() = default;
};

} // namespace platform::com
