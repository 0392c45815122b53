#pragma once

#include "PCrossLine.h"
#include "PMenuItems.h"
#include "PZoomTable.h"
#include "TChildView.h"

#include <frame/PChartView.h>
#include <service/PChartStringResource.h>

#include <PClientArea.h>
#include <PIdxDataBase.h>
#include <PRSIsignal.h>
#include <PTDateTime.h>
#include <wkl/common/PAutoRefCountedPtr.h>

#include <QImage>
#include <QRegion>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QAction;
class QFrame;
class QMenu;
class QPrinter;
class TMainFrame;

namespace platform::gdi {
class DeviceContext;
}

// The window in which one chart is drawn: the panes and time axis of a client area, a
// price panel on the left, a value axis on the right, a crosshair that follows the
// mouse or the keyboard with its labels, the period label and the live bid and offer
// tags. The chart is painted once into a cached picture that the window shows; a
// crosshair move repaints only the axes, the title rows and the strips under the old
// and new crosshair, never the plots. It follows the data of its main instrument, and
// answers the mouse (crosshair, time-axis drag, pane-border drag) and the keyboard
// (hot keys, the keyboard wizard), zooms, scrolls, and saves or prints its picture.
//
// The technical chart form derives from it: it creates the client area with its panes
// and the RSI signal object, and overrides RenderView, SetContractMenu and
// ExecuteCommand and the Form* input handlers (calling these for what it does not
// handle itself).
class TDrawView : public TChildView, public PChartView, public PLanguageAware {
public:
    // Period codes (see PIdxData::SetPeriod) with a meaning of their own here.
    static constexpr int kTimeAxisHeight = 20;
    static constexpr int kTitleHeight = 20;
    static constexpr int kMinPaneHeight = 21;
    // Keyboard-wizard results from here on name a contract (result - kContractBase).
    static constexpr int kContractBase = 16385;

    explicit TDrawView(TMainFrame& frame, QWidget* parent = nullptr);
    ~TDrawView() override;

    const char* FormClassName() const override { return "TDrawView"; }

    // ---- the three virtual operations ----
    // Draws the chart; a full render shows the whole picture, a partial one only what
    // changes with the crosshair.
    virtual void RenderView(bool full);
    // Full renders since construction (each paints the whole chart).
    int FullRenderCount() const { return m_fullRenders; }
    // The contract now shown (its symbol); nothing here.
    virtual void SetContractMenu(const std::string& symbol);
    // Runs a chart command; ids it does not know are ignored.
    virtual void ExecuteCommand(int command);

    // ---- PChartView (what the frame asks of its view) ----
    QWidget* Widget() override { return this; }
    bool IsTechnical() const override { return m_technicalView; }
    void SelectStock(int index, const PTStockInfo& stock) override;
    void SetBidPrice(double bid) override;
    void SetOfferPrice(double offer) override;
    void SetPriceStep(double step) override;
    void DoCommand(int command) override
    {
        Guard("DoCommand", [&] { ExecuteCommand(command); });
    }
    int PeriodCode() const override { return m_periodType; }
    bool HasSignalRecord() const override { return m_rsiSignal != nullptr; }
    void ApplyLanguage(int languageType) override;
    void SetCursorType(int type) override;
    void SetShowPriceTags(bool bid, bool offer, bool third) override;
    bool AutoAdjust() const override { return m_autoAdjust; }
    void SetAutoAdjust(bool on) override { m_autoAdjust = on; }
    bool AllBarsVisible() const override;
    void AddContractMenuItem(const std::string& symbol) override;
    bool HasContractMenuItem(const std::string& symbol) const override;
    void RemoveContractMenuItem(const std::string& symbol) override;
    std::vector<std::string> ContractMenuItems() const override { return m_contractItems; }
    void ShowDataWindow(bool shown) override;
    void SetPriceDecimals(int decimals) override;
    void SetDisplaySwitches(bool leftPanel, bool grid) override;

    // ---- rendering and data ----
    // Makes contract `index` of the frame's list the main instrument (-1: none).
    void SelectStock(int index);
    void SetPeriod(int type, int count);
    void AttachDataListener();
    void RefreshData();
    void UpdateSelection();
    void UpdateStocks();
    int GetPeriodType() const { return m_periodType; }
    void SetTechnicalView(bool on) { m_technicalView = on; }

