/*
 * Writes and removes the registry entries that let a class be found by its class id or its program
 * id, and those that describe a type library. The functions build key paths from the GUID text and
 * hand them to the caller's ClassRegistry, reporting plain success or failure.
 */
#include <platform/com/ServerRegistration.h>

namespace platform::com {

namespace {
std::string num(long v) { return std::to_string(v); }
} // namespace

bool registerClass(ClassRegistry& reg, const ClassRegistration& c, const std::string& modulePath)
{
    const std::string key = "CLSID\\" + c.clsid.toString();
    // After the first failed write the later ones are skipped, but those already made stay;
    // nothing is rolled back.
    bool ok = reg.setValue(key, "", c.description);
    ok = ok && reg.setValue(key + "\\InprocServer32", "", modulePath);
    ok = ok && reg.setValue(key + "\\InprocServer32", "ThreadingModel", c.threadingModel);
    ok = ok && reg.setValue(key + "\\ProgID", "", c.progId);
    ok = ok && reg.setValue(key + "\\Version", "", num(c.versionMajor) + "." + num(c.versionMinor));
    ok = ok && reg.setValue(key + "\\Typelib", "", c.libid.toString());
    if (c.control) {
        ok = ok && reg.createKey(key + "\\Control");
        ok = ok && reg.setValue(key + "\\MiscStatus", "", "0");
        ok = ok && reg.setValue(key + "\\MiscStatus\\1", "", num(c.miscStatus));
        ok = ok && reg.setValue(key + "\\ToolboxBitmap32", "", modulePath + "," + num(c.bitmapIndex));
        // A verb with number 0, name Edit, flags 0 and attributes 2 becomes key Verb\0 with the
        // value "Edit,0,2".
        for (const auto& v : c.verbs)
            ok = ok && reg.setValue(key + "\\Verb\\" + num(v.number), "",
                                    v.name + "," + num(v.menuFlags) + "," + num(v.attributes));
    }
    ok = ok && reg.setValue(c.progId, "", c.description);
    ok = ok && reg.setValue(c.progId + "\\CLSID", "", c.clsid.toString());
    return ok;
}

bool unregisterClass(ClassRegistry& reg, const ClassRegistration& c)
{
    // Both deletes run before the results are joined, so a failure on the first does not leave the
    // second key behind.
    const bool a = reg.deleteKey("CLSID\\" + c.clsid.toString());
    const bool b = reg.deleteKey(c.progId);
    return a && b;
}

bool registerTypeLib(ClassRegistry& reg, const Guid& libid, int major, int minor, const std::string& helpString,
                     int flags, const std::string& modulePath)
{
    // The version is part of the key in decimal, as in 1.0, so versions of one library sit side by
    // side.
    const std::string key = "TypeLib\\" + libid.toString() + "\\" + num(major) + "." + num(minor);
    bool ok = reg.setValue(key, "", helpString);
    ok = ok && reg.setValue(key + "\\FLAGS", "", num(flags));
    ok = ok && reg.setValue(key + "\\0\\linux", "", modulePath);
    return ok;
}

} // namespace platform::com
