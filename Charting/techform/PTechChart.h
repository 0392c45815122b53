#pragma once

#include "PChartRefs.h"
#include "PSignalMemory.h"

#include <PTDateTime.h>
#include <PTPoint.h>
#include <PTStockInfo.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class PAidShape;
class PClientArea;
class PIdxData;
class PIdxDrawArea;
class PIndex;
class PRSIsignal;

// What the technical chart's logic needs of the view that shows it: the panes, the RSI
// signal object, the period, the selection, the overlay instruments, the redraw, and
// the frame's RSI flag and current contract.
class PTechViewOps {
public:
    virtual ~PTechViewOps() = default;
    virtual PClientArea* ClientArea() const = 0;
    virtual PRSIsignal* Signal() const = 0;
    virtual int PeriodType() const = 0;
    virtual int PeriodCount() const = 0;
    virtual void ChangePeriod(int type, int count) = 0;
    virtual int SelectedBar() const = 0;
    virtual void UpdateSelection() = 0;
    virtual void Redraw() = 0;
    virtual int OverlayCount() const = 0;
    virtual void RemoveAllOverlays() = 0;
    virtual void RemoveOverlay(int k) = 0;
    virtual bool AutoAdjust() const = 0;
    virtual void SetAutoAdjust(bool on) = 0;
    virtual bool FrameRsiFlag() const = 0;
    virtual void SetFrameRsiFlag(bool on) = 0;
    // The frame's current contract (nothing when none is shown).
    virtual std::optional<PTStockInfo> CurrentContract() const = 0;
    // The chart rectangle's top-left corner in the view's coordinates.
    virtual TPoint ChartOrigin() const = 0;
};

// The dialogs and the palette the chart's commands open. Each is optional: a hook that
// is not set makes its command do nothing.
struct PTechDialogs {
    // The day / minute count dialogs: the edit's text on OK, nothing on Cancel.
    std::function<std::optional<std::string>()> askDays;
    std::function<std::optional<std::string>()> askMinutes;
    // The indicator parameter dialog, shown modally; onChanged runs for each change.
    std::function<void(PIndex& index, std::function<void()> onChanged)> editParameters;
    // The market-profile window for the price chart's data.
    std::function<void(PIdxData* data)> marketProfile;
    // The RSI reference-line dialog, given the two stored values: the texts of its
    // edits in component order on OK, nothing otherwise.
    std::function<std::optional<std::vector<std::string>>(float upper, float lower)> referenceLines;
    // The drawing-tool palette: toggled by command 16 (true when it is now shown).
    std::function<bool()> togglePalette;
    // A message for the user (already translated by the caller's hook).
    std::function<void(const std::string& text)> message;
    // "Are you sure?" with Yes and No: true for Yes.
    std::function<bool(const std::string& text)> confirm;
};

// What the drawing-tool palette offers the mouse handling.
struct PToolPalette {
    enum Choice { kNone = 0, kEraser = 1, kTool = 2 };
    std::function<int()> choice;
    std::function<std::unique_ptr<PAidShape>()> createTool;
    std::function<void()> releaseAll;
    // Whether the palette is shown now (the menu item that opens it is checked then).
    std::function<bool()> shown;
};

// The technical chart's own logic, apart from the widget: the default panes, the
// pane-count, period and indicator commands, the layout in "Chart.ini", the selection of
// indicators, panes and drawing tools, tool placing and dragging, the Delete key, the
// RSI signal switch and thresholds, and the RSI signal's order requests.
//
// The selection is held by reference objects that resolve only while their object is
// still in place; the tool being placed and the grabbed tool are dropped whenever the
// contract, the period or an indicator changes, or the tool is removed.
class PTechChart {
public:
    static constexpr int kRightAxisWidth = 60;
    // Hit-code kinds of an indicator's own hit code (top byte).
    static constexpr int kHitLine = 1;
    static constexpr int kHitTool = 2;

    explicit PTechChart(PTechViewOps& ops);

    PTechDialogs dialogs;
    PToolPalette palette;
    // Where the layout is kept (default: "Chart.ini" in the control's folder).
    std::filesystem::path layoutFile;

