// Quotes through the panes: 50 contracts on the price board and the tiles, and a
// working-order pane with 200 orders (trailing stops among them), all on screen
// (offscreen platform). Measures the time per applied quote field, the repaint of the
// changed row included, against a plain baseline that only writes the text into a list
// cell and repaints; and the share of the user-interface thread that 1,000 quote fields
// per second keep busy.
#include "support/PaneHarness.h"

#include "panes/ContractListWnd.h"
#include "panes/WorkingOrderWnd.h"
#include "OrderFixtures.h"

#include <GlentaCtrl/GlentaListCtrl.h>
#include <GlentaCtrl/SymbolViewCtrl.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <atomic>
#include <ctime>
#include <thread>

using namespace pane_test;

namespace {

QApplication& app()
{
    static int argc = 1;
    static char name[] = "terminal_pane_bench";
    static char* argv[] = {name, nullptr};
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication application(argc, argv);
    return application;
}

std::wstring contractName(int i)
{
    return L"C" + std::to_wstring(100 + i) + L"/USD";
}

std::wstring priceText(int tick)
{
    const int points = 110000 + (tick % 200);
    return std::to_wstring(points / 100000) + L"." + std::to_wstring(100000 + points % 100000).substr(1);
}

// The three panes with 50 contracts and 200 orders, shown.
struct Scene
{
    Scene()
    {
        board = h.pane<CContractListWnd>(PaneKind::PriceBoard);
        tiles = h.pane<CContractViewWnd>(PaneKind::QuoteTiles);
        working = h.pane<CWorkingOrderWnd>(PaneKind::WorkingOrders);
        for (int i = 0; i < 50; ++i) {
            h.core.setQuote(contractName(i), 5, priceText(0));
            h.core.setQuote(contractName(i), 6, priceText(20));
            h.hub->InsertContract(contractName(i));
        }
        for (int n = 0; n < 200; ++n) {
            COrder o = MakeOrder(std::to_wstring(n + 1), n % 4 == 0 ? 3 : 1, n % 2);
            o.contract = contractName(n % 50);
            o.stop_loss_price = L"1.10000";
            o.order_trigger_side = L"B";
            working->InsertOrder(o);
        }
        for (QWidget* w : {static_cast<QWidget*>(board), static_cast<QWidget*>(tiles), static_cast<QWidget*>(working)}) {
            w->resize(1000, 700);
            w->show();
        }
        pump();
    }
    static void pump()
    {
        QApplication::processEvents();
    }
    // One quote field for every listener, as the core's dispatch thread delivers it.
    void deliver(int tick, int panes = 7)
    {
        const std::wstring c = contractName(tick % 50);
        const int fid = tick % 2 ? 6 : 5;
        const std::wstring value = priceText(tick + (fid == 6 ? 20 : 0));
        h.core.setQuote(c, fid, value);
        CFidData data{c, static_cast<std::int16_t>(fid), value};
        if (panes & 1)
            board->QuoteListener()->ReceiveWHData(&data);
        if (panes & 2)
            tiles->QuoteListener()->ReceiveWHData(&data);
        if (panes & 4)
            working->QuoteListener()->ReceiveWHData(&data);
    }

