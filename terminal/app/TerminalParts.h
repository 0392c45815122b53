#pragma once

#include "hub/PaneInterfaces.h"

#include <functional>
#include <map>
#include <memory>

class CPaneDialogEx;
class IOrderDialogs;
class IOrderPopup;
class ITraderManager;
class QMainWindow;
class QWidget;

// The windows that other parts of the terminal contribute, registered once at start.
// Each part offers <part>/Register<Part>.h with one function that fills its entries:
//   panes/RegisterPanes.h    void RegisterPanes(TerminalParts&);
//   orders/RegisterOrders.h  void RegisterOrders(TerminalParts&);
//   charts/RegisterCharts.h  void RegisterCharts(TerminalParts&);
// RegisterAllParts calls those that are there. A missing pane gets a placeholder pane,
// so the frame's layout stands before every part is built.
struct TerminalParts
{
    // Creates a pane of a kind with the frame as parent. `number` is the chart number for
    // PaneKind::Chart (0 for the others). Null when the creation failed.
    using PaneCreator = std::function<CPaneDialogEx*(ITraderManager& hub, QMainWindow* frame, int number)>;
    std::map<PaneKind, PaneCreator> panes;

    std::function<std::unique_ptr<IOrderDialogs>(ITraderManager& hub, QMainWindow* frame)> orderDialogs;
    // The order message popup, created at the first popup message with the frame as parent.
    std::function<IOrderPopup*(ITraderManager& hub, QWidget* frame)> orderPopup;
};

// Fills the parts of every folder that is present in this build.
void RegisterAllParts(TerminalParts& parts);
