/*
 * Decides at start-up whether the terminal runs or hands over to the updater, using callbacks to
 * start a process and to report.
 */
#include "app/UpdateCheck.h"

#include "platform/base/SingleInstanceLock.h"

std::filesystem::path UpdaterPath(const std::filesystem::path& programFolder)
{
    return programFolder / "Update" / "VUKAupdate";
}

// All four fields travel in one argument, each ended by a line feed; their order is fixed.
std::string UpdaterArgument(const std::string& updateIndexUrl)
{
    // Program key, the program to start again, the running lock, the update index.
    return std::string("VUKA\n") + "VUKA\n" + kRunningLockName + "\n" + updateIndexUrl + "\n";
}

UpdateCheckResult CheckForUpdate(const UpdateCheckInput& input)
{
    UpdateCheckResult result;
    const auto updater = UpdaterPath(input.programFolder);
    std::error_code ec;
    // The result is still at its defaults here: start, with no lock.
    if (!std::filesystem::is_regular_file(updater, ec))
        return result;
    if (input.commandLine != "/updated") {
        // An empty startUpdater counts as a failed start.
        const bool started = input.startUpdater && input.startUpdater(updater, UpdaterArgument(input.updateIndexUrl));
        if (started) {
            result.startTerminal = false;
            return result;
        }
        if (input.report)
            input.report("The updater could not be started; VUKA starts without checking for updates.");
        return result;
    }
    // An empty lockFolder selects the lock's own default folder. The lock lives as long as the
    // returned result.
    result.runningLock = input.lockFolder.empty()
                             ? std::make_unique<platform::SingleInstanceLock>(kRunningLockName)
                             : std::make_unique<platform::SingleInstanceLock>(kRunningLockName, input.lockFolder);
    result.runningLock->tryAcquire(); // held or not, the terminal runs
    return result;
}
