/*
 * Collects the terminal's settings in three layers: the ini file, then environment variables over
 * it, then a built-in default for the update index only. The other two fields may stay empty.
 */
#include "app/TerminalSettings.h"

#include "platform/base/IniFile.h"

#include <cstdlib>

std::filesystem::path DefaultTerminalSettingsFile()
{
    // Here and below, a variable set to empty text counts as unset, so the search moves on to the
    // next one.
    if (const char* file = std::getenv("VUKA_TERMINAL_SETTINGS"); file && *file)
        return file;
    // With only HOME=/home/u set, the base is /home/u/.config. With none set, it is the current
    // directory.
    std::filesystem::path base;
    if (const char* v = std::getenv("VUKA_CONFIG_HOME"); v && *v)
        base = v;
    else if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x)
        base = x;
    else if (const char* h = std::getenv("HOME"); h && *h)
        base = std::filesystem::path(h) / ".config";
    else
        base = ".";
    return base / "TarvelSecurities" / "terminal.ini";
}

TerminalSettings LoadTerminalSettings()
{
    return LoadTerminalSettings(DefaultTerminalSettingsFile(), [](const char* name) { return std::getenv(name); });
}

TerminalSettings LoadTerminalSettings(const std::filesystem::path& iniFile,
                                      const std::function<const char*(const char*)>& environment)
{
    TerminalSettings s;
    // With the error code, a path that can't be examined counts as no file instead of throwing.
    std::error_code ec;
    if (std::filesystem::is_regular_file(iniFile, ec)) {
        platform::IniFile ini(iniFile);
        s.disclaimerSite = ini.readString("Terminal", "DisclaimerSite");
        s.updateIndexUrl = ini.readString("Terminal", "UpdateIndexUrl");
        s.caFile = ini.readString("Terminal", "CAFile");
    }
    // An empty variable keeps the file's value, so the environment can replace a setting but not
    // clear it.
    const auto over = [&](const char* name, std::string& target) {
        if (const char* v = environment ? environment(name) : nullptr; v && *v)
            target = v;
    };
    over("VUKA_DISCLAIMER_SITE", s.disclaimerSite);
    over("VUKA_UPDATE_INDEX_URL", s.updateIndexUrl);
    over("VUKA_DISCLAIMER_CA_FILE", s.caFile);
    if (s.updateIndexUrl.empty())
        s.updateIndexUrl = kDefaultUpdateIndexUrl;
    return s;
}
