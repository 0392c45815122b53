// 7,200 one-minute bars to a loaded technical chart form with its default panes (the
// layout restored, candles, VOL, MACD and RSI, laid out at 1100 x 640 and painted).
// Baseline in the same run: the same chart built straight, the least a load can cost:
// the form's panes and indicators, the same bars read into their series, every
// indicator calculated once and the chart painted once at the form's size. Counters:
// evaluations and reloads (with data) summed over the indicators, and full renders.
#include "TTechForm.h"

#include <ChartFixture.h>
#include <PTechChart.h>
#include <frame/TMainFrame.h>

#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "platform/gdi/QtDC.h"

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

// Evaluations and reloads summed over the time line and every indicator of every pane.
struct Counts {
    int evaluations = 0;
    int reloads = 0;
    int indicators = 0;
};
Counts countsOf(PClientArea& area)
{
    Counts c;
    auto add = [&](const PIndex* index) {
        if (index == nullptr)
            return;
        c.evaluations += index->EvaluationCount();
        c.reloads += index->ReloadCount();
        ++c.indicators;
    };
    add(area.GetTimeArea().TimeLine());
    for (PIdxDrawArea* pane : area.GetDrawAreas())
        for (PIndex* index : pane->GetIndexes())
            add(index);
    return c;
}

std::unique_ptr<TTechForm> loadForm(Environment& e)
{
    auto form = std::make_unique<TTechForm>(*e.frame);
    form->resize(1100, 640);
    form->FormResize();
    form->LoadChartLayout();
    form->ExecuteCommand(37);
    form->SelectStock(0, e.stock);
    return form;
}

// What a loaded form holds: its period, the indicator types of each pane, the pane
// heights, the chart's rectangle and its visible range.
struct Shape {
    int periodType = 0, periodCount = 0;
    std::vector<std::vector<int>> panes;
    std::vector<int> heights;
    TRect rect{};
    PIndexRange range{};
};

const Shape& formShape()
{
    static const Shape shape = [] {
        Environment& e = env();
        auto form = loadForm(e);
        (void)form->grab();
        Shape s;
        s.periodType = form->GetPeriodType();
        s.periodCount = form->GetPeriodCount();
        PClientArea& area = *form->GetClientArea();
        for (PIdxDrawArea* pane : area.GetDrawAreas()) {
            s.panes.emplace_back();
            for (PIndex* index : pane->GetIndexes())
                s.panes.back().push_back(index->GetType());
        }
        s.heights = area.GetDrawAreaHeights();
        s.rect = area.GetRect();
        s.range = area.GetRange();
        return s;
    }();
    return shape;
}

void BM_CalculateAndRenderOnce(benchmark::State& state)
{
    Environment& e = env();
    const Shape& shape = formShape();
    Counts c;
    for (auto _ : state) {
        auto area = std::make_unique<PClientArea>(PTechChart::kRightAxisWidth, 9, 1);
        for (size_t p = 0; p < shape.panes.size(); ++p) {
            auto pane = std::make_unique<PIdxDrawArea>(false, false, PTechChart::kRightAxisWidth, 9, 1, p == 0);
            for (int type : shape.panes[p])
                pane->AddIndex(PTechChart::MakeIndex(type, nullptr));
            area->AddDrawArea(std::move(pane));
        }
        area->SetPeriod(shape.periodType, shape.periodCount);
        area->SetStocks({e.stock});
        area->SetRect(shape.rect);
        // The form's pane heights, border by border from the top.
        for (int pass = 0; pass < 4 && area->GetDrawAreaHeights() != shape.heights; ++pass)
            for (size_t p = 0; p + 1 < shape.heights.size(); ++p) {
                const std::vector<int> h = area->GetDrawAreaHeights();
                area->SetDrawAreaHeight(static_cast<int>(p), std::min(shape.heights[p], h[p] + h[p + 1]));
            }
        if (area->GetDrawAreaHeights() != shape.heights) {
            state.SkipWithError("the panes are laid out unlike the form's");
            break;
        }
        area->SetRange(shape.range.firstBar, shape.range.barWidth, shape.range.barGap);
        QImage picture(std::max(1, shape.rect.Right), std::max(1, shape.rect.Bottom), QImage::Format_RGB32);
        platform::gdi::QtDC dc(picture);
        area->Paint(dc, true);
        benchmark::DoNotOptimize(picture.bits());
        state.PauseTiming();
        c = countsOf(*area);
        area.reset();
        state.ResumeTiming();
    }
    state.counters["evaluations"] = c.evaluations;
    state.counters["reloads"] = c.reloads;
    state.counters["indicators"] = c.indicators;
    state.counters["renders"] = 1;
}
BENCHMARK(BM_CalculateAndRenderOnce)->Unit(benchmark::kMillisecond);

void BM_TechFormLoad(benchmark::State& state)
{
    Environment& e = env();
    int count = 0;
    for (auto _ : state) {
        auto form = loadForm(e);
        QImage picture = form->grab().toImage();
        benchmark::DoNotOptimize(picture.bits());
        count = form->GetClientArea()->GetDataCount();
        state.PauseTiming();
        Counts c = countsOf(*form->GetClientArea());
        state.counters["evaluations"] = c.evaluations;
        state.counters["reloads"] = c.reloads;
        state.counters["indicators"] = c.indicators;
        state.counters["renders"] = form->FullRenderCount();
        form.reset(); // saves the layout and the tools: not part of the load
        state.ResumeTiming();
    }
    state.counters["bars"] = count;
}
BENCHMARK(BM_TechFormLoad)->Unit(benchmark::kMillisecond);
} // namespace
