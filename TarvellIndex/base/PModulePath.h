#pragma once

#include "PTString.h"

#include <filesystem>
#include <string>

// The folder of the chart module (ending in "/"). One object, reached through
// wkl::PSingletonHolder<PModulePath>::Instance(). The display settings are each chart's
// own (PChartDisplay).
class PModulePath : public PTString {
public:
    PModulePath();

    // Points the folder somewhere else (tests, a relocated installation); a missing
    // trailing separator is added.
    void SetFolder(const std::string& folder);

    // The one object's folder, and a file in it by name.
    static std::string Folder();
    static std::filesystem::path File(const std::string& name);
};
