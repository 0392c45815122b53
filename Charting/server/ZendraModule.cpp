// The chart control's in-process server: one creatable class, FXPanel.
#include "ChartWindows.h"
#include "TFXPanelImpl.h"

#include <TTechForm.h>
#include <frame/TMainFrame.h>

#include <platform/base/ModulePath.h>
#include <platform/com/ClassFactory.h>
#include <platform/com/ServerRegistration.h>

using namespace platform::com;

// C linkage keeps the names unmangled, and default visibility keeps them exported even in a build
// that hides symbols. The constants need it too, since a const at namespace scope would otherwise
// have internal linkage.
#define ZENDRA_EXPORT extern "C" __attribute__((visibility("default")))

// The library's identities, exported under their names.
ZENDRA_EXPORT const Guid LIBID_Zendra = Zendra::LIBID_Zendra;
ZENDRA_EXPORT const Guid CLSID_FXPanel = Zendra::CLSID_FXPanel;
ZENDRA_EXPORT const Guid IID_IFXPanel = Zendra::IID_IFXPanel;
ZENDRA_EXPORT const Guid DIID_IFXPanelEvents = Zendra::DIID_IFXPanelEvents;

namespace {
// Shared by the class factory and the controls it makes; DllCanUnloadNow reads its count.
ModuleLock g_module;

// The chart frame shows the technical chart form, its panes restored from "Chart.ini".
const bool g_technicalView = [] {
    // Runs during static initialisation, when the library is loaded, so the windows and the view
    // factory are in place before a host can create a control.
    InstallChartWindows();
    TMainFrame::ViewFactory() = [](TMainFrame& frame) -> std::unique_ptr<PChartView> {
        auto form = std::make_unique<TTechForm>(frame);
        form->LoadChartLayout();
        return form;
    };
    return true;
}();

// One description serves both registering and removing, so the two work on the same entries.
ClassRegistration fxPanelRegistration()
{
    ClassRegistration c;
    c.clsid = Zendra::CLSID_FXPanel;
    c.progId = Zendra::kProgId;
    c.description = "FXPanel Control";
    c.libid = Zendra::LIBID_Zendra;
    c.versionMajor = 1;
    c.versionMinor = 0;
    // Apartment threading keeps calls on the thread that created the object, as Qt widgets must
    // not be used from several threads.
    c.threadingModel = "Apartment";
    c.control = true;
    c.miscStatus = 131473;
    c.bitmapIndex = 1;
    c.verbs = {{0, "Properties", 0, 2}};
    return c;
}

// Finds the library's file from the address of a function inside it, which gives this module's
// path and not the host program's.
std::string modulePath() { return platform::modulePathOf(reinterpret_cast<const void*>(&fxPanelRegistration)).string(); }

// Writes or removes the class's entries; failures come back as DISP_E_EXCEPTION.
HRESULT UpdateRegistry(bool doRegister)
{
    return guardedCall(toBstr(Zendra::kProgId), GUID_NULL, nullptr, nullptr, [&]() -> HRESULT {
        ClassRegistry reg;
        const bool ok = doRegister ? registerClass(reg, fxPanelRegistration(), modulePath())
                                   : unregisterClass(reg, fxPanelRegistration());
        if (!ok) throw std::runtime_error("Cannot write the registration file " + reg.file().string());
        return S_OK;
    });
}
} // namespace

ZENDRA_EXPORT HRESULT DllCanUnloadNow() { return g_module.count() == 0 ? S_OK : S_FALSE; }

ZENDRA_EXPORT HRESULT DllGetClassObject(const Guid& clsid, const Guid& iid, void** out)
{
    if (!out) return E_POINTER;
    *out = nullptr;
    if (clsid != Zendra::CLSID_FXPanel) return CLASS_E_CLASSNOTAVAILABLE;
    // Made on the first request and kept for the life of the process; initialisation of a local
    // static runs once even if two threads arrive together. A failed allocation leaves null, so
    // later calls also get E_OUTOFMEMORY.
    static ClassFactory<Zendra::TFXPanelImpl>* factory = new (std::nothrow) ClassFactory<Zendra::TFXPanelImpl>(g_module);
    if (!factory) return E_OUTOFMEMORY;
    return factory->QueryInterface(iid, out);
}

ZENDRA_EXPORT HRESULT DllRegisterServer()
{
    // The class entries come first; if they fail, the type library is not attempted and that error
    // is returned.
    if (HRESULT r = UpdateRegistry(true); failed(r)) return r;
    return guardedCall(toBstr(Zendra::kProgId), GUID_NULL, nullptr, nullptr, [&]() -> HRESULT {
        ClassRegistry reg;
        if (!registerTypeLib(reg, Zendra::LIBID_Zendra, 1, 0, "Zendra Library", 2, modulePath()))
            throw std::runtime_error("Cannot register the type library");
        return S_OK;
    });
}

// The type library's registration stays.
ZENDRA_EXPORT HRESULT DllUnregisterServer() { return UpdateRegistry(false); }
