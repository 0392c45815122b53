#pragma once

#include "GlentaCtrl/ColumnTreeModel.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QFont>
#include <QHeaderView>

class CGlentaTreeListCtrl;
class QPainter;

namespace glenta {
// Hit-test flags of the tree.
inline constexpr quint32 TVHT_NOWHERE = 0x0001;
inline constexpr quint32 TVHT_ONITEMICON = 0x0002;
inline constexpr quint32 TVHT_ONITEMLABEL = 0x0004;
inline constexpr quint32 TVHT_ONITEMINDENT = 0x0008;
inline constexpr quint32 TVHT_ONITEMBUTTON = 0x0010;
inline constexpr quint32 TVHT_ONITEMRIGHT = 0x0020;
inline constexpr quint32 TVHT_ONITEMSTATEICON = 0x0040;
inline constexpr quint32 TVHT_ONITEM = TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON;
inline constexpr quint32 TVHT_ABOVE = 0x0100;
inline constexpr quint32 TVHT_BELOW = 0x0200;
inline constexpr quint32 TVHT_TORIGHT = 0x0400;
inline constexpr quint32 TVHT_TOLEFT = 0x0800;

inline constexpr int TVE_COLLAPSE = 0x0001;
inline constexpr int TVE_EXPAND = 0x0002;
inline constexpr int TVE_TOGGLE = 0x0003;
} // namespace glenta

using glenta::HTREEITEM;

// Hit-test record of CGlentaTreeListCtrl::HitTest.
struct _CTVHITTESTINFO {
    QPoint pt;          // client coordinates of the tree list
    quint32 flags = 0;  // the tree's hit flags
    HTREEITEM hItem = 0;
    int iSubItem = -1;  // column, -1 when none
};

struct TVINSERTSTRUCT {
    HTREEITEM hParent = glenta::TVI_ROOT;
    HTREEITEM hInsertAfter = glenta::TVI_LAST;
    QString text;
};

// The tree part of the tree list: draws rows with their columns, sorts the children of a
// pressed group row by the sort column, and passes its mouse input to its owner first.
class CColumnTreeCtrl : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit CColumnTreeCtrl(CGlentaTreeListCtrl* owner);

    glenta::ColumnTreeModel& model() { return m_model; }
    const glenta::ColumnTreeModel& model() const { return m_model; }

    HTREEITEM InsertItem(const QString& text, HTREEITEM parent = glenta::TVI_ROOT, HTREEITEM after = glenta::TVI_LAST);
    QString GetItemText(HTREEITEM item) const { return m_model.text(item); }
    bool SetItemText(HTREEITEM item, const QString& text);
    qint64 GetItemData(HTREEITEM item) const { return m_model.data(item); }
    bool SetItemData(HTREEITEM item, qint64 data) { return m_model.setData(item, data); }
    HTREEITEM GetParentItem(HTREEITEM item) const { return m_model.parent(item); }
    HTREEITEM GetRootItem() const;
    HTREEITEM GetChildItem(HTREEITEM item) const;
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const;
    bool ItemHasChildren(HTREEITEM item) const { return m_model.hasChildren(item); }
    std::vector<HTREEITEM> GetChildren(HTREEITEM item) const { return m_model.children(item); }
    bool Expand(HTREEITEM item, int code);
    HTREEITEM GetSelectedItem() const { return m_selected; }
    bool SelectItem(HTREEITEM item);
    QColor GetBkColor() const { return m_background; }
    QColor SetBkColor(QColor colour);
    // Item under a point of the tree's own client area.
    HTREEITEM HitTest(const QPoint& point, quint32* flags = nullptr) const;
    QRect GetItemRect(HTREEITEM item) const; // the row, tree coordinates; empty when hidden
    int rowHeight() const { return m_rowHeight; }
    void setTreeFont(const QFont& font);

    int columnZeroWidth() const { return m_column0Width; }
    void setColumnZeroWidth(int width) { m_column0Width = width; }
    int sortColumn() const { return m_sortColumn; }
    void setSortColumn(int column) { m_sortColumn = column; }
    bool sortDescending() const { return m_sortDirection != 0; }
    // Sorts the item's children by the sort column and flips the direction.
    void SortChildren(HTREEITEM item);

    void removeItems(const std::vector<HTREEITEM>& removed);
    void clearItems();
    void redrawItem(HTREEITEM item);
    void updateScroller();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    friend class CGlentaTreeListCtrl;
    int labelLeft(int depth) const { return (depth + 1) * m_indent + 3; }
    int labelRight(HTREEITEM item, int depth) const;
    void drawRow(QPainter& painter, const glenta::ColumnTreeModel::Row& row, int y);

    CGlentaTreeListCtrl* m_owner;
    glenta::ColumnTreeModel m_model;
    int m_column0Width = 0;
    int m_alternativeDrawing = 0;
    int m_sortDirection = 1; // 1: descending next
    int m_sortColumn = 0;
    HTREEITEM m_selected = 0;
    QColor m_background{255, 255, 255};
    int m_indent = 19;
    int m_rowHeight = 20;
};

