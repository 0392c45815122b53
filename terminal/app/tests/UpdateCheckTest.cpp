/*
 * Checks the decision made at program start: launch the updater and stop, or take the running lock
 * and start the terminal. Each test builds its input around a temporary folder, with callbacks
 * that record launches and reports instead of acting. The result owns the running lock, so it has
 * to stay in scope for as long as a test needs the lock held.
 */
#include "app/UpdateCheck.h"

#include "platform/base/SingleInstanceLock.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

struct Launch
{
    int calls = 0;
    std::filesystem::path updater;
    std::string argument;
};

// The callbacks keep references to launch and reports, so both must outlive the returned input.
// canStart is what the faked start reports back, which lets a test play an updater that fails to
// start.
UpdateCheckInput inputFor(const TempDir& dir, const std::string& commandLine, Launch& launch, bool canStart,
                          std::vector<std::string>& reports)
{
    UpdateCheckInput in;
    in.programFolder = dir.path() / "program";
    in.commandLine = commandLine;
    in.updateIndexUrl = "https://update.example.test/VUKA/upgradeIndex.txt";
    in.lockFolder = dir.path() / "run";
    in.startUpdater = [&launch, canStart](const std::filesystem::path& p, const std::string& a) {
        ++launch.calls;
        launch.updater = p;
        launch.argument = a;
        return canStart;
    };
    in.report = [&reports](const std::string& m) { reports.push_back(m); };
    return in;
}

// Only the file's presence matters here: the start callback is faked, so the script is not run.
void installUpdater(const TempDir& dir)
{
    std::filesystem::create_directories(dir.path() / "program" / "Update");
    std::ofstream(dir.path() / "program" / "Update" / "VUKAupdate") << "#!/bin/sh\n";
}

TEST(CheckForUpdate, DecidesByUpdaterAndCommandLine)
{
    struct Case
    {
        bool updater;
        const char* commandLine;
        bool canStart;
        bool startTerminal;
        int launches;
        bool lockHeld;
        int reports;
    };
    // Only the exact text "/updated" skips the updater; a leading space, capitals or a further
    // word still launch it. With no updater installed the terminal starts but holds no lock.
    const Case cases[] = {
        {false, "", true, true, 0, false, 0},
        {false, "/updated", true, true, 0, false, 0},
        {true, "", true, false, 1, false, 0},
        {true, "/updated", true, true, 0, true, 0},
        {true, " /updated", true, false, 1, false, 0},
        {true, "/UPDATED", true, false, 1, false, 0},
        {true, "/updated x", true, false, 1, false, 0},
        // An updater that cannot be started is reported and the terminal starts.
        {true, "", false, true, 1, false, 1},
    };
    for (const auto& c : cases) {
        TempDir dir;
        if (c.updater)
            installUpdater(dir);
        Launch launch;
        std::vector<std::string> reports;
        auto result = CheckForUpdate(inputFor(dir, c.commandLine, launch, c.canStart, reports));
        SCOPED_TRACE(std::string("command line '") + c.commandLine + "'");
        EXPECT_EQ(result.startTerminal, c.startTerminal);
        EXPECT_EQ(launch.calls, c.launches);
        EXPECT_EQ(result.runningLock != nullptr && result.runningLock->isHeld(), c.lockHeld);
        // Asks by name and folder while result is still alive, which proves that the lock is
        // visible from outside its owner and not just flagged as held.
        EXPECT_EQ(platform::SingleInstanceLock::isHeldElsewhere(kRunningLockName, dir.path() / "run"), c.lockHeld);
        EXPECT_EQ(static_cast<int>(reports.size()), c.reports);
    }
}

TEST(CheckForUpdate, StartsTheUpdaterWithFourLineFeedTerminatedItems)
{
    TempDir dir;
    installUpdater(dir);
    Launch launch;
    std::vector<std::string> reports;
    CheckForUpdate(inputFor(dir, "", launch, true, reports));
    EXPECT_EQ(launch.updater, dir.path() / "program" / "Update" / "VUKAupdate");
    // The last item ends with a line feed too, so a reader can split on it without a special case.
    EXPECT_EQ(launch.argument, "VUKA\nVUKA\nTarvellVUKA_Mutex\nhttps://update.example.test/VUKA/upgradeIndex.txt\n");
}

TEST(CheckForUpdate, ASecondStartWhileTheLockIsHeldStartsTheUpdaterAgain)
{
    TempDir dir;
    installUpdater(dir);
    Launch launch;
    std::vector<std::string> reports;
    auto first = CheckForUpdate(inputFor(dir, "/updated", launch, true, reports));
    ASSERT_TRUE(first.runningLock && first.runningLock->isHeld());
    auto second = CheckForUpdate(inputFor(dir, "", launch, true, reports));
    EXPECT_FALSE(second.startTerminal);
    // The one launch comes from the second call, as the first had "/updated" and took the lock
    // instead.
    EXPECT_EQ(launch.calls, 1);
}

} // namespace
