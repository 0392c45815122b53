#pragma once

#include "Unknown.h"

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>

namespace platform::com {

// The registration file: the classes root of the system registry. It is a profile store
// file ($VUKA_COM_REGISTRY, else "com-classes" beside the user's profile) holding the
// keys a self-registering server writes: "CLSID\{...}" with "InprocServer32",
// "ProgID", "Version", "Typelib", ... and "<ProgID>\CLSID". The default value of a key
// is the value named "".
std::filesystem::path registryFile();

class ClassRegistry {
public:
    explicit ClassRegistry(std::filesystem::path file = registryFile());

    const std::filesystem::path& file() const { return m_file; }
    bool setValue(const std::string& key, const std::string& name, const std::string& value);
    bool createKey(const std::string& key);
    bool deleteKey(const std::string& key);
    bool keyExists(const std::string& key) const;
    std::string value(const std::string& key, const std::string& name = {}) const;

    // The module file registered for a class, empty when none.
    std::filesystem::path inprocServer(const Guid& clsid) const;
    // The class id registered for a ProgID.
    std::optional<Guid> classIdOf(const std::string& progId) const;

private:
    std::filesystem::path m_file;
};

// The export that every in-process server offers.
using DllGetClassObjectFn = HRESULT (*)(const Guid& clsid, const Guid& iid, void** out);
using DllSimpleFn = HRESULT (*)();

// Creates an object by class id: registry -> module path -> dlopen -> DllGetClassObject
// -> IClassFactory::CreateInstance. Loaded modules stay loaded for the life of the
// process. REGDB_E_CLASSNOTREG when the class is not registered, CO_E_DLLNOTFOUND when
// the module cannot be loaded, CO_E_ERRORINDLL when it lacks the export; otherwise the
// factory's result.
HRESULT createInstance(const Guid& clsid, const Guid& iid, void** out);
HRESULT getClassObject(const Guid& clsid, const Guid& iid, void** out);

// Registration tool: loads a module and calls its DllRegisterServer or
// DllUnregisterServer. Gives the export's result, or CO_E_DLLNOTFOUND/CO_E_ERRORINDLL.
HRESULT registerServer(const std::filesystem::path& module, bool unregister = false);

// The lock count of one in-process server: every live object and every LockServer
// keeps it above 0 (DllCanUnloadNow).
class ModuleLock {
public:
    void lock() { ++m_count; }
    void unlock() { --m_count; }
    long count() const { return m_count.load(); }

    // Held by each object of the module for its lifetime.
    class Holder {
    public:
        explicit Holder(ModuleLock& m) : m_m(m) { m_m.lock(); }
        ~Holder() { m_m.unlock(); }
        Holder(const Holder&) = delete;
        Holder& operator=(const Holder&) = delete;

    private:
        ModuleLock& m_m;
    };

private:
    std::atomic<long> m_count{0};
};

} // namespace platform::com