// A tree whose rows have columns: a header on top, the tree below, both scrolled sideways
// as one piece; cells can be buttons with hover and pressed looks or fixed colours.
class CGlentaTreeListCtrl : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit CGlentaTreeListCtrl(QWidget* parent = nullptr);
    ~CGlentaTreeListCtrl() override;

    CColumnTreeCtrl& GetTreeCtrl() { return *m_tree; }
    QHeaderView* GetHeaderCtrl() const { return m_header; }
    int GetColumnCount() const;
    int InsertColumn(int index, const QString& title, int format = 0, int width = 100, int subItem = -1);
    bool DeleteColumn(int index);
    QString GetColumnTitle(int index) const;
    int GetColumnWidth(int index) const;
    void SetColumnWidth(int index, int width);

    HTREEITEM InsertItem(const TVINSERTSTRUCT& insert);
    HTREEITEM InsertItem(const QString& text, HTREEITEM parent = glenta::TVI_ROOT, HTREEITEM after = glenta::TVI_LAST);
    HTREEITEM InsertItem(const QString& text, int image, int selectedImage, HTREEITEM parent = glenta::TVI_ROOT,
                         HTREEITEM after = glenta::TVI_LAST);
    // Deletes the item with its descendants and forgets all their cell states.
    bool DeleteItem(HTREEITEM item);
    bool DeleteAllItems();
    bool Expand(HTREEITEM item, int code);

    HTREEITEM HitTest(const QPoint& point, quint32* flags = nullptr) const;
    HTREEITEM HitTest(_CTVHITTESTINFO* info) const;
    QString GetItemText(HTREEITEM item, int column) const;
    bool SetItemText(HTREEITEM item, int column, const QString& text);

    QFont GetFont() const { return m_font; }
    void SetFont(const QFont& font, bool redraw = true);
    QColor GetBkColor() const { return m_tree->GetBkColor(); }
    QColor SetBkColor(QColor colour) { return m_tree->SetBkColor(colour); }

    void CreateFunsionRow(HTREEITEM item, int state);
    int CreateFunsionItem(HTREEITEM item, int column, int state);
    void SetFunsionItemState(HTREEITEM item, int column, int state);
    int IsFunsionItem(HTREEITEM item, int column) const;
    std::optional<int> GetFunsionItemState(HTREEITEM item, int column) const { return m_cells.state(item, column); }
    bool IsListEmpty() const { return m_cells.empty(); }
    void RedrawItem(HTREEITEM item);

    void UpdateColumns();
    void UpdateScroller();
    void RepositionControls();
    // Mouse tracking of the button cells; point in the tree list's client coordinates.
    void UpdateFocusCell(const QPoint& point, glenta::MouseMessage message);

    int headerHeight() const { return m_headerHeight; }
    int contentWidth() const { return m_contentWidth; }
    int scrollPosition() const;

    static void FillColorCell(QPainter& painter, const QRect& rect, QColor top, QColor bottom);
    static void FillHighLight(QPainter& painter, const QRect& rect);
    static void FillButtonState(QPainter& painter, const QRect& rect, int state);
    // The colours text is read against on those fills (the middle of their gradients).
    static QColor HighLightColour();
    static QColor ButtonStateColour(int state);

    const glenta::FunsionCellTable& cells() const { return m_cells; }

signals:
    // NM_CLICK / NM_DBLCLK: the point (client coordinates) for the owner's HitTest.
    void clicked(const QPoint& point);
    void doubleClicked(const QPoint& point);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    friend class CColumnTreeCtrl;
    class HeaderModel;

    CColumnTreeCtrl* m_tree = nullptr;
    QHeaderView* m_header = nullptr;
    HeaderModel* m_headerModel = nullptr;
    struct Column {
        QString title;
        int format = 0;
        int width = 100;
    };
    std::vector<Column> m_columns;
    glenta::FunsionCellTable m_cells;
    int m_headerHeight = 20;
    int m_contentWidth = 0;
    QFont m_font;
};
