// The chart view at 1920x1080 over 7,200 one-minute bars (candles, volume, MACD): a
// crosshair move (the partial render of axes, title rows and the two crosshair strips,
// painted on the window; the plots are not redrawn) and a zoom or scroll step (a full
// render and a full repaint of the window). Against a plain baseline measured in the
// same run: one QImage blit of the whole window's size.
#include "ViewFixture.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include <benchmark/benchmark.h>

using namespace viewfixture;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

QApplication& app()
{
    static int argc = 1;
    static char name[] = "chart_view_bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

struct Bench {
    Bench() : folder("chart_view_bench")
    {
        app();
        chart = std::make_unique<Chart>(2, 1, kWidth, kHeight, chartfixture::MakeTicks(7200, 2), "BENCH");
    }
    Folder folder;
    std::unique_ptr<Chart> chart;
};

Bench& bench()
{
    static Bench b;
    return b;
}

void moveTo(QWidget* w, int x, int y)
{
    QMouseEvent e(QEvent::MouseMove, QPointF(x, y), w->mapToGlobal(QPointF(x, y)), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// One mouse event over the plot and the repaint it asks for.
void BM_CrosshairMove(benchmark::State& state)
{
    TestView& v = *bench().chart->view;
    QApplication::processEvents();
    const int full = v.FullRenders();
    int x = 400;
    for (auto _ : state) {
        x = x >= 1700 ? 400 : x + 7;
        moveTo(&v, x, 300 + (x % 200));
        QApplication::processEvents();
    }
    if (v.FullRenders() != full)
        state.SkipWithError("a crosshair move redrew the plots");
    state.counters["full_renders"] = v.FullRenders() - full;
}
BENCHMARK(BM_CrosshairMove)->Unit(benchmark::kMicrosecond);

// A zoom step (in, then out) with its full render and the window repainted.
void BM_ZoomStep(benchmark::State& state)
{
    TestView& v = *bench().chart->view;
    bool in = true;
    for (auto _ : state) {
        v.ExecuteCommand(in ? 12 : 13);
        in = !in;
        QApplication::processEvents();
    }
}
BENCHMARK(BM_ZoomStep)->Unit(benchmark::kMillisecond);

// A scroll step of one bar (older, then newer) with its full render and repaint.
void BM_ScrollStep(benchmark::State& state)
{
    TestView& v = *bench().chart->view;
    v.ScrollBars(-300);
    int shift = -1;
    for (auto _ : state) {
        v.ScrollBars(shift);
        shift = -shift;
        QApplication::processEvents();
    }
}
BENCHMARK(BM_ScrollStep)->Unit(benchmark::kMillisecond);

// Baseline: one blit of a picture of the window's size.
void BM_PlainBlit(benchmark::State& state)
{
    app();
    QImage source(kWidth, kHeight, QImage::Format_RGB32);
    source.fill(Qt::darkGray);
    QImage target(kWidth, kHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter p(&target);
        p.drawImage(0, 0, source);
        p.end();
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_PlainBlit)->Unit(benchmark::kMicrosecond);

} // namespace
