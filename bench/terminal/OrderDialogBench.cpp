// A quote through the order dialog's listener to its repainted price line: the listener
// copies and posts the field, the dialog's handler writes the labels (and, selling a
// market order, the rate box), the price line repaints. The baseline writes the same
// text into a plain label and repaints it.
#include "FakeTradeCore.h"
#include "OrderDialogSupport.h"

#include <QApplication>
#include <QLabel>

#include <benchmark/benchmark.h>

namespace {

QApplication& app()
{
    static int argc = 1;
    static char name[] = "order_dialog_bench";
    static char* argv[] = {name, nullptr};
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication application(argc, argv);
    return application;
}

const std::wstring kBids[2] = {L"1.08512", L"1.08513"};

void BM_QuoteToDialogPrices(benchmark::State& state)
{
    app();
    FakeTradeCore core;
    HubWithOrders env(core);
    CCreateOrder* dialog = env.open(L"EUR/USD", 0, 0);
    if (!dialog) {
        state.SkipWithError("no dialog");
        return;
    }
    auto* priceLine = ctl<QLabel>(dialog, 1061);
    int i = 0;
    for (auto _ : state) {
        core.pushQuote(L"EUR/USD", 5, kBids[i++ & 1]);
        QCoreApplication::sendPostedEvents(dialog, QuoteUpdateEvent::eventType());
        priceLine->repaint();
    }
    benchmark::DoNotOptimize(priceLine->text());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QuoteToDialogPrices)->Unit(benchmark::kMicrosecond);

void BM_PlainLabelUpdate(benchmark::State& state)
{
    app();
    QLabel label;
    label.setFont(QFont(QStringLiteral("Arial"), 20));
    label.resize(247, 35);
    label.show();
    int i = 0;
    for (auto _ : state) {
        label.setText(QString::fromStdWString(kBids[i++ & 1]) + QStringLiteral("/1.08532"));
        label.repaint();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainLabelUpdate)->Unit(benchmark::kMicrosecond);

} // namespace
