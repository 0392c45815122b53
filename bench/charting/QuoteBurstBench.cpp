// A burst of quotes for the shown contract, queued at once (as the terminal's price
// dispatch thread delivers them while the user-interface thread is busy), to the quote
// step that has taken every one of them (goal under 20 ms for 1,000 quotes) and to the
// repainted chart. Baseline in the same run: a single quote through the same path.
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
    // event loop until the quote step has taken them all (`drained`) and until the view
    // has painted them too; the seconds from the last quote's arrival to either.
    struct Times {
        double drained = 0;
        double painted = 0;
    };
    void queue(int count)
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
    }
    Times burst(int count)
    {
        PDataService& service = panel->DataService();
        queue(count);
        const int before = counter.paints;
        Times times;
        QElapsedTimer t;
        t.start();
        // A step runs inside processEvents: once the queue is empty, the step that took
        // the quotes has returned.
        while (service.QueuedQuotes() > 0 && t.elapsed() < 20000)
            QApplication::processEvents(QEventLoop::AllEvents, 1);
        times.drained = static_cast<double>(t.nsecsElapsed()) * 1e-9;
        while (counter.paints == before && t.elapsed() < 20000)
            QApplication::processEvents(QEventLoop::AllEvents, 1);
        times.painted = static_cast<double>(t.nsecsElapsed()) * 1e-9;
        return times;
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

// The quote step alone on the queued burst (the work between the timer's tick and the
// queue being empty).
void BM_QuoteStep(benchmark::State& state)
{
    Environment& e = env();
    const int count = static_cast<int>(state.range(0));
    e.panel->EnableTimers(false);
    for (auto _ : state) {
        state.PauseTiming();
        e.queue(count);
        state.ResumeTiming();
        e.panel->DataService().ProcessQuote();
    }
    e.panel->EnableTimers(true);
    e.settle();
    state.counters["quotes"] = count;
}
BENCHMARK(BM_QuoteStep)->Arg(1)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_QuoteBurstDrained(benchmark::State& state)
{
    Environment& e = env();
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state)
        state.SetIterationTime(e.burst(count).drained);
    state.counters["quotes"] = count;
}
// A single quote is the baseline; the burst goal is 20 ms.
BENCHMARK(BM_QuoteBurstDrained)->Arg(1)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

// The same to the repainted chart (the view recalculates and paints on its next paint
// event).
void BM_QuoteBurstPainted(benchmark::State& state)
{
    Environment& e = env();
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state)
        state.SetIterationTime(e.burst(count).painted);
    state.counters["quotes"] = count;
}
BENCHMARK(BM_QuoteBurstPainted)->Arg(1)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace
