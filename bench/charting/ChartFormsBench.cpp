// One quote to a technical chart control (put, taken into the chart, the event loop run
// until the chart is repainted) while other chart controls of the process show other
// contracts: goal, the default technical chart with two more forms open costs no more
// per quote than with one form. Baseline in the same run: the same quotes with the one
// form alone (argument 1 against 3).
#include "TTechForm.h"

#include <ChartFixture.h>
#include <frame/TMainFrame.h>
#include <service/PDataService.h>
#include <service/TFXPanel.h>

#include <platform/base/Numbers.h>

#include <QApplication>
#include <QEvent>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kBars = 1440;

struct Environment {
    Environment()
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "ChartFormsBench";
        static char* argv[] = {name, nullptr};
        // Never deleted: Qt's own statics are gone by the time a static would end it.
        app = new QApplication(argc, argv);
        dir = fs::temp_directory_path() / ("chart-forms-bench-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        chartfixture::Settings(dir);
        TMainFrame::ViewFactory() = [](TMainFrame& frame) -> std::unique_ptr<PChartView> {
            auto form = std::make_unique<TTechForm>(frame);
            form->LoadChartLayout();
            return form;
        };
    }
    ~Environment()
    {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    QApplication* app = nullptr;
    fs::path dir;
};

Environment& env()
{
    static Environment e;
    return e;
}

// A chart control shown at the terminal's chart-pane size with a day of one-minute bars.
std::unique_ptr<TFXPanel> openControl(const std::string& symbol, int seed)
{
    auto panel = std::make_unique<TFXPanel>();
    panel->DataService().Start();
    panel->resize(1100, 640);
    panel->show();
    QApplication::processEvents();
    panel->DataService().OpenSymbol(symbol, 1);
    chartfixture::LoadTicks(chartfixture::MakeTicks(kBars, seed), panel->DataService().Frame()->CurrentCode());
    QApplication::processEvents();
    return panel;
}

// Counts the paints of the widgets it watches.
class PaintCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
    long paints = 0;
};

// Two digits, with a leading zero below ten.
std::string two(int n)
{
    std::string s = std::to_string(n);
    if (n < 10)
        s.insert(s.begin(), '0');
    return s;
}

void BM_QuoteToTheTechnicalChart(benchmark::State& state)
{
    env();
    const char* const symbols[] = {"EUR/USD", "XAU/USD", "GBP/USD"};
    std::vector<std::unique_ptr<TFXPanel>> panels;
    for (int i = 0; i < state.range(0); ++i)
        panels.push_back(openControl(symbols[i], 2 + i));
    TFXPanel& first = *panels.front();
    PDataService& service = first.DataService();
    const std::string host = service.Frame()->HostSymbol();
    // The other charts show other contracts: a quote of this one should not repaint them.
    PaintCounter others;
    for (size_t i = 1; i < panels.size(); ++i)
        panels[i]->DataService().Frame()->View()->Widget()->installEventFilter(&others);
    int n = 0;
    for (auto _ : state) {
        // Quotes of the next day, a second apart, so that every quote lands on the newest bar.
        const int minute = n / 60, second = n % 60;
        const std::string time = "2011-02-02 " + two(minute / 60 % 24) + ":" + two(minute % 60) + ":" + two(second);
        const std::string bid = platform::formatFixed(1.35 + 0.0001 * (n % 50), 5);
        service.PutQuote(host, bid, bid, time);
        service.ProcessQuote();
        QApplication::processEvents();
        ++n;
    }
    state.counters["forms"] = static_cast<double>(panels.size());
    state.counters["bid"] = service.Frame()->LastBid();
    state.counters["other_paints_per_quote"] = n > 0 ? static_cast<double>(others.paints) / n : 0.0;
    panels.clear();
    QApplication::processEvents();
}
BENCHMARK(BM_QuoteToTheTechnicalChart)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);

} // namespace
