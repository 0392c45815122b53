/*
 * Presents a Qt chart form to a COM host as a control driven purely by dispatch ids. Invoke sorts
 * a call into property put, property get or method. Some properties go straight to the widget and
 * the others live in a map seeded by the constructor, while most methods convert their arguments
 * and pass them to the form's data service. Traffic the other way runs through callbacks on the
 * form that end in Fire. The form may be destroyed before the control object, so it is held by a
 * tracking pointer and tested before use.
 */
#include "TFXPanelImpl.h"

#include "../frame/TMainFrame.h"
#include "../service/PDataService.h"
#include "../service/TFXPanel.h"

#include <PModulePath.h>

#include <platform/base/IniFile.h>
#include <platform/com/FontDisp.h>
#include <platform/gdi/QtColor.h>

#include <QRect>

#include <filesystem>

using namespace platform::com;

namespace Zendra {

namespace {
const Bstr kSource = u"Zendra.FXPanel";
constexpr const char* kLanguageVersion = "1.0.20110216";

// Selects the argument conversion that PutProperty runs before a value is applied or stored.
enum class Kind { Bool, Long, Str, Color, Font };
struct PropInfo {
    DISPID id;
    Kind kind;
    bool readOnly;
};
// Invoke treats an id found here as a property and any other id, CurContract apart, as a method,
// so a new property needs a row. It also needs either a case in GetProperty or a starting value in
// m_props, because the fallback there is map::at, which throws for an absent key.
constexpr PropInfo kProps[] = {
    {DISPID_Visible, Kind::Bool, false},       {DISPID_AutoScroll, Kind::Bool, false},
    {DISPID_AutoSize, Kind::Bool, false},      {DISPID_AxBorderStyle, Kind::Long, false},
    {DISPID_BorderWidth, Kind::Long, false},   {DISPID_Caption, Kind::Str, false},
    {DISPID_Color, Kind::Color, false},        {DISPID_Font, Kind::Font, false},
    {DISPID_KeyPreview, Kind::Bool, false},    {DISPID_PixelsPerInch, Kind::Long, false},
    {DISPID_PrintScale, Kind::Long, false},    {DISPID_Scaled, Kind::Bool, false},
    {DISPID_Active, Kind::Bool, true},         {DISPID_DropTarget, Kind::Bool, false},
    {DISPID_HelpFile, Kind::Str, false},       {DISPID_PopupMode, Kind::Long, false},
    {DISPID_ScreenSnap, Kind::Bool, false},    {DISPID_SnapBuffer, Kind::Long, false},
    {DISPID_DockSite, Kind::Bool, false},      {DISPID_DoubleBuffered, Kind::Bool, false},
    {DISPID_AlignDisabled, Kind::Bool, true},  {DISPID_MouseInClient, Kind::Bool, true},
    {DISPID_VisibleDockClientCount, Kind::Long, true}, {DISPID_UseDockManager, Kind::Bool, false},
    {DISPID_Enabled, Kind::Bool, false},       {DISPID_ExplicitLeft, Kind::Long, true},
    {DISPID_ExplicitTop, Kind::Long, true},    {DISPID_ExplicitWidth, Kind::Long, true},
    {DISPID_ExplicitHeight, Kind::Long, true}, {DISPID_AlignWithMargins, Kind::Bool, false},
};

// Null means the id is not a listed property, which is also the answer for CurContract.
const PropInfo* findProp(DISPID id)
{
    for (const PropInfo& p : kProps)
        if (p.id == id) return &p;
    return nullptr;
}

// COM strings arrive as UTF-16, while the data service is given UTF-8.
std::string text(const DispParams& p, unsigned i) { return toUtf8(argBstr(p, i)); }

} // namespace

// The form is made without a parent and stays hidden until CreateControlWindow adopts it, so
// properties and methods already work before the host supplies a window.
TFXPanelImpl::TFXPanelImpl(ModuleLock& module)
    : m_lock(module), m_events(*static_cast<IFXPanel*>(this), DIID_IFXPanelEvents, 5),
      m_propertyNotify(*static_cast<IFXPanel*>(this), IPropertyNotifySink::iid, 0)
{
    m_form = new TFXPanel(nullptr);
    m_form->hide();
    // Starting values for the properties with no widget state behind them. GetProperty reads these
    // keys with at(), so each must exist before the first get.
    m_props[DISPID_AutoScroll] = Variant::boolean(false);
    m_props[DISPID_AutoSize] = Variant::boolean(false);
    m_props[DISPID_AxBorderStyle] = Variant::i4(afbNone);
    m_props[DISPID_BorderWidth] = Variant::i4(0);
    m_props[DISPID_KeyPreview] = Variant::boolean(false);
    m_props[DISPID_PixelsPerInch] = Variant::i4(96);
    m_props[DISPID_PrintScale] = Variant::i4(poProportional);
    m_props[DISPID_Scaled] = Variant::boolean(true);
    m_props[DISPID_DropTarget] = Variant::boolean(false);
    m_props[DISPID_HelpFile] = Variant::bstr(Bstr());
    m_props[DISPID_PopupMode] = Variant::i4(pmNone);
    m_props[DISPID_ScreenSnap] = Variant::boolean(false);
    m_props[DISPID_SnapBuffer] = Variant::i4(10);
    m_props[DISPID_DockSite] = Variant::boolean(false);
    m_props[DISPID_DoubleBuffered] = Variant::boolean(false);
    m_props[DISPID_AlignDisabled] = Variant::boolean(false);
    m_props[DISPID_VisibleDockClientCount] = Variant::i4(0);
    m_props[DISPID_UseDockManager] = Variant::boolean(false);
    m_props[DISPID_AlignWithMargins] = Variant::boolean(false);
    InitializeControl();
}

// Detaches the sinks, then clears the form's callbacks, which capture this, and only then deletes
// the form. The null test covers a form already destroyed by DestroyWindow or by its Qt parent.
TFXPanelImpl::~TFXPanelImpl()
{
    m_events.unadviseAll();
    m_propertyNotify.unadviseAll();
    if (TFXPanel* form = m_form.data()) {
        // The object is going: the form's last events have no one to reach.
        form->OnStandardEvent = nullptr;
        form->OnKeyPress = nullptr;
        form->OnInputOrder = nullptr;
        form->OnAlertOrder = nullptr;
        form->OnOpenContract = nullptr;
        form->OnDownloadData = nullptr;
        delete form;
    }
}

// IDispatch is a base of IFXPanel and not one of the interfaces listed for ComObject, so it is
// answered here, with the cast going through IFXPanel to reach that base.
void* TFXPanelImpl::queryExtra(const Guid& iid)
{
    if (iid == IDispatch::iid) return static_cast<IDispatch*>(static_cast<IFXPanel*>(this));
    return nullptr;
}

void TFXPanelImpl::Fire(DISPID dispid, std::vector<Variant> args)
{
    ComPtr<IFXPanel> keep(this); // a sink may drop the host's reference meanwhile
    m_events.fire(dispid, std::move(args));
}

// Turns each form callback into an event for the sinks. The lambdas hold a bare this without a
// reference count, so they must not outlive the object; the destructor clears them for that
// reason.
void TFXPanelImpl::InitializeControl()
{
    TFXPanel& f = *m_form;
    // The number the form passes is used directly as the event's dispid, so one callback serves
    // all events without arguments.
    f.OnStandardEvent = [this](int ev) { Fire(ev, {}); };
    // Passes the address of the form's own variable, so a key code changed by a sink is what the
    // form finds after Fire returns.
    f.OnKeyPress = [this](std::int16_t& key) { Fire(DISPID_OnKeyPress, {Variant::i2Ref(&key)}); };
    f.OnInputOrder = [this](const std::string& s, const std::string& price, const std::string& side, int mode) {
        Fire(DISPID_OnInputOrder, {Variant::bstr(s), Variant::bstr(price), Variant::bstr(side), Variant::int_(mode)});
    };
    f.OnAlertOrder = [this](const std::string& s, const std::string& price) {
        Fire(DISPID_OnAlertOrder, {Variant::bstr(s), Variant::bstr(price)});
    };
    f.OnOpenContract = [this](const std::string& s) { Fire(DISPID_OnOpenContract, {Variant::bstr(s)}); };
    f.OnDownloadData = [this](const std::string& s, const std::string& from, const std::string& to, int type) {
        Fire(DISPID_OnDownloadData, {Variant::bstr(s), Variant::bstr(from), Variant::bstr(to), Variant::int_(type)});
    };
}

// Throws when the form is gone, which suits the code running under Invoke's guardedCall. The
// hosting methods have no such guard and test m_form themselves.
TFXPanel& TFXPanelImpl::RequireForm()
{
    if (!m_form) throw std::runtime_error("The control's window is gone");
    return *m_form;
}

// The whole dispatch runs inside guardedCall, so what the helpers throw, such as RequireForm's
// runtime_error, becomes a result code instead of an exception leaving a COM method.
HRESULT TFXPanelImpl::Invoke(DISPID dispid, std::uint16_t flags, DispParams& p, Variant* result, ExcepInfo* excep,
                             unsigned* argErr)
{
    return guardedCall(kSource, IID_IFXPanel, excep, argErr, [&]() -> HRESULT {
        // CurContract is kept out of kProps because its get works without a form and its put is
        // accepted without effect, yet it still has to be sorted as a property.
        if (dispid == DISPID_CurContract || findProp(dispid)) {
            // Puts are tested first, so flags that carry both a put and a get are handled as a
            // put.
            if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) return PutProperty(dispid, p);
            if (flags & DISPATCH_PROPERTYGET) {
                Variant v;
                const HRESULT r = GetProperty(dispid, v);
                // The caller may pass no result pointer; the getter still runs and its value is
                // dropped.
                if (result) *result = std::move(v);
                return r;
            }
            return DISP_E_MEMBERNOTFOUND;
        }
        // Only the method bit has to be present, so a caller that combines it with
        // DISPATCH_PROPERTYGET, as script engines do, still gets through.
        if (!(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
        return CallMethod(dispid, p, result);
    });
}

// Each method checks its argument count before reading anything. None of them yields a value, so
// the result parameter is unnamed and the caller's Variant stays as it was.
HRESULT TFXPanelImpl::CallMethod(DISPID dispid, DispParams& p, Variant*)
{
    switch (dispid) {
    case DISPID_InitFXCtrl:
        expectArgs(p, 0);
        InitFXCtrl();
        return S_OK;
    case DISPID_OpenSymbol:
        expectArgs(p, 2);
        RequireForm().DataService().OpenSymbol(text(p, 0), argInt(p, 1));
        return S_OK;
    case DISPID_PutQuote:
        expectArgs(p, 4);
        RequireForm().DataService().PutQuote(text(p, 0), text(p, 1), text(p, 2), text(p, 3));
        return S_OK;
    case DISPID_PutTeckData:
        expectArgs(p, 6);
        RequireForm().DataService().PutTeckData(text(p, 0), text(p, 1), argDouble(p, 2), argDouble(p, 3),
                                                argDouble(p, 4), argDouble(p, 5));
        return S_OK;
    case DISPID_PutEndOfMinute:
        expectArgs(p, 3);
        RequireForm().DataService().PutEndOfMinute(text(p, 0), text(p, 1), argInt(p, 2));
        return S_OK;
    case DISPID_PutEndOfDay:
        expectArgs(p, 2);
        RequireForm().DataService().PutEndOfDay(text(p, 0), text(p, 1));
        return S_OK;
    case DISPID_PutOrderPosition:
        // The order-position marker is accepted and not drawn.
        expectArgs(p, 5);
        // The conversions run for their type checks alone and the values are dropped.
        argDouble(p, 0), argBstr(p, 1), argUInt(p, 2), argUInt(p, 3), argDouble(p, 4);
        return S_OK;
    case DISPID_RemovePosition:
        expectArgs(p, 1);
        // No position is drawn, so there is nothing to take away; the argument is still converted
        // to check it.
        argUInt(p, 0);
        return S_OK;
    case DISPID_ExitInstance: {
        expectArgs(p, 0);
        TFXPanel& f = RequireForm();
        // These stop before the service shuts down, mirroring InitFXCtrl, which starts them only
        // once the service has started.
        f.EOMProc.stop();
        f.EODProc.stop();
        f.ExchangeProc.stop();
        f.DataService().Shutdown();
        return S_OK;
    }
    case DISPID_AddSymbol:
        expectArgs(p, 1);
        RequireForm().DataService().AddSymbol(text(p, 0));
        return S_OK;
    case DISPID_RemoveSymbol:
        expectArgs(p, 1);
        RequireForm().DataService().RemoveSymbol(text(p, 0), false);
        return S_OK;
    case DISPID_CleanSymbol:
        expectArgs(p, 0);
        // Uses the same service call as RemoveSymbol but with the flag true, so a host that passes
        // the text "all" to RemoveSymbol does not produce this call.
        RequireForm().DataService().RemoveSymbol("all", true);
        return S_OK;
    case DISPID_SetLanguage:
        expectArgs(p, 1);
        // Without a frame the request is dropped and the host still gets S_OK.
        if (TMainFrame* frame = RequireForm().DataService().Frame()) frame->SetLanguage(argInt(p, 0));
        return S_OK;
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

// Refreshes the language files first, so whatever Start reads from the module folder is already up
// to date. The three processes start only if the data service reports success.
void TFXPanelImpl::InitFXCtrl()
{
    TFXPanel& f = RequireForm();
    namespace fs = std::filesystem;
    const fs::path folder = PModulePath::Folder();
    const std::string version = platform::IniFile(folder / "lang_en.ini").readString("LastUpdate", "last");
    // This is a test for equal text, not for a newer version, and the English file alone decides
    // for all three languages. The copied lang_en.ini must itself carry this version, or the copy
    // runs again on the next call.
    if (version != kLanguageVersion) {
        static const char* const pairs[][2] = {{"20110216_chs.txt", "lang_chs.ini"},
                                               {"20110216_en.txt", "lang_en.ini"},
                                               {"20110216_hk.txt", "lang_hk.ini"}};
        for (const auto& pr : pairs) {
            std::error_code ec; // a missing source is ignored
            fs::copy_file(folder / "update" / pr[0], folder / pr[1], fs::copy_options::overwrite_existing, ec);
        }
    }
    if (f.DataService().Start()) {
        f.ExchangeProc.start();
        f.EOMProc.start();
        f.EODProc.start();
    }
}

// Answers from the live widget where it holds the state, so the value also follows changes made by
// the form or by Qt and not just earlier puts. The rest comes from m_props.
HRESULT TFXPanelImpl::GetProperty(DISPID dispid, Variant& out)
{
    if (dispid == DISPID_CurContract) {
        // This get survives the loss of the form and then returns an empty string, where the other
        // properties throw through RequireForm.
        out = Variant::bstr(m_form ? m_form->DataService().GetCurContract() : std::string());
        return S_OK;
    }
    TFXPanel& f = RequireForm();
    switch (dispid) {
    case DISPID_Visible: out = Variant::boolean(f.isVisible()); return S_OK;
    case DISPID_Caption: out = Variant::bstr(f.windowTitle().toStdU16String()); return S_OK;
    // Colours cross to the host as COLORREF, with red in the low byte: a background of #102030 is
    // reported as 0x00302010.
    case DISPID_Color: out = Variant::ui4(platform::gdi::toColorRef(f.palette().color(QPalette::Window))); return S_OK;
    case DISPID_Font: {
        ComPtr<IFontDisp> font = makeFontDisp(f.font());
        out = Variant::dispatch(font.get());
        return S_OK;
    }
    case DISPID_Active: out = Variant::boolean(f.isActiveWindow()); return S_OK;
    case DISPID_MouseInClient: out = Variant::boolean(f.underMouse()); return S_OK;
    case DISPID_Enabled: out = Variant::boolean(f.isEnabled()); return S_OK;
    // Once the form is hosted, x and y are relative to its parent widget, not to the screen.
    case DISPID_ExplicitLeft: out = Variant::i4(f.x()); return S_OK;
    case DISPID_ExplicitTop: out = Variant::i4(f.y()); return S_OK;
    case DISPID_ExplicitWidth: out = Variant::i4(f.width()); return S_OK;
    case DISPID_ExplicitHeight: out = Variant::i4(f.height()); return S_OK;
    default: break;
    }
    out = m_props.at(dispid);
    return S_OK;
}

// Works in a fixed order: refuse ids that cannot be written, convert the argument, ask the
// property sinks for leave, apply the value, then tell the sinks. A refusal before the apply step
// leaves the form and m_props untouched.
HRESULT TFXPanelImpl::PutProperty(DISPID dispid, DispParams& p)
{
    if (dispid == DISPID_CurContract) return S_OK; // read-only in effect: a put is ignored
    const PropInfo* info = findProp(dispid);
    // A put to a read-only property gets the same answer as an unknown id.
    if (!info || info->readOnly) return DISP_E_MEMBERNOTFOUND;
    expectArgs(p, 1);
    TFXPanel& f = RequireForm();
    // Convert first, so that a wrong value changes nothing and asks no one.
    Variant value;
    switch (info->kind) {
    case Kind::Bool: value = Variant::boolean(argBool(p, 0)); break;
    case Kind::Long: value = Variant::i4(argInt(p, 0)); break;
    case Kind::Str: value = Variant::bstr(argBstr(p, 0)); break;
    case Kind::Color: value = Variant::ui4(argUInt(p, 0)); break;
    case Kind::Font: value = Variant::dispatch(argDispatch(p, 0)); break;
    }
    // The first sink that answers S_FALSE vetoes the change and the remaining sinks are not asked.
    // A sink that does not offer IPropertyNotifySink has no say.
    for (const auto& sink : m_propertyNotify.sinks()) {
        ComPtr<IPropertyNotifySink> s = sink.query<IPropertyNotifySink>();
        if (s && s->OnRequestEdit(dispid) == S_FALSE) return S_FALSE;
    }
    switch (dispid) {
    // Compared with zero because a COM true is -1, not 1.
    case DISPID_Visible: f.setVisible(value.boolValue() != 0); break;
    case DISPID_Caption: f.setWindowTitle(QString::fromStdU16String(value.bstrValue())); break;
    case DISPID_Color: {
        // Starts from the current palette so that the Window role changes and the other colours
        // stay.
        QPalette pal = f.palette();
        pal.setColor(QPalette::Window, platform::gdi::toQColor(value.ui4Value()));
        f.setPalette(pal);
        break;
    }
    case DISPID_Font: f.setFont(fontFromDispatch(value.dispatchValue())); break;
    case DISPID_Enabled: f.setEnabled(value.boolValue() != 0); break;
    // Remembered for the next get and not applied to the form here. PixelsPerInch, for example,
    // reads back as 120 after such a put while the widget keeps its size.
    default: m_props[dispid] = value; break;
    }
    // Sent after the value is in place, so a sink that reads the property back sees the new one.
    for (const auto& sink : m_propertyNotify.sinks()) {
        ComPtr<IPropertyNotifySink> s = sink.query<IPropertyNotifySink>();
        if (s) s->OnChanged(dispid);
    }
    return S_OK;
}

// The point is handed out with a reference added, which the caller has to release. The output is
// cleared before the lookup, so a refusal leaves null there.
HRESULT TFXPanelImpl::FindConnectionPoint(const Guid& iid, IConnectionPoint** out)
{
    if (!out) return E_POINTER;
    *out = nullptr;
    ConnectionPoint* cp = iid == DIID_IFXPanelEvents ? &m_events
                        : iid == IPropertyNotifySink::iid ? &m_propertyNotify
                                                          : nullptr;
    if (!cp) return CONNECT_E_NOCONNECTION;
    cp->AddRef();
    *out = cp;
    return S_OK;
}

// Refuses a form that is gone or already has a parent. Afterwards the parent widget owns the form
// in the Qt sense, so destroying the parent deletes the form and m_form turns null.
HRESULT TFXPanelImpl::CreateControlWindow(QWidget* parent, const QRect& rect, const Bstr& name, int id)
{
    if (!m_form) return E_UNEXPECTED;
    if (m_form->parentWidget()) return E_UNEXPECTED;
    m_id = id;
    m_form->setObjectName(QString::fromStdU16String(name));
    // Reparenting hides a widget and moves it to its new parent's origin, so the geometry and
    // show() have to follow this call.
    m_form->setParent(parent);
    m_form->setGeometry(rect);
    m_form->show();
    // Fired after the form is placed, so a sink handling OnCreate finds it hosted and sized.
    Fire(DISPID_OnCreate, {});
    return S_OK;
}

HRESULT TFXPanelImpl::SetRect(const QRect& rect)
{
    if (!m_form) return E_UNEXPECTED;
    m_form->setGeometry(rect);
    return S_OK;
}

// Repeated calls are harmless, since m_form is null after the first and deleting null does
// nothing. The callbacks are still set here, unlike in the destructor, so an event the form raises
// while it goes down can reach the sinks.
HRESULT TFXPanelImpl::DestroyWindow()
{
    delete m_form.data(); // shuts the data service down first
    return S_OK;
}

QWidget* TFXPanelImpl::Window() { return m_form.data(); }

TFXPanel* TFXPanelImpl::Form() const { return m_form.data(); }

// The interface id is ignored: one set of options covers the whole object.
HRESULT TFXPanelImpl::GetInterfaceSafetyOptions(const Guid&, std::uint32_t* supported, std::uint32_t* enabled)
{
    if (!supported || !enabled) return E_POINTER;
    *supported = INTERFACESAFE_FOR_UNTRUSTED_CALLER;
    *enabled = m_safety;
    return S_OK;
}

HRESULT TFXPanelImpl::SetInterfaceSafetyOptions(const Guid&, std::uint32_t mask, std::uint32_t enabled)
{
    // A mask bit outside the one supported option refuses the call before m_safety changes.
    if (mask & ~INTERFACESAFE_FOR_UNTRUSTED_CALLER) return E_FAIL;
    // Only bits named in the mask change. From 0, mask 1 with enabled 1 gives 1; a mask of 0 keeps
    // the old value whatever enabled holds.
    m_safety = (m_safety & ~mask) | (enabled & mask);
    return S_OK;
}

} // namespace Zendra