    // Creation: the price pane with the K-line, the VOL and MACD panes; MACD active.
    // The client area must exist and have no panes.
    void BuildDefaultPanes();

    // Commands this chart handles; false for every id that belongs to the base view.
    bool ExecuteCommand(int id);

    void LoadChartLayout();
    void SaveChartLayout(bool onlyActive);

    // The pane-count menu item with this tag (1..9): pane count, RSI check, full save.
    void ViewNumberClick(int tag);
    // The relative / absolute coordinates of the price pane.
    void SetRelativeCoord(bool relative);
    bool RelativeCoord() const;

    // Keys: Delete removes the selected indicator or tool.
    void KeyDelete();

    // RSI signal.
    void SignalMenuClick();
    void ToggleRsiSignal();
    bool LoadSignalThresholds();
    // The order request that a reported signal raises for the current contract.
    std::optional<PSignalOrder> OnRsiSignal(const signalList& signal);
    PSignalMemory& SignalMemory() { return m_signalMemory; }

    // Palette's clear action: every tool of every indicator, after a Yes.
    void ClearDrawings();

    // Mouse. MouseDown answers true when the base view's press handling should follow.
    bool MouseDown(bool leftButton, const TPoint& point);
    void MouseMove(const TPoint& point);
    // Double click: the parameter dialog of the selected indicator.
    void DoubleClick();

    // Selecting an indicator's output lines (what a click on a line does) and a
    // drawing tool (a click on a tool, without grabbing it).
    void SelectIndicator(int pane, int position);
    void SelectTool(int pane, int position, int tool);

    // The contract or the period changed under the chart: drop what depends on them.
    void ContractChanged();

    // Selection (resolved; null when gone).
    PIndex* SelectedIndex() const;
    PIndex* TargetIndex() const;
    PIdxDrawArea* ActivePane() const;
    int ActivePaneNumber() const { return m_activePane.Pane(); }
    int SelectedTool() const { return m_selectedTool; }
    PAidShape* ToolBeingPlaced() const;
    PAidShape* GrabbedTool() const;
    int GrabCode() const { return m_grabCode; }
    const TPoint& RubberBandEnd() const { return m_rubberEnd; }
    const TPoint& LastMousePoint() const { return m_lastMouse; }

    // Menu state.
    int CheckedViewNumber() const { return m_viewNumber; }
    bool RsiChecked() const { return m_rsiChecked; }
    bool IsPlacing() const { return !m_placing.Empty(); }

    // Helpers on the panes.
    int PaneCount() const;
    bool HasIndexType(int type) const;
    static std::unique_ptr<PIndex> MakeIndex(int type, PRSIsignal* signal);
    // A defined indicator type (the commands ignore the others).
    static bool IsKnownType(int type);

private:
    void setPaneCount(int n);
    void indicatorCommand(int type);
    void barChartCommand();
    void parametersCommand();
    void referenceLinesCommand();
    void periodCommand(int code, int count);
    void deleteSelectedTool();
    void signalOff();
    void setActivePane(int pane);
    void clearActivePane();
    void dropTools();
    bool dataPoint(PIndex& index, const TPoint& mouse, TPoint& screen, PTPoint::PTIndexPoint& data,
                   PTDateTime& date) const;
    bool anchorsInData(PAidShape& tool, PIndex& index) const;
    void refreshAnchorData(PAidShape& tool, PIndex& index) const;
    std::optional<std::pair<float, float>> storedThresholds() const;
    PClientArea* area() const;

    PTechViewOps& m_ops;
    PToolRef m_placing;
    TPoint m_rubberEnd{0, 0};
    PToolRef m_grabbed;
    int m_grabCode = 0;
    PIndexRef m_selectedIndex;
    PPaneRef m_activePane;
    PIndexRef m_targetIndex;
    int m_selectedTool = -1;
    TPoint m_lastGood{0, 0};
    TPoint m_lastMouse{0, 0};
    TPoint m_previousMouse{0, 0};
    int m_viewNumber = 3;
    bool m_rsiChecked = false;
    PSignalMemory m_signalMemory;
};
