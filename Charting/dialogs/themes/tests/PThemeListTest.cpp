/*
 * Checks how the theme list survives a round trip through an ini file: damaged counts, the order
 * and numbering of saved themes, and the integer forms a colour may take. The tests write a small
 * file, load it into a PThemeList and compare names, colours and selection. Default colours come
 * from PUtilData, a table shared by the whole process, so it has to be reset before its values can
 * be relied on.
 */
#include "PThemeList.h"

#include "PUtilData.h"
#include "platform/base/IniFile.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using platform::gdi::COLORREF;

namespace {

class ThemeList : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id in the name keeps test programs that run at the same time off each
        // other's file.
        m_path = fs::temp_directory_path() / ("zendra-themelist-" + std::to_string(::getpid()) + ".ini");
        PUtilData::Instance()->RestoreDefaults();
    }
    void TearDown() override { fs::remove(m_path); }
    void write(const std::string& text) { std::ofstream(m_path) << text; }
    fs::path m_path;
};

TEST_F(ThemeList, DamagedCountsAndCurrentStaySafe)
{
    // An index beyond the count is not clamped: current=5 with two themes gives -1, no selection.
    // "$1" is hexadecimal and selects theme 1. Even with count 0 or -3 one theme remains, so
    // front() is valid below.
    struct Case {
        const char* file;
        int count;
        int selected;
    } cases[] = {
        {"[themes]\ncount=0\n", 1, 0},
        {"[themes]\ncount=-3\n", 1, 0},
        {"[themes]\ncount=x\n", 1, 0},          // unreadable: the default 1
        {"[themes]\ncount=99999999\n", 1000, 0}, // capped
        {"[themes]\ncount=2\ncurrent=5\n", 2, -1},
        {"[themes]\ncount=2\ncurrent=$1\n", 2, 1},
    };
    for (const auto& c : cases) {
        write(c.file);
        PThemeList list;
        list.Load(m_path.string(), "default");
        EXPECT_EQ(list.Count(), c.count) << c.file;
        EXPECT_EQ(list.Selected(), c.selected) << c.file;
        EXPECT_EQ(list.Themes().front().name, "default");
        EXPECT_EQ(list.Themes().front().colors[0], PUtilData::DefaultColors()[0]);
    }
}

TEST_F(ThemeList, SaveWritesEveryThemeInOrderAndNeedsASelection)
{
    PThemeList list;
    list.Load(m_path.string(), "A");
    // Without a selection Save has no current index to write; it must return false before it
    // creates the file.
    list.Select(-1);
    EXPECT_FALSE(list.Save(m_path.string()));
    EXPECT_FALSE(fs::exists(m_path));
    list.Select(0);
    PThemeColors c = PThemeList::LiveColors();
    // Slot 40 is 33 + 7, the last line colour, which the file calls simplelinecolor7.
    c[40] = 0x123456;
    ASSERT_TRUE(list.Create(" B ", c));
    // Names are compared without regard to case, so "b" clashes with the "B" stored after
    // trimming.
    EXPECT_FALSE(list.Create("b", c));
    ASSERT_TRUE(list.Save(m_path.string()));
    platform::IniFile f(m_path);
    EXPECT_EQ(f.readInt("themes", "count", 0), 2);
    EXPECT_EQ(f.readInt("themes", "current", 0), 1);
    EXPECT_EQ(f.readString("themes.1", "name"), "B");
    EXPECT_EQ(f.readInt("themes.1", "simplelinecolor7", 0), 0x123456);
    EXPECT_EQ(f.keys("themes.0").size(), 42u); // name, 33 colours, 8 line colours
    PThemeList again;
    again.Load(m_path.string(), "x");
    EXPECT_EQ(again.Themes()[1].colors, c);
}

} // namespace

// Colours come back as their red, green and blue, whatever integer form the file holds,
// and what is saved loads again unchanged (the live table reads the same values).
TEST_F(ThemeList, ColoursReadAsTwentyFourBitsAndSurviveASaveAndLoad)
{
    // Only the low 24 bits count. -7 is 0xFFFFFFF9 in 32 bits, as is 4294967289, and both give
    // 0xFFFFF9; 16777216 is 0x1000000 and gives 0. Text that is no number, or one too large, gives
    // the default.
    const auto def = PUtilData::DefaultColors()[0];
    struct Case {
        const char* text;
        COLORREF colour;
    } cases[] = {
        {"-7", 0xFFFFF9}, {"4294967289", 0xFFFFF9}, {"$FF00FF", 0xFF00FF}, {"255", 255},
        {"16777216", 0}, {"x", def}, {"", def}, {"99999999999999999999", def},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        PUtilData::Instance()->RestoreDefaults();
        write(std::string("[themes]\ncount=1\ncurrent=0\n[themes.0]\nname=T\ncolor0=") + c.text + "\n");
        PThemeList list;
        list.Load(m_path.string(), "default");
        EXPECT_EQ(list.Themes().front().colors[0], c.colour);
        // Reset again so that the colour checked next can only come from the file or the defaults.
        PUtilData::Instance()->RestoreDefaults();
        PUtilData::Instance()->Load(m_path.string());
        EXPECT_EQ(PUtilData::Instance()->GetColor(0), c.colour);
        ASSERT_TRUE(list.Save(m_path.string()));
        PThemeList again;
        again.Load(m_path.string(), "default");
        EXPECT_EQ(again.Themes().front().colors[0], c.colour);
    }
}
