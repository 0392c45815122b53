// The whole chart painted offscreen at 1920x1080: 7,200 one-minute bars cached, about
// 250 visible, candles with volume and MACD over the time strip. Against a plain
// baseline measured in the same run: the same number of candles drawn straight with
// QPainter on a QImage of the same size (no indicators, axes or labels). And the live
// path: one tick into the cache, every indicator recalculated, the chart repainted.
#include "ChartFixture.h"
#include "platform/gdi/QtDC.h"

#include <QGuiApplication>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <filesystem>

using namespace chartfixture;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kBars = 7200;
constexpr int kVisible = 250;

QGuiApplication& app()
{
    static int argc = 1;
    static char name[] = "chart_paint";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen"); // painting into images needs no display
    static QGuiApplication* a = new QGuiApplication(argc, argv);
    return *a;
}

struct Chart {
    Chart()
    {
        app();
        folder = std::filesystem::temp_directory_path() / "vuka_chart_paint_bench";
        std::filesystem::create_directories(folder);
        Settings(folder);
        ticks = MakeTicks(kBars, 2);
        client = MakeChart(TRect{0, 0, kWidth, kHeight}, kVisible, ticks, false);
    }
    std::filesystem::path folder;
    std::vector<PTTickData> ticks;
    std::unique_ptr<PClientArea> client;
};

Chart& chart()
{
    static Chart c;
    return c;
}

void BM_PaintWholeChart(benchmark::State& state)
{
    Chart& c = chart();
    QImage img(kWidth, kHeight, QImage::Format_RGB32);
    platform::gdi::QtDC dc(img);
    for (auto _ : state) {
        c.client->Paint(dc, true);
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(BM_PaintWholeChart)->Unit(benchmark::kMillisecond);

// Baseline: the candles alone, straight with QPainter.
void BM_PlainQPainterCandles(benchmark::State& state)
{
    app();
    QImage img(kWidth, kHeight, QImage::Format_RGB32);
    const auto ticks = MakeTicks(kVisible, 2);
    for (auto _ : state) {
        img.fill(Qt::white);
        QPainter p(&img);
        const double step = (kWidth - 150.0) / kVisible;
        for (int i = 0; i < kVisible; ++i) {
            const double price = ticks[static_cast<size_t>(i) * 2].price;
            const int x = 88 + static_cast<int>(i * step);
            const int y = 600 - static_cast<int>((price - 1.3) * 4000);
            p.setPen(Qt::darkGreen);
            p.drawLine(x + 2, y - 20, x + 2, y + 20);
            p.fillRect(x, y - 10, static_cast<int>(step) - 1, 20, i % 2 ? Qt::red : Qt::darkGreen);
        }
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(BM_PlainQPainterCandles)->Unit(benchmark::kMillisecond);

// One new tick into the cache, the indicators recalculated, the chart repainted.
void BM_TickToRepaint(benchmark::State& state)
{
    Chart& c = chart();
    QImage img(kWidth, kHeight, QImage::Format_RGB32);
    platform::gdi::QtDC dc(img);
    PTTickData tick = c.ticks.back();
    for (auto _ : state) {
        tick.time.millisecond = tick.time.millisecond % 999 + 1;
        tick.price += 0.00001;
        LoadTicks({tick});
        c.client->RecalculateAll();
        const PIndexRange r = c.client->GetRange();
        c.client->SetRange(r.firstBar, r.barWidth, r.barGap);
        c.client->Paint(dc, true);
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(BM_TickToRepaint)->Unit(benchmark::kMillisecond);

} // namespace
