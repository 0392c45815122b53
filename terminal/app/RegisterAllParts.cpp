/*
 * Calls the register function of each part whose header the compiler finds on its include path, so
 * which parts fill their entries is fixed when this source is compiled.
 */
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

void RegisterAllParts(TerminalParts& parts)
{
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
