#pragma once

#include "ClassRegistry.h"
#include "Unknown.h"

#include <new>

namespace platform::com {

// The class object of one creatable class T (a ComObject with a constructor taking the
// module lock). One instance per module, handed out by DllGetClassObject.
template <class T>
class ClassFactory final : public ComObject<IClassFactory> {
public:
    explicit ClassFactory(ModuleLock& module) : m_module(module) {}

    HRESULT CreateInstance(IUnknown* outer, const Guid& iid, void** out) override
    {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        T* object = new (std::nothrow) T(m_module);
        if (!object) return E_OUTOFMEMORY;
        const HRESULT r = object->QueryInterface(iid, out);
        object->Release();
        return r;
    }
    HRESULT LockServer(bool lock) override
    {
        if (lock) m_module.lock();
        else m_module.unlock();
        return S_OK;
    }

private:
    ModuleLock& m_module;
};

} // namespace platform::com
