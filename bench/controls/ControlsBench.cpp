// Repaint costs of the report list and the quote-tile board (offscreen platform).
#include "GlentaCtrl/GlentaListCtrl.h"
#include "GlentaCtrl/GlentaPictures.h"
#include "GlentaCtrl/SymbolViewCtrl.h"

#include <QApplication>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The application object lives in main, so that it is gone before the program's static
// objects (fonts, pictures, the platform's devices) are destroyed.
void app()
{
    Q_ASSERT(QApplication::instance() != nullptr);
}

QImage arrowPicture(QColor colour)
{
    QImage image(9, 12, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    p.fillRect(2, 2, 5, 8, colour);
    return image;
}

// 100 rows, 9 columns; each update writes a new bid into one row's price cell and flashes
// it (state 1 or 2 with its arrow, 3000 ms), then lets the list repaint that row.
void BM_ListPriceUpdate(benchmark::State& state)
{
    app();
    glenta::RegisterProgramPicture(glenta::IDB_FALL_ARROW, arrowPicture(QColor(200, 0, 0)));
    glenta::RegisterProgramPicture(glenta::IDB_RISE_ARROW, arrowPicture(QColor(0, 100, 255)));
    CGlentaListCtrl list;
    list.resize(960, 2100);
    const char* titles[] = {"Contract", "Bid Price", "Offer Price", "Diff Price", "High Price",
                            "Low Price", "Open Price", "Close Price", "Time"};
    for (int c = 0; c < 9; ++c)
        list.InsertColumn(c, QString::fromLatin1(titles[c]), glenta::LVCFMT_RIGHT, 100);
    for (int r = 0; r < 100; ++r) {
        list.InsertItem(r, QStringLiteral("C%1/USD").arg(r));
        for (int c = 1; c < 9; ++c)
            list.SetItemText(r, c, QStringLiteral("1.23456"));
        for (int c = 1; c <= 3; ++c)
            list.CreateButtonItem(r, c, 3);
    }
    list.show();
    QApplication::processEvents();
    int n = 0;
    for (auto _ : state) {
        const int row = n % 100;
        const bool rise = (n / 100) % 2 == 0;
        list.SetItemText(row, 1, QStringLiteral("1.%1").arg(20000 + n % 7919, 5, 10, QLatin1Char('0')));
        list.SetGlentaItem(row, 1, rise ? 2 : 1, rise ? glenta::IDB_RISE_ARROW : glenta::IDB_FALL_ARROW, 3000, true, false);
        QApplication::processEvents(); // paints the changed row only
        ++n;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ListPriceUpdate)->Iterations(10000)->Unit(benchmark::kMicrosecond);

// 50 tiles all on view; 1,000 quote fields a second arrive, 800 between two ticks;
// measured: the 800 ms tick with the repaint of every changed tile.
void BM_TileBoardTick(benchmark::State& state)
{
    app();
    CSymbolViewCtrl board;
    board.resize(1280, 1420);
    QStringList keys;
    for (int i = 0; i < 50; ++i) {
        keys << QStringLiteral("C%1/USD").arg(i, 2, 10, QLatin1Char('0'));
        board.InsertItem(keys.back());
    }
    board.show();
    QApplication::processEvents();
    const int fids[] = {glenta::FID_BID, glenta::FID_OFFER, glenta::FID_HIGH, glenta::FID_LOW, glenta::FID_TIME};
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < 800; ++i, ++n) {
            const int fid = fids[n % 5];
            const QString value = fid == glenta::FID_TIME ? QStringLiteral("10:15:%1").arg(n % 60)
                                                          : QStringLiteral("1.%1").arg(23000 + (n * 7) % 997);
            board.ReceiveWHData(keys[(n / 5) % 50], fid, value);
        }
        state.ResumeTiming();
        board.OnFlashTimer();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_TileBoardTick)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
