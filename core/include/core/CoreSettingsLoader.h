#pragma once

#include "core/CoreSettings.h"
#include "core/Export.h"

#include <filesystem>
#include <functional>

// The core's settings file: "core.ini" in the user's config folder ($VUKA_CONFIG_HOME,
// else $XDG_CONFIG_HOME, else ~/.config; then "TarvelSecurities"), or the file that
// $VUKA_CORE_SETTINGS names.
//
//   [WebService]  Endpoint, Namespace, CAFile, Proxy
//   [Streaming]   Server ("host:port"), User, Password, CAFile
//
// Each value can be overridden by the environment: VUKA_ENDPOINT, VUKA_NAMESPACE,
// VUKA_CA_FILE, VUKA_PROXY, VUKA_STREAM_SERVER, VUKA_STREAM_USER, VUKA_STREAM_PASSWORD,
// VUKA_STREAM_CA_FILE. Nothing has a built-in value; a missing or broken file gives
// empty settings. No value is ever logged.
VUKA_CORE_API std::filesystem::path DefaultCoreSettingsFile();
VUKA_CORE_API CoreSettings LoadCoreSettings();

using EnvironmentLookup = std::function<const char*(const char*)>;
VUKA_CORE_API CoreSettings LoadCoreSettings(const std::filesystem::path& iniFile, const EnvironmentLookup& environment);
