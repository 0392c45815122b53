#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

// The data behind the tree list, kept apart from the widget: the item tree with texts
// that hold the column texts separated by tabs, and the "Funsion" button-cell states.
namespace glenta {

using HTREEITEM = quint64; // 0 = no item
inline constexpr HTREEITEM TVI_ROOT = ~quint64(0) - 0x10000;
inline constexpr HTREEITEM TVI_FIRST = ~quint64(0) - 0xFFFF;
inline constexpr HTREEITEM TVI_LAST = ~quint64(0) - 0xFFFE;

// The text of one column of an item text ("a\tb\t" -> column 1 is "b"); empty when
// the item has fewer columns.
QString ColumnText(const QString& itemText, int column);
// A new item text with one column replaced: for every column below columnCount the
// new text (for the given column) or the current one, each followed by a tab.
QString ReplaceColumnText(const QString& itemText, int column, const QString& text, int columnCount);

class ColumnTreeModel {
public:
    struct Row {
        HTREEITEM item;
        int depth;
    };

    HTREEITEM insert(const QString& text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
    // Removes the item and its descendants; returns every removed handle.
    std::vector<HTREEITEM> remove(HTREEITEM item);
    void clear();

    bool contains(HTREEITEM item) const { return m_nodes.count(item) != 0; }
    std::size_t size() const { return m_nodes.size(); }
    QString text(HTREEITEM item) const;
    bool setText(HTREEITEM item, const QString& text);
    qint64 data(HTREEITEM item) const;
    bool setData(HTREEITEM item, qint64 data);
    HTREEITEM parent(HTREEITEM item) const; // 0 for a root item
    const std::vector<HTREEITEM>& children(HTREEITEM item) const; // TVI_ROOT for the roots
    bool hasChildren(HTREEITEM item) const { return !children(item).empty(); }
    bool expanded(HTREEITEM item) const;
    bool setExpanded(HTREEITEM item, bool expanded);
    int depth(HTREEITEM item) const;

    // Rows on view: every root and the children of expanded items, in tree order.
    std::vector<Row> visibleRows() const;

    // Sorts one item's children by a comparison returning <0, 0 or >0 (stable).
    void sortChildren(HTREEITEM item, const std::function<int(HTREEITEM, HTREEITEM)>& compare);

private:
    struct Node {
        HTREEITEM parent = 0;
        std::vector<HTREEITEM> children;
        QString text;
        qint64 data = 0;
        bool expanded = false;
    };
    std::vector<HTREEITEM>* childList(HTREEITEM item);
    void collect(HTREEITEM item, std::vector<HTREEITEM>& out) const;

    std::unordered_map<HTREEITEM, Node> m_nodes;
    std::vector<HTREEITEM> m_roots;
    HTREEITEM m_next = 1;
};

// Cell states of the tree list.
enum FunsionState : int {
    FunsionButton = 4,
    FunsionHover = 5,
    FunsionPressed = 6,
    FunsionPlain = 7,
    FunsionBlue = 8,
    FunsionRed = 9,
};

enum class MouseMessage { Move, Press, Release, DoubleClick };

class FunsionCellTable {
public:
    void createRow(HTREEITEM item, int state, int columnCount);
    void createItem(HTREEITEM item, int column, int state);
    // Changes an existing cell's state unless it is a fixed one (7, 8, 9).
    bool setState(HTREEITEM item, int column, int state);
    std::optional<int> state(HTREEITEM item, int column) const;
    bool hasStates(HTREEITEM item) const { return m_cells.count(item) != 0; }
    bool isFunsion(HTREEITEM item, int column) const { return state(item, column).has_value(); }
    bool empty() const { return m_cells.empty(); }
    void forget(HTREEITEM item);
    void clear();
    std::vector<HTREEITEM> items() const;

    struct FocusResult {
        std::vector<HTREEITEM> redraw;
        bool clearSelection = false;
    };
    // Mouse tracking over the cell (item, column) under the mouse (item 0: none).
    FocusResult updateFocus(HTREEITEM item, int column, MouseMessage message);
    HTREEITEM focusItem() const { return m_focusItem; }
    int focusColumn() const { return m_focusColumn; }

private:
    std::map<HTREEITEM, std::map<int, int>> m_cells;
    HTREEITEM m_focusItem = 0;
    int m_focusColumn = -1;
    HTREEITEM m_pressedItem = 0;
};

} // namespace glenta
