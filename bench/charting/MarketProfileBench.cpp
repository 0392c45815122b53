// The market profile of a 7,200-bar series, computed and drawn, against one plain pass
// over the same bars.
#include "PMarketProfile.h"
#include "PMarketProfileImage.h"
#include "TFormTPO.h"

#include <PIndexDataManager.h>
#include <PModulePath.h>
#include <PTimeFunc.h>
#include <wkl/common/PSingletonHolder.h>

#include <QApplication>
#include <QLineEdit>

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kBars = 7200;

struct Environment {
    Environment()
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "MarketProfileBench";
        static char* argv[] = {name, nullptr};
        app = new QApplication(argc, argv);
        dir = fs::temp_directory_path() / ("profile-bench-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        auto* module = wkl::PSingletonHolder<PModulePath>::Instance();
        module->SetFolder(dir.string());

        PTStockInfo s;
        s.Code = s.Symbol = s.Name = s.Market = "XAUUSD";
        s.Source = "Tarvell";
        data = new PIdxData({s});
        data->SetPeriod(9, 1);
        // Daily bars of a wavy walk around 1,350 (the cache takes history as daily bars).
        std::vector<PTTeckData> bars;
        PTDateTime t = PTDateTime::Make(1991, 2, 14);
        double price = 1350.0;
        for (int i = 0; i < kBars; ++i) {
            PTTeckData b;
            b.time = t;
            b.open = price;
            price += 0.35 * std::sin(i * 0.7) + 0.2 * std::cos(i * 0.13);
            b.close = price;
            b.high = std::max(b.open, b.close) + 0.15;
            b.low = std::min(b.open, b.close) - 0.15;
            b.volume = 10;
            bars.push_back(b);
            PTimeFunc::AddUnit(t, PTimeFunc::Day);
        }
        PIndexDataManager::Instance()->AddTeckData("XAUUSD", "Tarvell", "XAUUSD", bars);
    }
    ~Environment() { fs::remove_all(dir); }
    QApplication* app;
    fs::path dir;
    wkl::PAutoRefCountedPtr_NonCopyConstructible<PIdxData> data;
};

Environment& env()
{
    static Environment e;
    return e;
}

PProfileBarSource source(PIdxData* data)
{
    return [data](int i) {
        const PTTeckData b = data->GetBar(i);
        return PProfileBar{b.close, b.high, b.low};
    };
}

// Baseline: one pass over every bar of the series.
void BM_PassOverBars(benchmark::State& state)
{
    PIdxData* data = env().data.Get();
    for (auto _ : state) {
        double sum = 0;
        const int n = data->GetBarCount();
        for (int i = 0; i < n; ++i) sum += data->GetBar(i).close;
        benchmark::DoNotOptimize(sum);
    }
    state.counters["bars"] = data->GetBarCount();
}
BENCHMARK(BM_PassOverBars)->Unit(benchmark::kMicrosecond);

// Computation and picture: arguments mode (1 close, 0 high-low), letters, bars per
// letter, tick text index (0 automatic over 30 rows, 1 a 0.01 tick).
void BM_ProfileAndPicture(benchmark::State& state)
{
    PIdxData* data = env().data.Get();
    PMarketProfileInput in;
    in.closeMode = state.range(0) == 1;
    in.letters = std::to_string(state.range(1));
    in.kLines = std::to_string(state.range(2));
    in.tickSize = state.range(3) == 0 ? "0" : "0.01";
    in.rows = 30;
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    const PMarketProfileImage painter(font);
    int levels = 0;
    for (auto _ : state) {
        const PMarketProfile p = ComputeMarketProfile(data->GetBarCount(), source(data), in);
        QImage image = painter.Draw(p, 2);
        levels = p.LevelCount();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["levels"] = levels;
}
BENCHMARK(BM_ProfileAndPicture)
    ->Args({1, 12, 5, 0})  // the window's start settings
    ->Args({1, 26, 60, 0}) // the most bars a profile reads
    ->Args({0, 26, 1, 0})  // high-low mode
    ->Args({1, 26, 60, 1}) // a fine tick over the widest window
    ->Unit(benchmark::kMicrosecond);

// The whole Repaint of the shown window: read fields, compute, draw, show the picture.
void BM_WindowRepaint(benchmark::State& state)
{
    Environment& e = env();
    TFormTPO form;
    form.SetData(e.data.Get());
    form.SetDecimals(2);
    form.show();
    form.Edit1->setText("26");
    form.Edit3->setText("60");
    for (auto _ : state) {
        form.Edit2->setText("0");
        form.Button1Click();
    }
    state.counters["levels"] = form.Profile().LevelCount();
    form.hide();
}
BENCHMARK(BM_WindowRepaint)->Unit(benchmark::kMicrosecond);

} // namespace
