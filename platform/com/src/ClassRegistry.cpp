/*
 * Keeps class registrations in a ProfileStore file and turns a class id into a live object.
 * ClassRegistry reads and writes the keys, opening the store anew for each operation and holding
 * just the path between calls. To make an object, createInstance asks getClassObject for a
 * factory; that looks up the module path, has loadModule open the library, and calls its exported
 * DllGetClassObject. registerServer uses the same loader but takes the path from its caller. Open
 * modules sit in one process-wide map guarded by a mutex.
 */
#include <platform/com/ClassRegistry.h>

#include <platform/base/ProfileStore.h>

#include <dlfcn.h>

#include <cstdlib>
#include <map>
#include <mutex>

namespace platform::com {

namespace fs = std::filesystem;

fs::path registryFile()
{
    // A variable that is set but empty counts as unset and falls through to the default file.
    if (const char* env = std::getenv("VUKA_COM_REGISTRY"); env && *env) return fs::path(env);
    return platform::ProfileStore::defaultFile("TarvelSecurities").parent_path() / "com-classes";
}

ClassRegistry::ClassRegistry(fs::path file) : m_file(std::move(file)) {}

bool ClassRegistry::setValue(const std::string& key, const std::string& name, const std::string& value)
{
    return platform::ProfileStore(m_file).setString(key, name, value);
}

bool ClassRegistry::createKey(const std::string& key) { return platform::ProfileStore(m_file).createKey(key); }

bool ClassRegistry::deleteKey(const std::string& key)
{
    platform::ProfileStore store(m_file);
    // A key that is already gone counts as success, so removing a registration twice is harmless.
    if (!store.keyExists(key)) return true;
    return store.deleteKey(key);
}

bool ClassRegistry::keyExists(const std::string& key) const { return platform::ProfileStore(m_file).keyExists(key); }

std::string ClassRegistry::value(const std::string& key, const std::string& name) const
{
    // A missing value and a stored empty one look the same to callers; getClassObject reads an
    // empty path as REGDB_E_CLASSNOTREG.
    return platform::ProfileStore(m_file).getString(key, name).value_or(std::string());
}

fs::path ClassRegistry::inprocServer(const Guid& clsid) const
{
    return fs::path(value("CLSID\\" + clsid.toString() + "\\InprocServer32"));
}

std::optional<Guid> ClassRegistry::classIdOf(const std::string& progId) const
{
    return Guid::parse(value(progId + "\\CLSID"));
}

namespace {
struct LoadedModules {
    std::mutex mutex;
    std::map<std::string, void*> handles; // never closed while the process runs
};
LoadedModules& modules()
{
    static LoadedModules m;
    return m;
}

HRESULT loadModule(const fs::path& file, void** handle)
{
    auto& m = modules();
    // Held across dlopen too, so two threads asking for the same new module cannot both load it.
    std::lock_guard lock(m.mutex);
    const std::string key = file.string();
    if (auto it = m.handles.find(key); it != m.handles.end()) {
        *handle = it->second;
        return S_OK;
    }
    // Only a regular file is loaded: a FIFO or a device named by a damaged entry would
    // block the loader for ever.
    std::error_code ec;
    if (fs::status(file, ec).type() != fs::file_type::regular) return CO_E_DLLNOTFOUND;
    // RTLD_NOW makes unresolved symbols fail here instead of in the middle of a later call.
    // RTLD_LOCAL keeps modules that export the same entry point names apart; they are found
    // through the handle.
    void* h = ::dlopen(key.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) return CO_E_DLLNOTFOUND;
    m.handles.emplace(key, h);
    *handle = h;
    return S_OK;
}
} // namespace

HRESULT getClassObject(const Guid& clsid, const Guid& iid, void** out)
{
    if (!out) return E_POINTER;
    *out = nullptr;
    const fs::path module = ClassRegistry().inprocServer(clsid);
    if (module.empty()) return REGDB_E_CLASSNOTREG;
    void* handle = nullptr;
    if (HRESULT r = loadModule(module, &handle); failed(r)) return r;
    auto get = reinterpret_cast<DllGetClassObjectFn>(::dlsym(handle, "DllGetClassObject"));
    if (!get) return CO_E_ERRORINDLL;
    return get(clsid, iid, out);
}

HRESULT createInstance(const Guid& clsid, const Guid& iid, void** out)
{
    if (!out) return E_POINTER;
    *out = nullptr;
    // The factory is released on return; the new object lives on through the reference handed out
    // in `out`.
    ComPtr<IClassFactory> factory;
    if (HRESULT r = getClassObject(clsid, IClassFactory::iid, factory.putVoid()); failed(r)) return r;
    return factory->CreateInstance(nullptr, iid, out);
}

HRESULT registerServer(const fs::path& module, bool unregister)
{
    void* handle = nullptr;
    // Made absolute because dlopen searches the library path for a name without a slash, while the
    // file check looks in the current directory.
    if (HRESULT r = loadModule(fs::absolute(module), &handle); failed(r)) return r;
    auto fn = reinterpret_cast<DllSimpleFn>(::dlsym(handle, unregister ? "DllUnregisterServer" : "DllRegisterServer"));
    if (!fn) return CO_E_ERRORINDLL;
    return fn();
}

} // namespace platform::com
