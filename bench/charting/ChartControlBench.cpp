// PutQuote through Invoke (goal: under 5 us per call, against a plain baseline of the
// same text conversions), and one quote from the price dispatch thread to the repainted
// chart of the terminal's chart pane (goal: under 10 ms, the control's 5 ms tick included).
#include "app/Profile.h"
#include "app/TerminalParts.h"
#include "charts/CChartingWnd.h"
#include "charts/RegisterCharts.h"
#include "hub/CTaskManager.h"

#include "core/Records.h"

#include <Zendra_tlb.h>

#include <platform/com/ClassRegistry.h>
#include <platform/com/ControlHost.h>

#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

using namespace platform::com;
namespace fs = std::filesystem;

namespace {

struct Environment {
    Environment()
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        dir = fs::temp_directory_path() / ("chart-bench-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        ::setenv("VUKA_COM_REGISTRY", (dir / "classes").c_str(), 1);
        registerServer(ZENDRA_PLUGIN);
        static int argc = 1;
        static char name[] = "ChartControlBench";
        static char* argv[] = {name, nullptr};
        app = new QApplication(argc, argv);
    }
    fs::path dir;
    QApplication* app;
};
Environment& env()
{
    static Environment e;
    return e;
}

// Baseline: the text work every call does anyway (four strings to UTF-16 and back).
void BM_PutQuoteBaselineTexts(benchmark::State& state)
{
    env();
    for (auto _ : state) {
        std::vector<Variant> args{Variant::bstr("EUR/USD"), Variant::bstr("1.08512"), Variant::bstr("1.08532"),
                                  Variant::bstr("2011-02-16 10:20:30")};
        std::string s;
        for (const auto& a : args) s += toUtf8(a.bstrValue());
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_PutQuoteBaselineTexts);

void BM_PutQuoteThroughInvoke(benchmark::State& state)
{
    env();
    ControlHost host;
    host.resize(600, 400);
    host.create(Zendra::CLSID_FXPanel, u"FXPane", 712, Zendra::DIID_IFXPanelEvents, {});
    host.call(Zendra::DISPID_InitFXCtrl, {});
    host.call(Zendra::DISPID_OpenSymbol, {Variant::bstr("EUR/USD"), Variant::i4(1)});
    std::int64_t n = 0;
    for (auto _ : state) {
        host.call(Zendra::DISPID_PutQuote, {Variant::bstr("EUR/USD"), Variant::bstr("1.08512"),
                                            Variant::bstr("1.08532"), Variant::bstr("2011-02-16 10:20:30")});
        if (++n % 4096 == 0) {
            state.PauseTiming(); // drain the queue so it does not grow without end
            host.call(Zendra::DISPID_ExitInstance, {});
            host.call(Zendra::DISPID_InitFXCtrl, {});
            host.call(Zendra::DISPID_OpenSymbol, {Variant::bstr("EUR/USD"), Variant::i4(1)});
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_PutQuoteThroughInvoke);

// Counts paint events of the chart view.
class PaintCounter : public QObject {
public:
    std::atomic<int> paints{0};
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

void BM_QuoteToRepaintedChart(benchmark::State& state)
{
    env();
    Profile profile(env().dir / "profile");
    CTaskManager hub(profile, TerminalParts{});
    CChartingWnd pane(hub, 1, nullptr);
    pane.resize(760, 460);
    pane.show();
    pane.OpenContract(L"EUR/USD");
    QWidget* view = pane.findChild<QWidget*>(QStringLiteral("ChartView"));
    PaintCounter counter;
    view->installEventFilter(&counter);
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
    int k = 0;
    for (auto _ : state) {
        const int before = counter.paints;
        ++k;
        // The dispatch thread delivers bid, offer and quote time.
        std::thread dispatch([&] {
            CFidData d;
            d.key = L"EUR/USD";
            d.fid = 5;
            d.value = L"1.08" + std::to_wstring(100 + k % 800);
            pane.ReceiveWHData(&d);
            d.fid = 6;
            d.value = L"1.09000";
            pane.ReceiveWHData(&d);
            d.fid = 47;
            d.value = L"2011-02-16 10:20:" + std::to_wstring(10 + k % 40);
            pane.ReceiveWHData(&d);
        });
        dispatch.join();
        QElapsedTimer t;
        t.start();
        while (counter.paints == before && t.elapsed() < 1000) QApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    view->removeEventFilter(&counter);
}
BENCHMARK(BM_QuoteToRepaintedChart)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);

} // namespace
