#include "CUpdateApp.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string_view>

using vukaupdate::CUpdateApp;

namespace {

struct SplitCase
{
    const char* text;
    std::vector<std::string> elements;
};

std::string visible(std::string_view text)
{
    std::string out;
    for (char c : text)
        out += c == '\n' ? std::string("\\n") : c == '\r' ? std::string("\\r") : std::string(1, c);
    return out;
}

void PrintTo(const SplitCase& c, std::ostream* os) { *os << '"' << visible(c.text) << '"'; }

class SplitCommandLineTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommandLineTest, SplitsAtLineFeeds)
{
    CUpdateApp app;
    app.SplitCommandLine("left\nover"); // replaced by the next split
    app.SplitCommandLine(GetParam().text);
    EXPECT_EQ(app.arguments(), GetParam().elements);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitCommandLineTest,
    ::testing::Values(
        SplitCase{"", {}},
        SplitCase{"single", {"single"}},
        SplitCase{"\na\nb", {}},
        SplitCase{"a\nb\n", {"a", "b", ""}},
        SplitCase{"a\n\nb", {"a", "", "b"}},
        SplitCase{"VUKA\nVUKA\nTarvellVUKA_Mutex\nhttps://u/upgradeIndex.txt\n",
                  {"VUKA", "VUKA", "TarvellVUKA_Mutex", "https://u/upgradeIndex.txt", ""}},
        SplitCase{"a b\r\nc", {"a b\r", "c"}}));

struct StartCase
{
    const char* text;
    CUpdateApp::StartResult result;
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << '"' << visible(c.text) << '"'; }

class InitInstanceTest : public ::testing::TestWithParam<StartCase> {};

TEST_P(InitInstanceTest, ChecksTheFourRequiredItems)
{
    TempDir locks;
    CUpdateApp app;
    EXPECT_EQ(app.InitInstance(GetParam().text, locks.path()), GetParam().result) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InitInstanceTest,
    ::testing::Values(
        StartCase{"", CUpdateApp::StartResult::BadParameters},
        StartCase{"VUKA\nVUKA\nTarvellVUKA_Mutex\n", CUpdateApp::StartResult::BadParameters},
        StartCase{"VUKA\nVUKA\nTarvellVUKA_Mutex", CUpdateApp::StartResult::BadParameters},
        StartCase{"\nVUKA\nVUKA\nM\nurl\n", CUpdateApp::StartResult::BadParameters},
        StartCase{"VUKA\n\nM\nurl\n", CUpdateApp::StartResult::BadParameters},
        StartCase{"VUKA\nVUKA\nM\nurl\n", CUpdateApp::StartResult::Run},
        StartCase{"VUKA\nVUKA\nM\nurl\nName\nextra\nmore", CUpdateApp::StartResult::Run}));

TEST(InitInstance, TerminalArgumentsGiveThePromptTheProgramKey)
{
    TempDir locks;
    CUpdateApp app;
    ASSERT_EQ(app.InitInstance("VUKA\nVUKA\nTarvellVUKA_Mutex\nhttps://h/upgradeIndex.txt\n", locks.path()),
              CUpdateApp::StartResult::Run);
    EXPECT_EQ(app.arguments().size(), 5u);
    EXPECT_EQ(app.programKey(), "VUKA");
    EXPECT_EQ(app.programToRestart(), "VUKA");
    EXPECT_EQ(app.runningMutex(), "TarvellVUKA_Mutex");
    EXPECT_EQ(app.indexUrl(), "https://h/upgradeIndex.txt");
    EXPECT_EQ(app.displayName(), "");
    EXPECT_EQ(app.promptName(), "VUKA");
}

TEST(InitInstance, DisplayNameTakesThePromptWhenGiven)
{
    TempDir locks;
    CUpdateApp app;
    ASSERT_EQ(app.InitInstance("VUKA\nnull\nM\nurl\nTarvell Chart", locks.path()), CUpdateApp::StartResult::Run);
    EXPECT_EQ(app.promptName(), "Tarvell Chart");
}

TEST(InitInstance, SecondUpdaterForTheSameKeyEndsAndAnotherKeyRuns)
{
    TempDir locks;
    CUpdateApp first;
    ASSERT_EQ(first.InitInstance("VUKA\nVUKA\nM\nurl\n", locks.path()), CUpdateApp::StartResult::Run);
    EXPECT_TRUE(platform::SingleInstanceLock::isHeldElsewhere("VUKAUpdateModule", locks.path()));
    CUpdateApp second;
    EXPECT_EQ(second.InitInstance("VUKA\nVUKA\nM\nurl\n", locks.path()), CUpdateApp::StartResult::AlreadyRunning);
    CUpdateApp other;
    EXPECT_EQ(other.InitInstance("Other\nOther\nM\nurl\n", locks.path()), CUpdateApp::StartResult::Run);
}

TEST(InitInstance, KeyThatCannotNameALockEndsQuietly)
{
    TempDir locks;
    CUpdateApp app;
    EXPECT_EQ(app.InitInstance("../x\nVUKA\nM\nurl\n", locks.path()), CUpdateApp::StartResult::AlreadyRunning);
}

} // namespace

TEST(CUpdateAppPaths, InstallationFolderIsTheFolderAboveTheUpdater)
{
    CUpdateApp app;
    app.setOwnPath("/opt/vuka/Update/VUKAupdate");
    EXPECT_EQ(app.ownPath(), std::filesystem::path("/opt/vuka/Update/VUKAupdate"));
    EXPECT_EQ(app.installationFolder(), std::filesystem::path("/opt/vuka"));
}
