/*
 * Builds the core settings from environment variables and an ini file, with the environment first.
 * The lookup is passed in as a function, so a caller can supply other values than the process
 * environment.
 */
#include "core/CoreSettingsLoader.h"

#include "platform/base/IniFile.h"
#include "platform/base/ProfileStore.h"
#include "platform/base/Text.h"

#include <cstdlib>
#include <system_error>

std::filesystem::path DefaultCoreSettingsFile()
{
    // A variable that is set but empty counts as unset here.
    if (const char* file = std::getenv("VUKA_CORE_SETTINGS"); file && *file)
        return file;
    return platform::ProfileStore::defaultFile("TarvelSecurities").parent_path() / "core.ini";
}

CoreSettings LoadCoreSettings()
{
    return LoadCoreSettings(DefaultCoreSettingsFile(), [](const char* name) { return std::getenv(name); });
}

CoreSettings LoadCoreSettings(const std::filesystem::path& iniFile, const EnvironmentLookup& environment)
{
    // The error_code overload does not throw; a path that cannot be examined counts as no file.
    std::error_code error;
    const bool haveFile = std::filesystem::is_regular_file(iniFile, error);
    platform::IniFile ini(iniFile);
    // Unlike the file path above, a variable set to an empty string still wins: an empty
    // VUKA_PROXY gives an empty proxy even when the file names one.
    auto value = [&](const char* section, const char* key, const char* variable) {
        if (environment) {
            if (const char* v = environment(variable))
                return std::string(v);
        }
        return haveFile ? ini.readString(section, key, "") : std::string();
    };
    CoreSettings s;
    s.endpointUrl = platform::utf8ToWide(value("WebService", "Endpoint", "VUKA_ENDPOINT"));
    s.soapNamespace = platform::utf8ToWide(value("WebService", "Namespace", "VUKA_NAMESPACE"));
    s.http.caFile = value("WebService", "CAFile", "VUKA_CA_FILE");
    s.http.proxy = value("WebService", "Proxy", "VUKA_PROXY");
    s.stream.server = value("Streaming", "Server", "VUKA_STREAM_SERVER");
    s.stream.user = value("Streaming", "User", "VUKA_STREAM_USER");
    s.stream.password = value("Streaming", "Password", "VUKA_STREAM_PASSWORD");
    s.stream.caFile = value("Streaming", "CAFile", "VUKA_STREAM_CA_FILE");
    return s;
}
