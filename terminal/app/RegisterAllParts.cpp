#include "app/TerminalParts.h"

#if __has_include("panes/RegisterPanes.h")
#include "panes/RegisterPanes.h"
#define VUKA_HAVE_PANES 1
#endif
#if __has_include("orders/RegisterOrders.h")
#include "orders/RegisterOrders.h"
#define VUKA_HAVE_ORDERS 1
#endif
#if __has_include("charts/RegisterCharts.h")
#include "charts/RegisterCharts.h"
#define VUKA_HAVE_CHARTS 1
#endif

#if defined(VUKA_HAVE_PANES) && defined(VUKA_HAVE_ORDERS)
#include "orders/CWarnMessage.h"
#include "panes/WorkingOrderWnd.h"
#endif
#if defined(VUKA_HAVE_ORDERS) && defined(VUKA_HAVE_CHARTS)
#include "charts/CMiniCharting.h"
#include "orders/CCreateOrder.h"
#endif

namespace {
// Hooks between parts that do not know each other: the working-order pane asks the order
// entry's cancel confirmation, and the order dialog's small chart comes from the charts.
void connectParts()
{
#if defined(VUKA_HAVE_PANES) && defined(VUKA_HAVE_ORDERS)
    CWorkingOrderWnd::setCancelConfirmation([](QWidget* parent, int) {
        CWarnMessage ask(parent);
        return ask.exec() == QDialog::Accepted;
    });
#endif
#if defined(VUKA_HAVE_ORDERS) && defined(VUKA_HAVE_CHARTS)
    CCreateOrder::setMiniChartFactory([](ITraderManager& hub, CCreateOrder& dialog) -> CDockableDialog* {
        // The dialog owns the chart and deletes it before it dies itself.
        CMiniCharting::Owner owner;
        owner.orderType = [&dialog] {
            COrder order;
            dialog.GetOrder(order);
            return order.order_type;
        };
        owner.setSide = [&dialog](int side) { dialog.SetSide(side); };
        auto* chart = new CMiniCharting(hub, std::move(owner));
        COrder order;
        dialog.GetOrder(order);
        chart->SetContract(order.contract);
        return chart;
    });
#endif
}
} // namespace

void RegisterAllParts(TerminalParts& parts)
{
    connectParts();
#ifdef VUKA_HAVE_PANES
    RegisterPanes(parts);
#endif
#ifdef VUKA_HAVE_ORDERS
    RegisterOrders(parts);
#endif
#ifdef VUKA_HAVE_CHARTS
    RegisterCharts(parts);
#endif
    (void)parts;
}
