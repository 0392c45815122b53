/*
 * Checks how stored settings are read back from a profile kept in a fresh temporary folder, and
 * how the terminal's ini file combines with the environment. The profile tests write values under
 * a registry base, load them into a settings object and compare the fields, so the base chosen
 * before a write or load decides what is seen. The last test passes its own environment lookup, so
 * the real environment plays no part.
 */
#include "app/Profile.h"
#include "app/TerminalSettings.h"
#include "app/TradeSettings.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

TEST(Profile, DefaultsWhenValuesAreMissing)
{
    TempDir dir;
    Profile profile(dir.path() / "profile");
    TradeSettings s;
    s.load(profile);
    EXPECT_EQ(s.FontName, "Arial");
    EXPECT_EQ(s.FontSize, 18);
    // The lowest byte is red: 0x00E2D2C9 splits into blue E2 (226), green D2 (210) and red C9
    // (201), which gives the QColor on the next line.
    EXPECT_EQ(s.BackColor, 0x00E2D2C9u);
    EXPECT_EQ(s.backQColor(), QColor(201, 210, 226));
    EXPECT_EQ(s.TradeMode, 0);
    EXPECT_DOUBLE_EQ(s.MaxPips, -1.0);
    EXPECT_EQ(s.Language, 0);
    EXPECT_FALSE(s.Minimized);
    EXPECT_EQ(s.RegistryBase, "Settings\\Default");
    EXPECT_EQ(profile.getString("LastUserID", ""), "");
    EXPECT_EQ(profile.getInt("FirstLogin", 1), 1);
}

TEST(Profile, ReadsTheValuesOfTheCurrentBase)
{
    TempDir dir;
    Profile profile(dir.path() / "profile");
    // The base must be switched before the writes, because setInt and setString take no base and
    // store under the current one.
    profile.setRegistryBase(Profile::workspaceBase(L"CLIENT1"));
    profile.setInt("TradeMode", 2);
    profile.setString("MaxPips", "3.50000");
    profile.setInt("Language", 1);
    TradeSettings s;
    s.load(profile);
    EXPECT_EQ(s.TradeMode, 2);
    EXPECT_DOUBLE_EQ(s.MaxPips, 3.5);
    EXPECT_EQ(s.Language, 1);
    EXPECT_EQ(s.RegistryBase, "Workspace\\CLIENT1");
    // The default base does not see them.
    profile.setRegistryBase(std::string(Profile::kDefaultBase));
    // The same object is loaded again, so load must overwrite old fields with defaults: TradeMode
    // goes from 2 back to 0.
    s.load(profile);
    EXPECT_EQ(s.TradeMode, 0);
    EXPECT_EQ(s.Language, 0);
}

TEST(Profile, LanguageOutsideZeroToTwoReadsAsEnglish)
{
    for (int stored : {3, -1, 99}) {
        TempDir dir;
        Profile profile(dir.path() / "profile");
        profile.setInt("Language", stored);
        TradeSettings s;
        s.load(profile);
        EXPECT_EQ(s.Language, 0) << stored;
    }
}

TEST(Profile, WorkspaceUsersAreOneSegmentEach)
{
    TempDir dir;
    Profile profile(dir.path() / "profile");
    // A backslash separates the parts of a base, so a user name that contains one, or a percent
    // sign, must still come back as one unchanged user.
    for (const wchar_t* user : {L"CLIENT1", L"B8001", L"A\\B", L"x%y"})
        profile.setIntAt(Profile::workspaceBase(user), "FirstLogin", 0);
    auto users = profile.workspaceUsers();
    std::sort(users.begin(), users.end());
    EXPECT_EQ(users, (std::vector<std::wstring>{L"A\\B", L"B8001", L"CLIENT1", L"x%y"}));
}

TEST(Profile, LayoutsArePerBase)
{
    TempDir dir;
    Profile profile(dir.path() / "profile");
    EXPECT_FALSE(profile.loadLayout("Settings\\Default"));
    // The explicit length of 14 (7 + 1 + 6) keeps the embedded zero byte, where a plain C string
    // would end after "default".
    profile.saveLayout("Settings\\Default", QByteArray("default\0layout", 14));
    profile.saveLayout(Profile::workspaceBase(L"U1"), QByteArray("user"));
    EXPECT_EQ(*profile.loadLayout("Settings\\Default"), QByteArray("default\0layout", 14));
    EXPECT_EQ(*profile.loadLayout(Profile::workspaceBase(L"U1")), QByteArray("user"));
}

TEST(TerminalSettings, FileThenEnvironment)
{
    TempDir dir;
    const auto file = dir.path() / "terminal.ini";
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is loaded.
    std::ofstream(file) << "[Terminal]\nDisclaimerSite=https://sim.test:1\nCAFile=/ca.pem\n";
    auto s = LoadTerminalSettings(file, [](const char*) -> const char* { return nullptr; });
    EXPECT_EQ(s.disclaimerSite, "https://sim.test:1");
    EXPECT_EQ(s.caFile, "/ca.pem");
    EXPECT_EQ(s.updateIndexUrl.rfind("https://", 0), 0u); // the default is https
    s = LoadTerminalSettings(file, [](const char* name) -> const char* {
        return std::string(name) == "VUKA_DISCLAIMER_SITE" ? "https://other.test" : nullptr;
    });
    EXPECT_EQ(s.disclaimerSite, "https://other.test");
}

} // namespace
