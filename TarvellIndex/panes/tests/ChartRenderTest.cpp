#include "ChartFixture.h"
#include "platform/gdi/QtDC.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <unistd.h>

using namespace chartfixture;
using namespace platform::gdi;

namespace {

class ChartRenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = std::filesystem::temp_directory_path() / ("chartrender_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
        Settings(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    QImage render(bool grid, int w, int h, int bars = 120)
    {
        static const auto ticks = MakeTicks(600);
        PChartDisplay display;
        display.ShowGrid = grid;
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(0xFF808080);
        auto chart = MakeChart(TRect{0, 0, w, h}, bars, ticks);
        chart->SetDisplay(&display);
        QtDC dc(img);
        chart->Paint(dc, true);
        return img;
    }

    std::filesystem::path m_dir;
};

unsigned rgb(const QImage& img, int x, int y)
{
    return img.pixel(x, y) & 0xFFFFFFu;
}

} // namespace

TEST_F(ChartRenderTest, ThreePaneChartFromCachedData)
{
    const int w = 1000, h = 640;
    const QImage img = render(true, w, h);
    if (const char* out = std::getenv("VUKA_CHART_PNG"))
        img.save(out);

    auto chart = MakeChart(TRect{0, 0, w, h}, 120);
    const auto heights = chart->GetDrawAreaHeights();
    ASSERT_EQ(heights.size(), 3u);
    // Separators: the left axis's right edge at x = 88 runs through every pane in the
    // frame colour, and the right axis's left edge at w - 60.
    for (int pane = 0, top = 0; pane < 3; top += heights[static_cast<size_t>(pane)], ++pane) {
        const int y = top + heights[static_cast<size_t>(pane)] / 2;
        EXPECT_EQ(rgb(img, 88, y), 0u) << pane;
        EXPECT_EQ(rgb(img, w - 60, y), 0u) << pane;
        EXPECT_EQ(rgb(img, 40, top), 0u) << pane; // top border
    }
    // Candles: the price plot holds both up (green) and down (red) pixels.
    int green = 0, red = 0;
    for (int y = 21; y < heights[0]; ++y)
        for (int x = 90; x < w - 62; ++x) {
            const unsigned c = rgb(img, x, y);
            green += c == 0x008000u;
            red += c == 0xFF0000u;
        }
    EXPECT_GT(green, 500);
    EXPECT_GT(red, 500);
    // The time strip at the bottom carries labels (dark text pixels right of the axis).
    int dark = 0;
    for (int y = h - 19; y < h - 1; ++y)
        for (int x = 90; x < w - 62; ++x)
            dark += qGray(img.pixel(x, y)) < 100;
    EXPECT_GT(dark, 30);
}

TEST_F(ChartRenderTest, GridOnlyWhenOn)
{
    auto countGrid = [](const QImage& img, int top, int bottom) {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 95; x < 900; ++x)
                n += rgb(img, x, y) == 0x808080u;
        return n;
    };
    const QImage on = render(true, 1000, 640);
    const QImage off = render(false, 1000, 640);
    // Grey dotted grid lines in the price pane below its title strip.
    EXPECT_GT(countGrid(on, 22, 370), 300);
    EXPECT_LT(countGrid(off, 22, 370), countGrid(on, 22, 370) / 4);
}
