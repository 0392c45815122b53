#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/SingleInstanceLock.h"

namespace vukaupdate {

// The updater's start-up state: the command line the terminal passed (one argument
// text, items separated by line feeds), the single-instance lock and the paths that
// the update dialog sets when it starts.
class CUpdateApp
{
public:
    enum class StartResult {
        BadParameters,   // show "Incorrect startup parameters." and end
        AlreadyRunning,  // another updater for this program key: end silently
        Run,             // go on with the update dialog
    };

    static constexpr std::string_view kBadParametersText = "Incorrect startup parameters.";
    static constexpr std::string_view kNoProgram = "null";

    // Splits the command line at line feeds into the argument list (replacing it).
    void SplitCommandLine(std::string_view text);

    // Checks the command line and takes the lock named program key + "UpdateModule"
    // in the given lock folder. The lock is kept for the life of this object.
    StartResult InitInstance(std::string_view commandLine,
                             std::filesystem::path lockFolder =
                                 platform::SingleInstanceLock::runtimeFolder());

    const std::vector<std::string>& arguments() const { return m_arguments; }
    const std::string& programKey() const { return m_programKey; }
    const std::string& programToRestart() const { return m_programToRestart; }
    const std::string& runningMutex() const { return m_runningMutex; }
    const std::string& indexUrl() const { return m_indexUrl; }
    const std::string& displayName() const { return m_displayName; }
    // The display name, or the program key when none was given.
    const std::string& promptName() const { return m_displayName.empty() ? m_programKey : m_displayName; }

    // The running updater's file; the installation folder is the folder above its own.
    void setOwnPath(const std::filesystem::path& ownPath)
    {
        m_ownPath = ownPath;
        m_installationFolder = ownPath.parent_path().parent_path();
    }
    const std::filesystem::path& ownPath() const { return m_ownPath; }
    const std::filesystem::path& installationFolder() const { return m_installationFolder; }

private:
    std::vector<std::string> m_arguments;
    std::string m_programKey;
    std::string m_programToRestart;
    std::string m_runningMutex;
    std::string m_indexUrl;
    std::string m_displayName;
    std::filesystem::path m_ownPath;
    std::filesystem::path m_installationFolder;
    std::unique_ptr<platform::SingleInstanceLock> m_instanceLock;
};

} // namespace vukaupdate
