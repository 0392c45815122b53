#pragma once

#include "PContractMenuModel.h"
#include "PTechChart.h"

#include <TDrawView.h>

#include <QCursor>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QMenu;
class TFormChangeParam;
class TFormDaysInput;
class TFormMinInput;
class TOrderCfgForm;
class TSignalRefLines;

// The technical chart: the chart view with a fixed set of panes at start (candles,
// volume, MACD), the pane-count and indicator commands, the indicator, period, contract
// and history-download menus, the floating price read-out, the pane layout in
// "Chart.ini", the switches for grid, left price panel and automatic zoom, and the
// mouse and key handling of drawing tools and indicators, orders from the price panels
// and the RSI signal. The logic lives in PTechChart; this class is the window around it.
class TTechForm : public TDrawView {
public:
    explicit TTechForm(TMainFrame& frame, QWidget* parent = nullptr);
    ~TTechForm() override;

    const char* FormClassName() const override { return "TTechForm"; }

    // Gives a new form the windows that live beside it and are not built into it (the
    // palette, the market profile, the hot keys and the keyboard wizard): each form gets
    // its own, owned by the form and gone with it. Empty: those commands do nothing.
    using WindowsInstallerFn = std::function<void(TTechForm& form)>;
    static WindowsInstallerFn& WindowsInstaller();
    // The hooks of the windows beside this form (set by the installer).
    PTechDialogs& Dialogs() { return m_chart.dialogs; }
    PToolPalette& Palette() { return m_chart.palette; }
    // The cursor over a plot while the palette's eraser is chosen.
    void SetEraserCursor(const QCursor& cursor) { m_eraserCursor = cursor; }

    // ---- the three virtual operations ----
    void RenderView(bool full) override;
    void SetContractMenu(const std::string& symbol) override;
    void ExecuteCommand(int command) override;

    // ---- what the frame asks ----
    using TDrawView::SelectStock;
    void SelectStock(int index, const PTStockInfo& stock) override;
    void SetPriceStep(double step) override;
    void AddContractMenuItem(const std::string& symbol) override { AddContractMenuItem(symbol, true); }
    void AddContractMenuItem(const std::string& symbol, bool unique);
    bool HasContractMenuItem(const std::string& symbol) const override { return m_contracts.Has(symbol); }
    void RemoveContractMenuItem(const std::string& symbol) override { RemoveContractMenuItem(symbol, false); }
    void RemoveContractMenuItem(const std::string& symbol, bool allBut);
    std::vector<std::string> ContractMenuItems() const override { return m_contracts.Items(); }

    void LoadChartLayout() { m_chart.LoadChartLayout(); syncMenu(); }
    void SaveChartLayout(bool onlyActive) { m_chart.SaveChartLayout(onlyActive); }
    void BuildIndexMenu();

    // ---- form events ----
    void FormDestroy() override;
    void FormMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y) override;
    void FormMouseMove(Qt::KeyboardModifiers modifiers, int x, int y) override;
    void FormMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y) override;
    void FormKeyDown(int key, Qt::KeyboardModifiers modifiers) override;
    void FormKeyUp(int key, Qt::KeyboardModifiers modifiers) override;
    void FormDblClick() override;
    void FormMouseWheel(int steps, Qt::KeyboardModifiers modifiers) override;
    // A click on a price panel: an order request at the price under the cursor.
    void FormClick();

    // ---- menu handlers ----
    void MIViewNumberClick(int tag);
    void MILeftPanelClick();
    void BGGridClick();
    void ZoomClick(int command);
    void AutoAdjustClick();
    void AlertPriceClick();
    void OrderSettingsClick();
    void MISignal_RSI1Click();
    void MISelectFxContractClick(const std::string& caption);
    void PopupMenu1Popup();

    // The RSI callback: the signals the candles reported while painting, handed over
    // after the paint.
    void OnRsiSignal(const signalList& signal);
    // The palette's clear action.
    void OnClearDrawings() { m_chart.ClearDrawings(); }

    PTechChart& Chart() { return m_chart; }
    const PContractMenuModel& ContractMenu() const { return m_contracts; }
    // A label of the price read-out by name (made when not made yet), or null.
    QLabel* WatchLabel(const char* name);
    // Requests the signal object had queued and that wait for delivery after the paint.
    bool DeliveryPosted() const { return m_deliveryPosted; }

protected:
    void paintEvent(QPaintEvent* e) override;
    // Escape, when no hot key takes it, goes on to the window that hosts the chart.
    void keyPressEvent(QKeyEvent* e) override;

private:
    class Ops;
    friend class Ops;

    void FillMenu() override;
    void MenuShowing() override { PopupMenu1Popup(); }
    void buildWatchPage();
    void makeWatchLabels();
    bool eventFilter(QObject* watched, QEvent* e) override;
    void fillWatchPage();
    void syncMenu();
    void syncContractMenu();
    void installDialogs();
    void postSignalDelivery();
    QRect rubberBandRect() const;

    std::unique_ptr<Ops> m_ops;
    PTechChart m_chart;
    PContractMenuModel m_contracts;
    QMenu* MIFXContract = nullptr;
    bool m_deliveryPosted = false;
    bool m_indexMenuBuilt = false;
    bool m_watchLabelsMade = false;
    bool m_clickPending = false;
    QPointer<TFormChangeParam> m_paramDialog;
    QPointer<TSignalRefLines> m_refLinesDialog;
    QPointer<TFormDaysInput> m_daysDialog;
    QPointer<TFormMinInput> m_minutesDialog;
    QPointer<TOrderCfgForm> m_orderDialog;
    QCursor m_eraserCursor{Qt::CrossCursor};
};
