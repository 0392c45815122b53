#pragma once

#include "ClassRegistry.h"

#include <string>
#include <vector>

namespace platform::com {

// What a self-registering in-process server writes for one class.
struct ClassRegistration {
    struct Verb {
        int number = 0;
        std::string name;
        int menuFlags = 0;
        int attributes = 0;
    };
    Guid clsid;
    std::string progId;
    std::string description;
    Guid libid;
    int versionMajor = 1;
    int versionMinor = 0;
    std::string threadingModel = "Apartment";
    bool control = false;   // writes "Control", "MiscStatus", "ToolboxBitmap32", "Verb"
    long miscStatus = 0;
    int bitmapIndex = 1;
    std::vector<Verb> verbs;
};

// Writes "CLSID\{clsid}" (description), "InprocServer32" (module, ThreadingModel),
// "ProgID", "Version" ("%d.%d"), "Typelib", and for a control "Control",
// "MiscStatus" ("0", subkey "1"), "ToolboxBitmap32" ("%s,%d"), "Verb\n" ("name,flags,
// attributes"); then "<ProgID>" (description) with "CLSID". False on a write failure.
bool registerClass(ClassRegistry& reg, const ClassRegistration& c, const std::string& modulePath);
// Removes the class's keys and its ProgID key.
bool unregisterClass(ClassRegistry& reg, const ClassRegistration& c);
// "TypeLib\{libid}\major.minor" (help string), "FLAGS", "0\linux" (module path).
bool registerTypeLib(ClassRegistry& reg, const Guid& libid, int major, int minor, const std::string& helpString,
                     int flags, const std::string& modulePath);

} // namespace platform::com
