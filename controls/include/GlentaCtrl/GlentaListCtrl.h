#pragma once

#include "GlentaCtrl/CellEditors.h"
#include "GlentaCtrl/CellStateTable.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QFont>
#include <QHeaderView>
#include <QPointer>
#include <QStaticText>
#include <QStringList>

#include <unordered_map>

#include <map>
#include <optional>
#include <vector>

class QPainter;

// Column formats and extended styles of the report list (the values the terminal uses).
namespace glenta {
inline constexpr int LVCFMT_LEFT = 0x0000;
inline constexpr int LVCFMT_RIGHT = 0x0001;
inline constexpr int LVCFMT_CENTER = 0x0002;

inline constexpr quint32 LVS_EX_CHECKBOXES = 0x00000004;
inline constexpr quint32 LVS_EX_TRACKSELECT = 0x00000008;
inline constexpr quint32 LVS_EX_FULLROWSELECT = 0x00000020;
inline constexpr quint32 LVS_EX_DOUBLEBUFFER = 0x00010000;

inline quint32 MakeItemKey(quint32 row, quint32 column) { return row * 10000u + column; }
} // namespace glenta

using glenta::CellState;

// One combo-box cell: its choices and the picture drawn at its right (0 = none).
struct CComboBoxInfo {
    QStringList choices;
    quint32 bitmap = 0;
};

// Owner-drawn report list with per-cell drawing states, flashing timers, button, check
// and combo-box cells, in-place editing and a numeric-aware sort.
// All operations run on the thread that owns the widget.
class CGlentaListCtrl : public QAbstractScrollArea {
    Q_OBJECT
public:
    // Created: a list made by its own creation (Arial 18 bold, row height 20, style 0).
    // Attached: a list placed on a dialog keeps the constructor's colours, font and row height.
    enum class Creation { Created, Attached };

    explicit CGlentaListCtrl(QWidget* parent = nullptr, Creation creation = Creation::Created);
    ~CGlentaListCtrl() override;

    // Columns.
    int InsertColumn(int column, const QString& title, int format = glenta::LVCFMT_LEFT, int width = 100);
    bool DeleteColumn(int column);
    int GetColumnCount() const { return static_cast<int>(m_columns.size()); }
    int GetColumnWidth(int column) const;
    void SetColumnWidth(int column, int width);
    QString GetColumnTitle(int column) const;
    void SetColumnTitle(int column, const QString& title);
    QHeaderView* GetHeaderCtrl() const { return m_header; }
    // Sizes the column to its contents, then to its header (header double click).
    void AutoSizeColumn(int column);

    // Rows.
    int InsertItem(int row, const QString& text);
    bool DeleteItem(int row);
    bool DeleteAllItems();
    int GetItemCount() const { return static_cast<int>(m_rows.size()); }
    bool SetItemText(int row, int column, const QString& text);
    QString GetItemText(int row, int column) const;
    bool SetItemData(int row, qint64 data);
    qint64 GetItemData(int row) const;
    int FindItemByData(qint64 data) const;
    // Case-insensitive prefix search of the first column, from row 0; -1 when none.
    int FindItemPrefix(const QString& text) const;
    bool GetCheck(int row) const;
    bool SetCheck(int row, bool checked);
    bool IsSelected(int row) const;
    void SetSelected(int row, bool selected);
    int GetSelectedItem() const; // first selected row or -1

    // Cell states.
    int SetGlentaItem(int row, int column, int state, int bitmap, int milliseconds, bool startTimer, bool keepPrevious);
    std::optional<CellState> GetGlentaItem(int row, int column) const;
    void CreateButtonItem(int row, int column, int state);
    void DeleteButtonItem(int row, int column);
    void DeleteAllButtonItem();
    bool IsCellTimerRunning(int row, int column) const;
    int CellTimerInterval(int row, int column) const; // 0 when none

    // Combo-box cells.
    void InsertComboBoxItem(int row, int column, const QStringList& choices, quint32 bitmap);
    void DeleteComboBoxItem(int row, int column);
    void DeleteAllComboBoxItem();
    int IsCtrlItem(int row, int column, CComboBoxInfo* info = nullptr) const;
    int IsCtrlShowOnItem(int row, int column) const;
    void CloseCtrlWnd();
    void ShowCtrlWnd(int row, int column);
    CCellComboBox* comboEditor() const { return m_combo; }

    // Label editing.
    void SetEditLabels(bool enable) { m_editLabels = enable; }
    bool EditLabel(int row, int column);
    CCellEdit* labelEditor() const { return m_cellEdit; }

    // Colours and looks.
    void SetItemBKColor(QColor odd, QColor even);
    void SetItemSelectedColor(QColor top, QColor bottom);
    void SetButtonItemBKColor(QColor top, QColor bottom);
    void SetButtonItemHLColor(QColor top, QColor bottom);
    void SetButtonItemPRDColor(QColor top, QColor bottom);
    void SetHighLightColor(QColor colour, int row);
    void SetStyle(int style);
    void SetBkColor(QColor colour);
    QColor GetBkColor() const { return m_background; }
    QColor GetTextColor() const { return m_textColour; }
    void SetTextColor(QColor colour);
    quint32 SetExtendedStyle(quint32 styles);
    quint32 GetExtendedStyle() const { return m_extendedStyle; }
    void SetRowHeight(int height);
    int GetRowHeight() const { return m_rowHeight; }
    void SetFont(const QString& face, int height, int flag);
    void SetFont(const QFont& font, bool redraw = true);
    QFont GetFont() const { return m_font; }
    void SetCanSort(bool canSort) { m_canSort = canSort; }
    // Whether header clicks sort (false: headers that are not sort buttons).
    void SetSortHeader(bool sortable);

