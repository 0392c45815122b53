// A burst of quotes for the shown contract, queued at once (as the terminal's price
// dispatch thread delivers them while the user-interface thread is busy), to the chart
// that has taken every one of them and repainted: goal under 20 ms for 1,000 quotes.
// Baseline in the same run: a single quote through the same path.
#include "TTechForm.h"

#include <ChartFixture.h>
#include <frame/TMainFrame.h>
#include <service/TFXPanel.h>

#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

namespace {

// Counts paint events of the chart view.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

struct Environment {
    Environment()
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "QuoteBurstBench";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QApplication>(argc, argv);
        dir = fs::temp_directory_path() / ("quote-burst-bench-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        chartfixture::Settings(dir);
        TMainFrame::ViewFactory() = [](TMainFrame& frame) -> std::unique_ptr<PChartView> {
            auto form = std::make_unique<TTechForm>(frame);
            form->LoadChartLayout();
            return form;
        };
        panel = std::make_unique<TFXPanel>();
        panel->DataService().Start();
        panel->resize(1100, 640);
        panel->show();
        panel->DataService().OpenSymbol("EUR/USD", 1);
        // Five days of one-minute bars: the default panes have data to recalculate.
        chartfixture::LoadTicks(chartfixture::MakeTicks(7200, 2));
        panel->EnableTimers(true);
        view = panel->findChild<QWidget*>(QStringLiteral("ChartView"));
        view->installEventFilter(&counter);
        settle();
    }
    ~Environment()
    {
        view->removeEventFilter(&counter);
        panel.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    void settle()
    {
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
    }

    // Queues `count` quotes after the fixture's history, ten per second, then runs the
    // event loop until the queue is empty and the view has painted; the seconds from the
    // last quote's arrival to that paint.
    double burst(int count)
    {
        PDataService& service = panel->DataService();
        char time[32];
        char bid[16];
        for (int i = 0; i < count; ++i, ++quotes) {
            const long second = quotes / 10;
            std::snprintf(time, sizeof time, "2011-02-06 %02ld:%02ld:%02ld", second / 3600 % 24, second / 60 % 60,
                          second % 60);
            std::snprintf(bid, sizeof bid, "1.3%04ld", 1000 + quotes % 997);
            service.PutQuote("EUR/USD", bid, "1.4", time);
        }
        const int before = counter.paints;
        QElapsedTimer t;
        t.start();
        while ((service.QueuedQuotes() > 0 || counter.paints == before) && t.elapsed() < 20000)
            QApplication::processEvents(QEventLoop::AllEvents, 1);
        return static_cast<double>(t.nsecsElapsed()) * 1e-9;
    }

    std::unique_ptr<QApplication> app;
    fs::path dir;
    std::unique_ptr<TFXPanel> panel;
    QWidget* view = nullptr;
    PaintCounter counter;
    long quotes = 0;
};

Environment& env()
{
    static Environment e;
    return e;
}

void BM_QuoteBurstDrained(benchmark::State& state)
{
    Environment& e = env();
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state)
        state.SetIterationTime(e.burst(count));
    state.counters["quotes"] = count;
}
// A single quote is the baseline; the burst goal is 20 ms.
BENCHMARK(BM_QuoteBurstDrained)->Arg(1)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace
