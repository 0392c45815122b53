#pragma once

#include "PTString.h"

#include <string>

// The folder of the chart module (ending in "/") and three display settings. One object,
// reached through wkl::PSingletonHolder<PModulePath>::Instance().
class PModulePath : public PTString {
public:
    PModulePath();

    // Points the folder somewhere else (tests, a relocated installation); a missing
    // trailing separator is added.
    void SetFolder(const std::string& folder);

    int Decimals = 5;
    int LeftPanelWidth = 88;
    bool ShowGrid = true;
};
