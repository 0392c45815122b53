// A small in-process server for the runtime's tests: one class with a few methods, one
// event connection point (five sinks) and self-registration.
#include "TestPluginIds.h"

#include <platform/base/ModulePath.h>
#include <platform/com/ClassFactory.h>
#include <platform/com/ConnectionPoint.h>
#include <platform/com/Dispatch.h>
#include <platform/com/ServerRegistration.h>

#include <stdexcept>
#include <string>

using namespace platform::com;
using namespace comtest;

namespace {
// Shared by the objects, the factory and DllCanUnloadNow; its count tells whether the module is
// still in use.
ModuleLock g_module;

// Registering and unregistering both start from this, so they always name the same keys. Fields
// not set here keep the defaults of the struct.
ClassRegistration registration()
{
    ClassRegistration c;
    c.clsid = CLSID_TestObject;
    c.progId = kProgId;
    c.description = "Test Object";
    c.libid = LIBID_TestLib;
    return c;
}

// Holds the module in use for as long as it lives, and answers calls by number through Invoke. Its
// event source is a member and not a separate object, handed out through FindConnectionPoint.
class TestObject final : public ComObject<IDispatch, IConnectionPointContainer> {
public:
    explicit TestObject(ModuleLock& m) : m_lock(m), m_events(*static_cast<IDispatch*>(this), DIID_TestEvents, 5) {}

    HRESULT FindConnectionPoint(const Guid& iid, IConnectionPoint** out) override
    {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (iid != DIID_TestEvents) return CONNECT_E_NOCONNECTION;
        *out = &m_events;
        // The caller gets a counted pointer and will release it, so the reference is added before
        // returning.
        m_events.AddRef();
        return S_OK;
    }

    HRESULT Invoke(DISPID dispid, std::uint16_t flags, DispParams& p, Variant* result, ExcepInfo* excep,
                   unsigned* argErr) override
    {
        static const Bstr source = u"ComTest.Object";
        // The argument helpers and kFail may throw inside this lambda; guardedCall turns that into
        // a result code and fills excep and argErr, so no C++ exception crosses the module
        // boundary.
        return guardedCall(source, IDispatch::iid, excep, argErr, [&]() -> HRESULT {
            Variant r;
            switch (dispid) {
            case kAdd:
                // Comes before the arguments are read, so the positions used next are known to
                // exist.
                expectArgs(p, 2);
                r = Variant::i4(argInt(p, 0) + argInt(p, 1));
                break;
            case kFail:
                expectArgs(p, 1);
                throw std::runtime_error(toUtf8(argBstr(p, 0)));
            case kKeyPress: {
                expectArgs(p, 1);
                std::int16_t key = argShort(p, 0);
                // The event carries the address of a local variable. Sinks may change it during
                // the call but must not keep the pointer, and the result is read only after fire
                // returns.
                m_events.fire(kOnKey, {Variant::i2Ref(&key)});
                r = Variant::i2(key);
                break;
            }
            case kTypes: {
                expectArgs(p, 8);
                std::string s = std::to_string(argShort(p, 0)) + "|" + std::to_string(argInt(p, 1)) + "|" +
                                std::to_string(argInt(p, 2)) + "|" + std::to_string(argUInt(p, 3)) + "|" +
                                std::to_string(argUInt(p, 4)) + "|" + std::to_string(int(argDouble(p, 5) * 100)) +
                                "|" + (argBool(p, 6) ? "T" : "F") + "|" + toUtf8(argBstr(p, 7));
                r = Variant::bstr(s);
                break;
            }
            case kCount:
                // The flag alone separates put from get. A put leaves early and does not touch
                // result; any other call reads the value.
                if (flags & DISPATCH_PROPERTYPUT) {
                    expectArgs(p, 1);
                    m_count = argInt(p, 0);
                    return S_OK;
                }
                r = Variant::i4(m_count);
                break;
            default:
                return DISP_E_MEMBERNOTFOUND;
            }
            // A caller may pass null when it does not want the value.
            if (result) *result = std::move(r);
            return S_OK;
        });
    }

private:
    // Declared first and so destroyed last: the module counts as in use until the event source is
    // gone too.
    ModuleLock::Holder m_lock;
    ConnectionPoint m_events;
    int m_count = 0;
};

ClassFactory<TestObject>* g_factory = nullptr;
} // namespace

extern "C" {
__attribute__((visibility("default"))) HRESULT DllGetClassObject(const Guid& clsid, const Guid& iid, void** out)
{
    if (!out) return E_POINTER;
    *out = nullptr;
    // Checked before the factory is made, so a request for a foreign class creates nothing.
    if (clsid != CLSID_TestObject) return CLASS_E_CLASSNOTAVAILABLE;
    // Made on the first request and then reused, so all callers share one factory.
    if (!g_factory) g_factory = new ClassFactory<TestObject>(g_module); // lives for the process
    return g_factory->QueryInterface(iid, out);
}

__attribute__((visibility("default"))) HRESULT DllCanUnloadNow() { return g_module.count() == 0 ? S_OK : S_FALSE; }

__attribute__((visibility("default"))) HRESULT DllRegisterServer()
{
    ClassRegistry reg;
    // The address of a function in this module leads to the path of the plugin itself, not of the
    // program that loaded it.
    const std::string path = platform::modulePathOf(reinterpret_cast<const void*>(&DllCanUnloadNow)).string();
    // The class goes first; if it fails, the type library is not written.
    if (!registerClass(reg, registration(), path)) return E_FAIL;
    return registerTypeLib(reg, LIBID_TestLib, 1, 0, "Test Library", 0, path) ? S_OK : E_FAIL;
}

__attribute__((visibility("default"))) HRESULT DllUnregisterServer()
{
    ClassRegistry reg;
    // Only the class entries go; the type library stays registered.
    return unregisterClass(reg, registration()) ? S_OK : E_FAIL;
}
}
