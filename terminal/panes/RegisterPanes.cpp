/*
 * Fills the parts table with factories, so that a pane is built only when its entry is called. The
 * pane entries share one signature: they take the hub and the main window, ignore the integer, and
 * return the new pane as its base class. The popup's factory needs only the frame.
 */
#include "panes/RegisterPanes.h"

#include "ContractListWnd.h"
#include "OpenPositionWnd.h"
#include "OrderMessageWnd.h"
#include "PendingOrderWnd.h"
#include "SummaryWnd.h"
#include "TradeHistoryWnd.h"
#include "WorkingOrderWnd.h"

#include "app/TerminalParts.h"

void RegisterPanes(TerminalParts& parts)
{
    // The lambdas capture nothing, so they hold no reference to parts and can be called after this
    // function has returned.
    parts.panes[PaneKind::QuoteTiles] = [](ITraderManager& hub, QMainWindow* frame, int) -> CPaneDialogEx* {
        return CContractViewWnd::create(hub, frame);
    };
    parts.panes[PaneKind::PriceBoard] = [](ITraderManager& hub, QMainWindow* frame, int) -> CPaneDialogEx* {
        return CContractListWnd::create(hub, frame);
    };
    parts.panes[PaneKind::WorkingOrders] = [](ITraderManager& hub, QMainWindow* frame, int) -> CPaneDialogEx* {
        return CWorkingOrderWnd::create(hub, frame);
    };
    parts.panes[PaneKind::PendingOrders] = [](ITraderManager& hub, QMainWindow* frame, int) -> CPaneDialogEx* {
        return CPendingOrderWnd::create(hub, frame);
    };
    parts.panes[PaneKind::TradeHistory] = [](ITraderManager& hub, QMainWindow* frame, int) -> CPaneDialogEx* {
        return CTradeHistoryWnd::create(hub, frame);
    };
    parts.panes[PaneKind::OpenPositions] = [](ITraderManager& hub, QMainWindow* frame, int) -> CPaneDialogEx* {
        return COpenPositionWnd::create(hub, frame);
    };
    parts.panes[PaneKind::Summary] = [](ITraderManager& hub, QMainWindow* frame, int) -> CPaneDialogEx* {
        return CSummaryWnd::create(hub, frame);
    };
    // Unlike the panes, the popup is constructed directly and does not receive the hub.
    parts.orderPopup = [](ITraderManager&, QWidget* frame) -> IOrderPopup* { return new COrderMessage(frame); };
}
