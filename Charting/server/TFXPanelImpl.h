/*
 * Declares the object a COM host holds when it uses the chart control, joining dispatch, events,
 * hosting and option flags in one reference-counted class. The host's calls enter through the
 * public interface methods and go on to the private helpers or the form, and the form's callbacks
 * leave again through Fire. The form pointer can turn null during the object's life, so it has to
 * be tested before use.
 */
#pragma once

#include "Zendra_tlb.h"

#include <platform/com/ClassRegistry.h>
#include <platform/com/ConnectionPoint.h>
#include <platform/com/ControlWindow.h>

#include <QPointer>

#include <map>

// Declared outside the namespace on purpose: inside Zendra the same line would name a different
// class.
class TFXPanel;

namespace Zendra {

// The chart control object: IFXPanel by dispid over the control form, the event source
// IFXPanelEvents (five sinks at most), property-change notification, safety options
// and hosting inside a host widget.
class TFXPanelImpl final
    : public platform::com::ComObject<IFXPanel, platform::com::IConnectionPointContainer,
                                      platform::com::IControlWindow, platform::com::IObjectSafety> {
public:
    explicit TFXPanelImpl(platform::com::ModuleLock& module);
    ~TFXPanelImpl() override;

    // IDispatch
    platform::com::HRESULT Invoke(platform::com::DISPID dispid, std::uint16_t flags, platform::com::DispParams& p,
                                  platform::com::Variant* result, platform::com::ExcepInfo* excep,
                                  unsigned* argErr) override;
    // IConnectionPointContainer
    platform::com::HRESULT FindConnectionPoint(const platform::com::Guid& iid,
                                               platform::com::IConnectionPoint** out) override;
    // IControlWindow
    platform::com::HRESULT CreateControlWindow(QWidget* parent, const QRect& rect, const platform::com::Bstr& name,
                                               int id) override;
    platform::com::HRESULT SetRect(const QRect& rect) override;
    platform::com::HRESULT DestroyWindow() override;
    QWidget* Window() override;
    int ControlId() override { return m_id; }
    // IObjectSafety
    platform::com::HRESULT GetInterfaceSafetyOptions(const platform::com::Guid& iid, std::uint32_t* supported,
                                                     std::uint32_t* enabled) override;
    platform::com::HRESULT SetInterfaceSafetyOptions(const platform::com::Guid& iid, std::uint32_t mask,
                                                     std::uint32_t enabled) override;

    // Null once the form is destroyed. The caller does not take ownership.
    TFXPanel* Form() const;

protected:
    void* queryExtra(const platform::com::Guid& iid) override;

private:
    void InitializeControl();
    TFXPanel& RequireForm();
    platform::com::HRESULT CallMethod(platform::com::DISPID dispid, platform::com::DispParams& p,
                                      platform::com::Variant* result);
    platform::com::HRESULT GetProperty(platform::com::DISPID dispid, platform::com::Variant& out);
    platform::com::HRESULT PutProperty(platform::com::DISPID dispid, platform::com::DispParams& p);
    void InitFXCtrl();
    void Fire(platform::com::DISPID dispid, std::vector<platform::com::Variant> args);

    // Held for the object's whole life so that DllCanUnloadNow counts it. As the first member it
    // is destroyed last, after the connection points and the stored values.
    platform::com::ModuleLock::Holder m_lock;
    platform::com::ConnectionPoint m_events;
    platform::com::ConnectionPoint m_propertyNotify;
    // Tracks the form because this object and, once hosted, the parent widget can each destroy it;
    // the pointer becomes null by itself in both cases.
    QPointer<TFXPanel> m_form;
    // Stays 0 until CreateControlWindow stores the host's number.
    int m_id = 0;
    // Starts with no option enabled; SetInterfaceSafetyOptions admits just the one supported bit.
    std::uint32_t m_safety = 0;
    std::map<platform::com::DISPID, platform::com::Variant> m_props; // plain stored properties
};

} // namespace Zendra