    // ---- input and commands ----
    void TrackMouse(int x, int y);
    void MoveCrosshair(TPoint point);
    void SetStepPitch(int step);
    void ScrollBars(int bars);
    void AddOverlay(int contract);
    void RemoveOverlay(int overlay);
    void RemoveAllOverlays();
    std::unique_ptr<PIndex> CreateIndex(int typeId);
    void AddIndexToPane(PIdxDrawArea* pane, int typeId);
    void RemoveIndexFromPane(PIdxDrawArea* pane, int position);
    bool HasIndexType(int typeId) const;
    void RequestMoreHistory();
    void RequestOverlayHistory();
    void SetLanguage(int code);
    void NarrowMargin();
    void WidenMargin();
    // Saves the view's picture: format "" or "bmp" a bitmap, "jpg" a JPEG, anything else
    // nothing. False when nothing was written (the reason is shown as a message).
    bool SavePicture(const std::string& fileName, const std::string& format);
    // Prints the view's picture on one page. False when nothing was printed.
    bool PrintChart();
    // The view's window picture (what SavePicture and PrintChart put out).
    QImage CapturePicture();

    // ---- form events ----
    virtual void FormCreate();
    virtual void FormShow();
    virtual void FormClose();
    virtual void FormDestroy();
    virtual void FormResize();
    virtual void FormMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y);
    virtual void FormMouseMove(Qt::KeyboardModifiers modifiers, int x, int y);
    virtual void FormMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y);
    // A key with its modifiers (Qt key code); hot keys map it to a command.
    virtual void FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
    virtual void FormKeyUp(int key, Qt::KeyboardModifiers modifiers);
    // A typed character: letters, digits and "." open the keyboard wizard.
    virtual void FormKeyPress(QChar typed);
    virtual void FormMouseEnter();
    virtual void FormMouseLeave();
    virtual void FormDblClick();
    virtual void FormMouseWheel(int steps, Qt::KeyboardModifiers modifiers);
    void WatchPageMouseDown();

    // Menu items by object name (PopupMenu1 and its submenus), or null; makes the items
    // when they are not made yet.
    QAction* MenuItem(const char* name) const;
    // The chart's menu, made when first asked for (its items when it first opens).
    QMenu* PopupMenu() const { return m_menuItems.Root(); }
    QFrame* DataWindow() const { return WatchPage; }

    // ---- hooks of the parts that live beside the view ----
    // The hot-key lookup: a key with its modifiers -> command id, 0 for none (the hot-key
    // table replaces the built-in default bindings through this).
    using HotKeyLookupFn = std::function<int(TDrawView& view, int key, Qt::KeyboardModifiers modifiers)>;
    static HotKeyLookupFn& HotKeyLookup();
    // The keyboard wizard opened with a typed character: true when closed with OK, with
    // its result (a command id, or kContractBase + contract index) and choice mode (bit
    // value 2: chosen with "=").
    using KeyboardWizardFn = std::function<bool(TDrawView& view, QChar typed, int& result, int& mode)>;
    static KeyboardWizardFn& KeyboardWizard();
    // Command 2 (colour themes) and 3 (hot keys): the modal dialogs.
    static std::function<void(TDrawView&)>& ColourDialog();
    static std::function<void(TDrawView&)>& HotKeyDialog();
    // This view's own hot-key table, keyboard wizard and hot-key dialog (the chart form
    // that owns them sets these); a member left empty falls back to the hook above.
    struct PViewHooks {
        HotKeyLookupFn hotKeyLookup;
        KeyboardWizardFn keyboardWizard;
        std::function<void(TDrawView&)> hotKeyDialog;
    };
    PViewHooks& Hooks() { return m_hooks; }
    // The hooks in force for this view.
    const HotKeyLookupFn& ActiveHotKeyLookup() const { return m_hooks.hotKeyLookup ? m_hooks.hotKeyLookup : HotKeyLookup(); }
    const KeyboardWizardFn& ActiveKeyboardWizard() const
    {
        return m_hooks.keyboardWizard ? m_hooks.keyboardWizard : KeyboardWizard();
    }
    // The process's printer (null: there is none).
    static std::function<QPrinter*()>& SharedPrinter();
    // A message to the user (a message box by default).
    static std::function<void(const std::string&)>& ShowMessage();

    // ---- read-outs (tests, the frame, the technical form) ----
    PClientArea* GetClientArea() const { return ClientArea.get(); }
    PRSIsignal* GetRSIsignal() const { return m_rsiSignal.get(); }
    int GetStepPitch() const { return StepPitch; }
    int GetPeriodCount() const { return m_periodCount; }
    int GetSelectedBar() const { return m_selectedBar; }
    TPoint GetSelectedPoint() const { return m_selectedPoint; }
    int GetCurrentContract() const { return m_currentContract; }
    const std::vector<int>& GetOverlays() const { return m_stockIdArray; }
    const std::string& GetValueText() const { return m_valueText; }
    const std::string& GetCursorPriceText() const { return m_cursorPriceText; }
    bool IsCursorOverAxis() const { return m_cursorOverAxis; }
    bool IsCursorOverLeftPanel() const { return m_cursorOverLeftPanel; }
    bool IsCursorOutsidePlot() const { return m_cursorOutsidePlot; }
    bool IsAtRightEdge() const { return m_atRightEdge; }
    bool IsDraggingTimeAxis() const { return m_draggingTimeAxis; }
    float GetDragStartX() const { return m_dragStartX; }
    int GetDraggedBorder() const { return m_draggedBorder; }
    const std::optional<PTDateTime>& GetSelectedTime() const { return m_selectedTime; }
    const std::optional<float>& GetSelectedValue() const { return m_selectedValue; }
    const std::optional<PTDateTime>& GetFirstBarTime() const { return m_firstBarTime; }
    // The picture shown, rendered first when a render is still pending.
    const QImage& Bitmap()
    {
        flushRender();
        return m_bitmap;
    }
    const PCrossLine& CrossLine() const { return m_crossLine; }
    TMainFrame& Frame() const { return m_frame; }

    // This chart's display settings (decimals, left panel, grid); the client area, its
    // panes and indicators read them.
    PChartDisplay& Display() { return m_display; }
    const PChartDisplay& Display() const { return m_display; }

    // Geometry: the left price panel's width, the right axis's width and the plot
    // rectangle (panes without the axes and the time axis) in window coordinates.
    int LeftPanelWidth() const;
    int RightAxisWidth() const;
    QRect PlotClip() const;

