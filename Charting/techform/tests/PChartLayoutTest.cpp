/*
 * Checks that a chart layout survives the trip through an ini file and that bad counts are
 * contained. Each test takes a path in its own new temporary folder, writes the file as raw text
 * or through chartlayout::Write, reads it with chartlayout::Read and removes the folder at its
 * end.
 */
#include "PChartLayoutFile.h"

#include <platform/base/IniFile.h>

#include <gtest/gtest.h>

#include <fstream>
#include <random>

namespace {
std::filesystem::path TempIni()
{
    auto dir = std::filesystem::temp_directory_path() / ("layout-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir);
    return dir / "Chart.ini";
}
} // namespace

TEST(PChartLayoutFileTest, MissingFileReadsAsNothingSaved)
{
    const auto file = TempIni();
    const PChartLayout l = chartlayout::Read(file);
    EXPECT_TRUE(l.mainTypes.empty());
    EXPECT_FALSE(l.barChart);
    EXPECT_EQ(0, l.paneCount);
    // An absent switch is an empty optional, which a caller can tell from a saved false.
    EXPECT_FALSE(l.enableAdjust);
    std::filesystem::remove_all(file.parent_path());
}

TEST(PChartLayoutFileTest, WritesTheSectionsAndKeepsKeysOfPanesNotGiven)
{
    const auto file = TempIni();
    {
        std::ofstream out(file);
        out << "; kept\n[ViewAreas]\nIdxTypeID7=56\n[EnableAdjust]\nEnable=1\n";
    }
    ASSERT_TRUE(chartlayout::Write(file, {9, 4}, true, 8, {{1, 77}, {2, 17}}));
    const PChartLayout l = chartlayout::Read(file);
    EXPECT_EQ((std::vector<int>{9, 4}), l.mainTypes);
    EXPECT_TRUE(l.barChart);
    EXPECT_EQ(8, l.paneCount);
    // Pane 7 was not passed to Write, so its 56 has to come from the old file.
    EXPECT_EQ((std::map<int, int>{{1, 77}, {2, 17}, {7, 56}}), l.paneTypes);
    ASSERT_TRUE(l.enableAdjust);
    EXPECT_TRUE(*l.enableAdjust);
    platform::IniFile ini(file);
    EXPECT_EQ("1", ini.readString("BarChart", "show", ""));
    std::filesystem::remove_all(file.parent_path());
}

TEST(PChartLayoutFileTest, DamagedCountsStayBounded)
{
    const auto file = TempIni();
    {
        std::ofstream out(file);
        out << "[iMainView]\ncounts=2000000000\nIdxTypeID0=9\n[ViewAreas]\ncounts=-4\n";
    }
    const PChartLayout l = chartlayout::Read(file);
    EXPECT_EQ(static_cast<size_t>(chartlayout::kMaxMainIndicators), l.mainTypes.size());
    EXPECT_EQ(9, l.mainTypes[0]);
    // The negative count comes back as written, so code that uses paneCount must check its range.
    EXPECT_EQ(-4, l.paneCount);
    EXPECT_TRUE(l.paneTypes.empty());
    std::filesystem::remove_all(file.parent_path());
}
