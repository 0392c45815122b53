// 7,200 one-minute bars to a loaded technical chart form with its default panes (the
// layout restored, candles with a moving average, VOL, MACD and RSI, laid out at
// 1100 x 640 and painted): goal under 50 ms. Baseline in the same run: the plain chart
// view (candles only) loaded with the same bars and painted at the same size.
#include "TTechForm.h"

#include <ChartFixture.h>
#include <frame/PPlainChartView.h>
#include <frame/TMainFrame.h>

#include <QApplication>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

namespace {
constexpr int kBars = 7200;

struct Environment {
    Environment()
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "TechFormBench";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QApplication>(argc, argv);
        dir = fs::temp_directory_path() / ("techform-bench-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        chartfixture::Settings(dir);
        // The cache keeps ticks of instruments a series uses: this chart holds them.
        holder = chartfixture::MakeChart(TRect{0, 0, 800, 400}, 100, chartfixture::MakeTicks(kBars, 2));
        frame = std::make_unique<TMainFrame>(nullptr);
        frame->OpenContract("EURUSD", "Tarvell", "EURUSD", "EUR/USD", "");
        stock = frame->Contracts().front();
    }
    ~Environment()
    {
        frame.reset();
        holder.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::unique_ptr<QApplication> app;
    fs::path dir;
    std::unique_ptr<PClientArea> holder;
    std::unique_ptr<TMainFrame> frame;
    PTStockInfo stock;
};

Environment& env()
{
    static Environment e;
    return e;
}

void BM_PlainViewLoad(benchmark::State& state)
{
    Environment& e = env();
    for (auto _ : state) {
        auto view = std::make_unique<PPlainChartView>(*e.frame);
        view->resize(1100, 640);
        view->DoCommand(37);
        view->SelectStock(0, e.stock);
        QImage picture = view->grab().toImage();
        benchmark::DoNotOptimize(picture.bits());
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlainViewLoad)->Unit(benchmark::kMillisecond);

void BM_TechFormLoad(benchmark::State& state)
{
    Environment& e = env();
    int count = 0;
    for (auto _ : state) {
        auto form = std::make_unique<TTechForm>(*e.frame);
        form->resize(1100, 640);
        form->FormResize();
        form->LoadChartLayout();
        form->ExecuteCommand(37);
        form->SelectStock(0, e.stock);
        QImage picture = form->grab().toImage();
        benchmark::DoNotOptimize(picture.bits());
        count = form->GetClientArea()->GetDataCount();
        state.PauseTiming();
        form.reset(); // saves the layout and the tools: not part of the load
        state.ResumeTiming();
    }
    state.counters["bars"] = count;
}
BENCHMARK(BM_TechFormLoad)->Unit(benchmark::kMillisecond);
} // namespace