protected:
    // The data listener: any change of the watched series refreshes the view.
    class PDataUpdate : public PIdxDataBase {
    public:
        explicit PDataUpdate(TDrawView& view) : m_view(&view) {}
        ~PDataUpdate() override;
        void Invalidate() override;
        void Update() override;
        void Watch(PIdxDataBase* series);
        void Detach() { Watch(nullptr); m_view = nullptr; }
        PIdxDataBase* Watched() const { return m_series.GetOrNull(); }

    private:
        TDrawView* m_view;
        wkl::PAutoRefCountedPtr<PIdxDataBase> m_series;
    };

    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;

    // Drawing into the cached picture.
    void DrawCursorLabels(platform::gdi::DeviceContext& dc);
    void DrawCycleLabel(platform::gdi::DeviceContext& dc);
    void DrawPriceTags(platform::gdi::DeviceContext& dc);
    void DrawCursorPriceTag(platform::gdi::DeviceContext& dc);
    // The strips of the window that change with the crosshair (axes, time axis, title rows).
    QRegion CrosshairRegion() const;
    // Runs a handler body; an exception is reported and never leaves the event handler.
    template <class Fn>
    void Guard(const char* where, Fn&& fn)
    {
        try {
            fn();
        } catch (const std::exception& e) {
            ReportError(where, e.what());
        } catch (...) {
            ReportError(where, "unknown error");
        }
    }
    static void ReportError(const char* where, const char* what);
    bool eventFilter(QObject* watched, QEvent* e) override;

    // Helpers of the algorithms.
    PIdxDrawArea* FirstPane() const;
    // The visible range, when one is set.
    std::optional<PIndexRange> Range() const;
    // Width of the first indicator's rectangle (the plot's width).
    int PlotWidth() const;
    // One refresh after the data listener's notices, on the next turn of the event loop.
    void QueueRefresh();
    // One render for the bid and offer of a quote, on the next turn of the event loop,
    // left out when a full render after the prices changed already drew them.
    void QueuePriceRender();
    // The built-in bindings of the chart's view commands (PgUp, PgDn, F8, Ctrl+F8, F9,
    // the arrows, Shift+Up, Shift+Down, from the hot-key table's defaults); other keys go
    // to the frame's order hot keys.
    static int DefaultHotKey(TDrawView& view, int key, Qt::KeyboardModifiers modifiers);
    PIndex* FirstIndex() const;
    int MainDataCount() const; // the first indicator's for period 1, the client area's else
    void SetRangeAtNewest(float width, float gap);
    void FollowFirstBarTime();
    void ShiftRange(int shift);
    void ApplyTickRange();
    void StepLeft();
    void StepRight();
    void BuildMenu();
    void makeMenuItems();
    // Adds the derived form's items to the menu as it is made (before it is translated).
    virtual void FillMenu() {}
    // The menu is about to show, its items made.
    virtual void MenuShowing() {}
    // The item when the menu is made, else null (the item takes the state when made).
    QAction* MadeMenuItem(const char* name) const;
    void MIDataWindowClick();
    void WriteChartIni(const char* section, const char* key, int value) const;

    TMainFrame& m_frame;
    PChartDisplay m_display;
    PViewHooks m_hooks;

    // ---- state (the technical form reads and sets these) ----
    std::unique_ptr<QPrinter> m_ownPrinter; // unused unless the hook gives none and one is made
    std::string m_valueText;                // value label last drawn at the crosshair
    std::string m_cursorPriceText;          // price under the mouse over a price axis
    int m_cursorY = 0;
    int m_mouseX = 0;
    int m_mouseY = 0;
    bool m_keyboardMove = false;
    bool m_inMouseMove = false;
    bool m_cursorOutsidePlot = true;
    bool m_cursorOverAxis = false;
    bool m_cursorOverLeftPanel = false;
    bool m_autoAdjust = false;
    bool m_technicalView = false;
    bool m_shiftHeld = false;
    PCrossLine m_crossLine;
    TRect m_chartRect;
    bool m_leftButtonDown = false;
    QImage m_bitmap;
    mutable PMenuItems m_menuItems;
    // The picture in the crosshair region (the axes, the time axis, the title rows) as the
    // last full render painted it, before the marks that follow the cursor: what a partial
    // render puts back. Only these strips are kept, not a second whole picture: their
    // rows one after another in one buffer, reused by every full render.
    QRegion m_plainRegion;
    std::vector<QRgb> m_plainPixels;
    // The signal object outlives the client area (its indicators point to it).
    std::unique_ptr<PRSIsignal> m_rsiSignal;
    std::unique_ptr<PClientArea> ClientArea;
    int m_periodType = 0;
    int m_periodCount = 0;
    int StepPitch = zoom::kDefaultStep;
    int m_selectedBar = 0;
    TPoint m_selectedPoint;
    bool m_draggingTimeAxis = false;
    float m_dragStartX = 0.0f;
    int m_currentContract = -1;
    std::optional<PTDateTime> m_selectedTime;
    std::optional<float> m_selectedValue;
    std::optional<TPoint> m_drawnPoint;
    bool m_atRightEdge = false;
    std::vector<int> m_stockIdArray;
    int m_draggedBorder = -1;
    wkl::PAutoRefCountedPtr<PDataUpdate> m_dataListener;
    std::optional<PTDateTime> m_firstBarTime;

    // Window pieces.
    QFrame* PanelInfoWindow = nullptr;
    QFrame* WatchPage = nullptr;
    QAction* MIDataWindow = nullptr;
    QMenu* MILanguage = nullptr;
    int m_checkedLanguage = -1; // the language item checked (ApplyLanguage), -1 none

    // Whether the window shows the crosshair and the cursor price line now.
    bool m_crossShown = false;
    int m_priceLineY = -1;
    bool m_created = false;
    bool m_shownOnce = false;
    // A full render asked for before the view was first shown, done when it is first
    // painted or shown (nothing of it can be seen before).
    bool m_renderPending = false;
    bool m_forceRender = false;
    void flushRender();
    bool m_refreshQueued = false;
    bool m_priceRenderQueued = false;
    int m_fullRenders = 0;
    // The full render count when the bid or offer last changed.
    int m_fullRendersAtPrice = 0;
    std::vector<std::string> m_contractItems;
};
