/*
 * Supplies the fixed name and caption id of each pane kind, and builds a pane whose only content
 * is a coloured, empty label. The static members forward to the free functions, so both routes
 * give the same answer.
 */
#include "frame/PlaceholderPane.h"

#include "app/TradeSettings.h"
#include "hub/ITraderManager.h"

#include <QLabel>
#include <QMainWindow>

QString CPlaceholderPane::objectNameOf(PaneKind kind, int number)
{
    return PaneObjectName(kind, number);
}

int CPlaceholderPane::captionIdOf(PaneKind kind)
{
    return PaneCaptionId(kind);
}

QString PaneObjectName(PaneKind kind, int number)
{
    switch (kind) {
    case PaneKind::QuoteTiles: return QStringLiteral("ContractMdiView");
    case PaneKind::PriceBoard: return QStringLiteral("ContractInfoList");
    case PaneKind::WorkingOrders: return QStringLiteral("WorkingOrder");
    case PaneKind::PendingOrders: return QStringLiteral("PendingOrder");
    case PaneKind::TradeHistory: return QStringLiteral("TradeHistory");
    case PaneKind::OpenPositions: return QStringLiteral("OpenPosition");
    case PaneKind::Summary: return QStringLiteral("Summary");
    // Only charts use the number, so several can coexist: number 2 gives "Charting2". Qt matches
    // saved dock layouts by object name, so changing any of these texts detaches panes from stored
    // layouts.
    case PaneKind::Chart: return QStringLiteral("Charting%1").arg(number);
    }
    return QStringLiteral("Pane");
}

int PaneCaptionId(PaneKind kind)
{
    switch (kind) {
    case PaneKind::QuoteTiles: return 205;
    case PaneKind::PriceBoard: return 204;
    case PaneKind::WorkingOrders: return 201;
    case PaneKind::PendingOrders: return 218;
    case PaneKind::TradeHistory: return 202;
    case PaneKind::OpenPositions: return 199;
    case PaneKind::Summary: return 200;
    case PaneKind::Chart: return 169;
    }
    // Reached only for a value outside the enumeration.
    return 0;
}

CPlaceholderPane::CPlaceholderPane(ITraderManager& hub, const QString& name, int captionId, QWidget* parent)
    : CPaneDialogEx(hub, name, captionId, parent)
{
    auto* body = new QLabel(this);
    // A label does not paint its own background by default; without this the palette colour below
    // would not show.
    body->setAutoFillBackground(true);
    QPalette palette = body->palette();
    palette.setColor(QPalette::Window, hub.GetSettings().backQColor());
    body->setPalette(palette);
    body->setMinimumSize(120, 80);
    setWidget(body);
}

// The frame becomes the parent and so owns the pane. Docking and showing it are left to the
// caller.
CPlaceholderPane* CPlaceholderPane::create(ITraderManager& hub, PaneKind kind, QMainWindow* frame, int number)
{
    return new CPlaceholderPane(hub, objectNameOf(kind, number), captionIdOf(kind), frame);
}