    int appReady = (app(), 0); // the application before the first widget
    PaneHarness h;
    CContractListWnd* board = nullptr;
    CContractViewWnd* tiles = nullptr;
    CWorkingOrderWnd* working = nullptr;
};

// One quote field applied by the three panes and painted.
void BM_PaneAppliedQuote(benchmark::State& state)
{
    Scene scene;
    int tick = 1;
    const int panes = static_cast<int>(state.range(0));
    for (auto _ : state) {
        scene.deliver(tick++, panes);
        // Applied now rather than at the next batch or flash tick, then painted: the
        // tiles too, which otherwise show their quotes only on their 800 ms timer.
        static_cast<QuoteInbox*>(scene.board->QuoteListener())->Flush();
        static_cast<QuoteInbox*>(scene.working->QuoteListener())->Flush();
        if (panes & 2)
            scene.tiles->board().OnFlashTimer();
        Scene::pump();
    }
    state.SetItemsProcessed(state.iterations());
}
// 7: the board, the tiles and the working pane; 1, 2, 4: each alone.
BENCHMARK(BM_PaneAppliedQuote)->Arg(1)->Arg(2)->Arg(4)->Arg(7)->Unit(benchmark::kMicrosecond);

// Baseline: the same text written straight into one list cell, then painted.
void BM_BaselineCellWrite(benchmark::State& state)
{
    app();
    CGlentaListCtrl list;
    for (int c = 0; c < 9; ++c)
        list.InsertColumn(c, QStringLiteral("c"), 0, 100);
    for (int r = 0; r < 50; ++r)
        list.InsertItem(r, QString::fromStdWString(contractName(r)));
    list.resize(1000, 700);
    list.show();
    Scene::pump();
    int tick = 1;
    for (auto _ : state) {
        list.SetItemText(tick % 50, 1 + tick % 2, QString::fromStdWString(priceText(tick)));
        ++tick;
        Scene::pump();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BaselineCellWrite)->Unit(benchmark::kMicrosecond);

// The same two paths interleaved in one run, so the ratio does not drift with the load of
// the machine: each iteration applies one quote field through the board, the tiles and
// the working pane, and writes one plain cell. The counter ratio is the quote path's time
// over the plain cell write's; it is to stay within 2.5.
void BM_QuotePathOverPlainCell(benchmark::State& state)
{
    Scene scene;
    CGlentaListCtrl list;
    for (int c = 0; c < 9; ++c)
        list.InsertColumn(c, QStringLiteral("c"), 0, 100);
    for (int r = 0; r < 50; ++r)
        list.InsertItem(r, QString::fromStdWString(contractName(r)));
    list.resize(1000, 700);
    list.show();
    Scene::pump();
    QElapsedTimer clock;
    qint64 quoteNs = 0, cellNs = 0;
    int tick = 1;
    for (auto _ : state) {
        clock.start();
        scene.deliver(tick);
        static_cast<QuoteInbox*>(scene.board->QuoteListener())->Flush();
        static_cast<QuoteInbox*>(scene.working->QuoteListener())->Flush();
        Scene::pump();
        quoteNs += clock.nsecsElapsed();
        clock.start();
        list.SetItemText(tick % 50, 1 + tick % 2, QString::fromStdWString(priceText(tick)));
        Scene::pump();
        cellNs += clock.nsecsElapsed();
        ++tick;
    }
    state.counters["quote_us"] = static_cast<double>(quoteNs) / 1e3 / static_cast<double>(state.iterations());
    state.counters["cell_us"] = static_cast<double>(cellNs) / 1e3 / static_cast<double>(state.iterations());
    state.counters["ratio"] = cellNs > 0 ? static_cast<double>(quoteNs) / static_cast<double>(cellNs) : 0.0;
}
BENCHMARK(BM_QuotePathOverPlainCell)->Unit(benchmark::kMicrosecond);

double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// 1,000 quote fields per second from a dispatch thread for two seconds; the counter
// ui_busy is the user-interface thread's CPU time over the wall time.
void BM_PaneUiThreadShare(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state) {
        std::atomic<bool> done{false};
        std::thread dispatch([&] {
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < 2000; ++i) {
                std::this_thread::sleep_until(start + std::chrono::microseconds(1000 * i));
                scene.deliver(i + 1);
            }
            done = true;
        });
        QElapsedTimer wall;
        wall.start();
        const double cpu0 = threadCpuSeconds();
        // A real event loop: it sleeps between events as the terminal's does.
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (done.load())
                loop.quit();
        });
        poll.start(10);
        loop.exec();
        Scene::pump();
        const double cpu = threadCpuSeconds() - cpu0;
        dispatch.join();
        state.counters["ui_busy"] = cpu / (static_cast<double>(wall.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_PaneUiThreadShare)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
