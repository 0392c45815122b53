#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace platform {
class SingleInstanceLock;
}

// The update check that runs before anything else at start.
struct UpdateCheckInput
{
    std::filesystem::path programFolder;
    std::string commandLine;     // the program's arguments joined by blanks
    std::string updateIndexUrl;
    // Starts the updater with one argument text; false when it cannot be started.
    std::function<bool(const std::filesystem::path& updater, const std::string& argument)> startUpdater;
    // Tells the user that the updater could not be started.
    std::function<void(const std::string& message)> report;
    // The runtime folder of the named lock (tests use their own).
    std::filesystem::path lockFolder;
};

struct UpdateCheckResult
{
    bool startTerminal = true;
    // Held while the terminal runs after an update (started with "/updated").
    std::unique_ptr<platform::SingleInstanceLock> runningLock;
};

inline constexpr const char* kRunningLockName = "TarvellVUKA_Mutex";
// The updater's place below the program folder.
std::filesystem::path UpdaterPath(const std::filesystem::path& programFolder);
// "VUKA\nVUKA\nTarvellVUKA_Mutex\n<url>\n"
std::string UpdaterArgument(const std::string& updateIndexUrl);

// No updater: start normally. Updater and a command line other than exactly "/updated":
// start the updater and end (when it cannot be started: report it and start normally).
// Updater and "/updated": hold the running lock and start normally.
UpdateCheckResult CheckForUpdate(const UpdateCheckInput& input);
