#pragma once

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

// The terminal's own settings besides the core's (core.ini): "terminal.ini" in the same
// config folder ($VUKA_CONFIG_HOME, else $XDG_CONFIG_HOME, else ~/.config; then
// "TarvelSecurities"), or the file $VUKA_TERMINAL_SETTINGS names.
//
//   [Terminal]  DisclaimerSite  (https://host[:port], the disclaimer pages' site)
//               UpdateIndexUrl  (https URL of the update index)
//               CAFile          (extra trusted CA for the disclaimer site; default: the
//                                core's web-service CAFile)
//
// Environment overrides: VUKA_DISCLAIMER_SITE, VUKA_UPDATE_INDEX_URL, VUKA_DISCLAIMER_CA_FILE.
struct TerminalSettings
{
    std::string disclaimerSite;
    std::string updateIndexUrl;
    std::string caFile;
};

std::filesystem::path DefaultTerminalSettingsFile();
TerminalSettings LoadTerminalSettings();
TerminalSettings LoadTerminalSettings(const std::filesystem::path& iniFile,
                                      const std::function<const char*(const char*)>& environment);

// The update index used when none is set.
inline constexpr const char* kDefaultUpdateIndexUrl = "https://update.tarvell.invalid/VUKA/upgradeIndex.txt";
