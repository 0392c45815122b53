#include "charts/RegisterCharts.h"

#include "app/TerminalParts.h"
#include "charts/CChartingWnd.h"

#include <QMainWindow>

void RegisterCharts(TerminalParts& parts)
{
    parts.panes[PaneKind::Chart] = [](ITraderManager& hub, QMainWindow* frame, int number) -> CPaneDialogEx* {
        return new CChartingWnd(hub, number, frame);
    };
}
