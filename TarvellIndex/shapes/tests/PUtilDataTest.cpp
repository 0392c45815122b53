/*
 * Checks how the shared colour settings load themes from an ini file and hand out line colours.
 * Tests that need keys write them through IniFile into a temporary folder, call Load on that path
 * and read the colours back. The settings are a single instance, so the fixture restores the
 * defaults before and after each test.
 */
#include "PUtilData.h"
#include "platform/base/IniFile.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

namespace {

class PUtilDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = std::filesystem::temp_directory_path() / ("utildata_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
        PUtilData::Instance()->RestoreDefaults();
        // Puts the palette sequence back to its first colour, since an earlier test may have
        // advanced it.
        PUtilData::Instance()->ResetLineColors();
    }
    void TearDown() override
    {
        PUtilData::Instance()->RestoreDefaults();
        std::filesystem::remove_all(m_dir);
    }
    std::string path() const { return (m_dir / "Chart.ini").string(); }
    std::filesystem::path m_dir;
};

} // namespace

TEST_F(PUtilDataTest, DefaultsWithoutFileAndWithMissingTheme)
{
    auto* u = PUtilData::Instance();
    u->Load(path());
    EXPECT_EQ(u->GetColor(CLR_BACKGROUND), 0xFFFFFFu);
    EXPECT_EQ(u->GetColor(CLR_HISTORY_BACKGROUND), platform::gdi::RGB(166, 202, 240));
    EXPECT_EQ(u->GetColor(32), 0xFFFFFFu);
    EXPECT_EQ(u->GetLineColor(3), platform::gdi::RGB(0, 0, 255));
    platform::IniFile ini(path());
    // Theme 4 is selected but has no section, so every colour has to come out as its default.
    ini.writeInt("themes", "current", 4);
    u->Load(path());
    for (int i = 0; i < PUtilData::kThemeColorCount; ++i)
        EXPECT_EQ(u->GetColor(i), PUtilData::DefaultColors()[static_cast<size_t>(i)]);
}

TEST_F(PUtilDataTest, KeysMissingInThemeKeepThePreviousColour)
{
    auto* u = PUtilData::Instance();
    platform::IniFile ini(path());
    ini.writeInt("themes", "current", 0);
    ini.writeString("themes.0", "color5", "255");
    ini.writeString("themes.0", "color6", "$FF");
    ini.writeString("themes.0", "color7", "0xFF");
    ini.writeString("themes.0", "color8", "red");
    ini.writeString("themes.0", "simplelinecolor0", "65280");
    u->Load(path());
    EXPECT_EQ(u->GetColor(5), 0xFFu);
    EXPECT_EQ(u->GetColor(6), 0xFFu);
    EXPECT_EQ(u->GetColor(7), 0xFFu);
    EXPECT_EQ(u->GetColor(8), 0u); // a word counts as missing
    EXPECT_EQ(u->GetLineColor(0), 0xFF00u);
    // A load lays the new theme over the colours already held: color0 changes, while color5 keeps
    // the 0xFF from theme 0.
    ini.writeInt("themes", "current", 1);
    ini.writeInt("themes.1", "color0", 0x202020);
    u->Load(path());
    EXPECT_EQ(u->GetColor(0), 0x202020u);
    EXPECT_EQ(u->GetColor(5), 0xFFu); // theme 1 lacks color5
}

// The line palette has eight entries and its indexes wrap, so 9 means 1. Theme colours do not
// wrap: 33 and -1 are out of range and read as 0.
TEST_F(PUtilDataTest, PaletteSequenceWraps)
{
    auto* u = PUtilData::Instance();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(u->NextLineColor(), u->GetLineColor(i));
    EXPECT_EQ(u->NextLineColor(), u->GetLineColor(0));
    EXPECT_EQ(u->GetLineColor(9), u->GetLineColor(1));
    u->ResetLineColors();
    EXPECT_EQ(u->NextLineColor(), u->GetLineColor(0));
    EXPECT_EQ(u->GetColor(33), 0u);
    EXPECT_EQ(u->GetColor(-1), 0u);
}