    // Sorting: stable, by OnCompareItems; selection, states and timers move with rows.
    void SortItems(int column, bool ascending);

    // Geometry (viewport coordinates).
    QRect GetItemRect(int row) const;
    QRect GetSubItemRect(int row, int column) const;
    // Row and column under a viewport point; row -1 outside every row.
    std::pair<int, int> HitTest(const QPoint& point) const;
    void RedrawItem(int row);

    // Drawing helpers (shared with the tree list).
    static void FillColorCell(QPainter& painter, const QRect& rect, QColor top, QColor bottom);
    void FillNormal(QPainter& painter, const QRect& rect, QColor background) const;
    void FillHighLight(QPainter& painter, const QRect& rect) const;
    void FillRedColor(QPainter& painter, const QRect& rect) const;
    void FillBlueColor(QPainter& painter, const QRect& rect) const;
    void FillButton(QPainter& painter, const QRect& rect) const;
    void FillButtonHLight(QPainter& painter, const QRect& rect) const;
    void FillButtonPRD(QPainter& painter, const QRect& rect) const;
    // Draws the cell's state; returns the text colour to use.
    QColor DrawCellState(QPainter& painter, const QRect& rect, bool selected, QColor background, const CellState& cell) const;
    // Draws a picture with the transparent colour left out; mode 0 moves the rect's left
    // edge right by the picture's width, mode 1 its right edge left.
    static void DrawBitmapInCell(QPainter& painter, int x, int y, QRect& rect, const QImage& picture, int mode, QColor transparent);
    static void DrawBitmap(QPainter& painter, int x, int y, int id, QColor transparent);

    static constexpr QColor FallTextColour() { return QColor(200, 0, 0); }
    static constexpr QColor RiseTextColour() { return QColor(0, 100, 255); }

signals:
    // The list's click notice: a click on a row (not on empty space).
    void itemClicked(int row, int column);
    void itemDoubleClicked(int row, int column);
    // Label or combo edits written into a cell.
    void cellTextEdited(int row, int column, const QString& text);

protected:
    // Compares two rows for the header sort: 0 when sorting is off; numbers by value,
    // other texts case-insensitively.
    virtual int OnCompareItems(int rowA, int rowB, int column) const;
    virtual void DrawItem(QPainter& painter, int row);

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct Row {
        quint64 id = 0;
        QStringList texts;
        qint64 data = 0;
        bool checked = false;
        bool selected = false;
    };
    struct Column {
        QString title;
        int format = glenta::LVCFMT_LEFT;
        int width = 100;
    };
    class TimerHost;
    class HeaderModel;

    int rowIndexOf(quint64 id) const;
    std::optional<glenta::CellKey> keyOf(int row, int column) const;
    void updateScrollBars();
    void updateHeaderGeometry();
    void endLabelEdit(bool accepted);
    void writeCell(int row, int column, const QString& text);
    void comboReturn();
    int contentWidth() const;
    void onHeaderClicked(int section);
    const QStaticText& staticText(const QString& text) const;
    void drawCellText(QPainter& painter, const QRect& rect, int format, const QString& value) const;

    QHeaderView* m_header = nullptr;
    HeaderModel* m_headerModel = nullptr;
    std::vector<Column> m_columns;
    std::vector<Row> m_rows;
    quint64 m_nextRowId = 1;

    std::unique_ptr<TimerHost> m_timerHost;
    glenta::CellStateTable m_states;
    std::map<glenta::CellKey, CComboBoxInfo> m_combos;
    std::map<glenta::CellKey, int> m_timerIds;
    std::map<int, std::pair<glenta::CellKey, int>> m_timerKeys; // timer id -> cell, period

    QPointer<CCellEdit> m_cellEdit;
    QPointer<CCellComboBox> m_combo;
    quint64 m_comboRowId = 0;
    quint64 m_cellEditRowId = 0;
    bool m_editLabels = false;

    QColor m_oddColour{240, 240, 250};
    QColor m_evenColour{230, 230, 240};
    QColor m_selectTop{253, 253, 253};
    QColor m_selectBottom{200, 200, 200};
    QColor m_buttonTop{221, 221, 221};
    QColor m_buttonBottom{230, 230, 240};
    QColor m_hoverTop{253, 253, 253};
    QColor m_hoverBottom{169, 169, 169};
    QColor m_pressedTop{200, 200, 200};
    QColor m_pressedBottom{200, 200, 200};
    QColor m_highlightColour{255, 128, 128};
    quint64 m_highlightRowId = 0; // 0: none
    QColor m_background{255, 255, 255};
    QColor m_textColour{0, 0, 0};
    int m_rowHeight = 20;
    QFont m_font;
    quint32 m_extendedStyle = 0;
    bool m_canSort = true;
    bool m_sortHeader = true;
    int m_sortColumn = -1;
    bool m_sortAscending = true;
    QImage m_checked;
    QImage m_unchecked;
    QPoint m_lastMouse{-1, -1};
    quint64 m_pressRowId = 0;
    bool m_pressWasSelected = false;
    bool m_dblClick = false;
    mutable std::unordered_map<QString, QStaticText> m_textCache;
};
