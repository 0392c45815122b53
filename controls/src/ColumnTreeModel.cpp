/*
 * Holds a tree of items whose text packs its columns with tabs, and beside it a table of button
 * states for the cells of such items. Items are numbered handles: nodes are looked up by handle
 * and list their children by handle, with a separate list for the top level. The two classes don't
 * call each other, so remove reports the handles it dropped and a caller can pass each one to
 * FunsionCellTable::forget. Mouse events go through updateFocus, which changes cell states and
 * says which items to redraw.
 */
#include "GlentaCtrl/ColumnTreeModel.h"

#include <algorithm>

namespace glenta {

// Steps over one tab per column: for column 1 of a, b, c joined by tabs, start moves to 2, the
// next tab is at 3, and mid(2, 1) gives b. A missing column gives an empty string.
QString ColumnText(const QString& itemText, int column)
{
    if (column < 0)
        return {};
    qsizetype start = 0;
    for (int c = 0; c < column; ++c) {
        const qsizetype tab = itemText.indexOf(u'\t', start);
        if (tab < 0)
            return {};
        start = tab + 1;
    }
    const qsizetype end = itemText.indexOf(u'\t', start);
    return itemText.mid(start, end < 0 ? -1 : end - start);
}

// Rebuilds the text with columnCount fields, each followed by a tab, the last one too. Missing
// fields come out empty and fields past columnCount are dropped: a and b with x put in column 2 of
// 3 become a, b, x, each with its tab.
QString ReplaceColumnText(const QString& itemText, int column, const QString& text, int columnCount)
{
    QString out;
    for (int c = 0; c < columnCount; ++c) {
        out += c == column ? text : ColumnText(itemText, c);
        out += u'\t';
    }
    return out;
}

std::vector<HTREEITEM>* ColumnTreeModel::childList(HTREEITEM item)
{
    if (item == TVI_ROOT || item == 0)
        return &m_roots;
    auto it = m_nodes.find(item);
    return it == m_nodes.end() ? nullptr : &it->second.children;
}

HTREEITEM ColumnTreeModel::insert(const QString& text, HTREEITEM parent, HTREEITEM after)
{
    std::vector<HTREEITEM>* list = childList(parent);
    if (!list)
        return 0;
    const HTREEITEM handle = m_next++;
    Node node;
    // Top-level items store 0 as their parent, which is where depth stops.
    node.parent = (parent == TVI_ROOT) ? 0 : parent;
    node.text = text;
    if (after == TVI_FIRST) {
        list->insert(list->begin(), handle);
    } else {
        // An after that is not among these children, such as a handle under another parent, puts
        // the new item last.
        auto pos = std::find(list->begin(), list->end(), after);
        list->insert(pos == list->end() ? list->end() : pos + 1, handle);
    }
    m_nodes.emplace(handle, std::move(node));
    return handle;
}

void ColumnTreeModel::collect(HTREEITEM item, std::vector<HTREEITEM>& out) const
{
    out.push_back(item);
    auto it = m_nodes.find(item);
    if (it == m_nodes.end())
        return;
    for (HTREEITEM child : it->second.children)
        collect(child, out);
}

std::vector<HTREEITEM> ColumnTreeModel::remove(HTREEITEM item)
{
    std::vector<HTREEITEM> removed;
    auto it = m_nodes.find(item);
    if (it == m_nodes.end())
        return removed;
    // Collect first: the walk reads child lists from nodes that the loop below erases.
    collect(item, removed);
    std::vector<HTREEITEM>* siblings = childList(it->second.parent == 0 ? TVI_ROOT : it->second.parent);
    if (siblings)
        siblings->erase(std::remove(siblings->begin(), siblings->end(), item), siblings->end());
    for (HTREEITEM h : removed)
        m_nodes.erase(h);
    return removed;
}

// m_next is left as it is, so handles from before the clear are not given out again.
void ColumnTreeModel::clear()
{
    m_nodes.clear();
    m_roots.clear();
}

QString ColumnTreeModel::text(HTREEITEM item) const
{
    auto it = m_nodes.find(item);
    return it == m_nodes.end() ? QString() : it->second.text;
}

bool ColumnTreeModel::setText(HTREEITEM item, const QString& text)
{
    auto it = m_nodes.find(item);
    if (it == m_nodes.end())
        return false;
    it->second.text = text;
    return true;
}

qint64 ColumnTreeModel::data(HTREEITEM item) const
{
    auto it = m_nodes.find(item);
    return it == m_nodes.end() ? 0 : it->second.data;
}

bool ColumnTreeModel::setData(HTREEITEM item, qint64 data)
{
    auto it = m_nodes.find(item);
    if (it == m_nodes.end())
        return false;
    it->second.data = data;
    return true;
}

HTREEITEM ColumnTreeModel::parent(HTREEITEM item) const
{
    auto it = m_nodes.find(item);
    return it == m_nodes.end() ? 0 : it->second.parent;
}

const std::vector<HTREEITEM>& ColumnTreeModel::children(HTREEITEM item) const
{
    static const std::vector<HTREEITEM> none;
    if (item == TVI_ROOT || item == 0)
        return m_roots;
    auto it = m_nodes.find(item);
    return it == m_nodes.end() ? none : it->second.children;
}

bool ColumnTreeModel::expanded(HTREEITEM item) const
{
    auto it = m_nodes.find(item);
    return it != m_nodes.end() && it->second.expanded;
}

bool ColumnTreeModel::setExpanded(HTREEITEM item, bool expanded)
{
    auto it = m_nodes.find(item);
    if (it == m_nodes.end())
        return false;
    it->second.expanded = expanded;
    return true;
}

// Counts the parents above the item; a top-level item and an unknown handle both give 0.
int ColumnTreeModel::depth(HTREEITEM item) const
{
    int d = 0;
    for (HTREEITEM p = parent(item); p != 0; p = parent(p))
        ++d;
    return d;
}

// Walks the tree in display order and goes below an item only when it is expanded. An expanded
// root with a collapsed child gives depths 0 and 1, and the grandchildren are left out.
std::vector<ColumnTreeModel::Row> ColumnTreeModel::visibleRows() const
{
    std::vector<Row> rows;
    std::function<void(HTREEITEM, int)> walk = [&](HTREEITEM item, int depth) {
        rows.push_back(Row{item, depth});
        auto it = m_nodes.find(item);
        if (it != m_nodes.end() && it->second.expanded)
            for (HTREEITEM child : it->second.children)
                walk(child, depth + 1);
    };
    for (HTREEITEM root : m_roots)
        walk(root, 0);
    return rows;
}

// Orders one level only, and children that compare equal keep their order.
void ColumnTreeModel::sortChildren(HTREEITEM item, const std::function<int(HTREEITEM, HTREEITEM)>& compare)
{
    std::vector<HTREEITEM>* list = childList(item);
    if (!list)
        return;
    std::stable_sort(list->begin(), list->end(), [&](HTREEITEM a, HTREEITEM b) { return compare(a, b) < 0; });
}

// FunsionCellTable ------------------------------------------------------------------------

void FunsionCellTable::createRow(HTREEITEM item, int state, int columnCount)
{
    auto& cells = m_cells[item];
    for (int c = 0; c < columnCount; ++c)
        cells[c] = state;
}

void FunsionCellTable::createItem(HTREEITEM item, int column, int state)
{
    m_cells[item][column] = state;
}

bool FunsionCellTable::setState(HTREEITEM item, int column, int state)
{
    auto it = m_cells.find(item);
    if (it == m_cells.end())
        return false;
    auto cell = it->second.find(column);
    if (cell == it->second.end())
        return false;
    // Cells in these three states are fixed here; createItem and createRow can still overwrite
    // them.
    if (cell->second == FunsionPlain || cell->second == FunsionBlue || cell->second == FunsionRed)
        return false;
    cell->second = state;
    return true;
}

std::optional<int> FunsionCellTable::state(HTREEITEM item, int column) const
{
    auto it = m_cells.find(item);
    if (it == m_cells.end())
        return std::nullopt;
    auto cell = it->second.find(column);
    if (cell == it->second.end())
        return std::nullopt;
    return cell->second;
}

void FunsionCellTable::forget(HTREEITEM item)
{
    m_cells.erase(item);
    if (m_focusItem == item) {
        m_focusItem = 0;
        m_focusColumn = -1;
    }
    if (m_pressedItem == item)
        m_pressedItem = 0;
}

void FunsionCellTable::clear()
{
    m_cells.clear();
    m_focusItem = 0;
    m_focusColumn = -1;
    m_pressedItem = 0;
}

// Hands out a copy, so a caller can forget items while walking the list.
std::vector<HTREEITEM> FunsionCellTable::items() const
{
    std::vector<HTREEITEM> out;
    for (const auto& entry : m_cells)
        out.push_back(entry.first);
    return out;
}

// Handles one mouse event in order: the cell left behind, then the cell under the mouse, then the
// new focus. Moving from column 1 to column 2 of one item sets the first from hover to button and
// the second from button to hover, so redraw lists that item twice.
FunsionCellTable::FocusResult FunsionCellTable::updateFocus(HTREEITEM item, int column, MouseMessage message)
{
    FocusResult result;
    if (message == MouseMessage::Press && item != 0)
        m_pressedItem = item;

    // The cell the mouse was over before returns to its button look once the mouse is elsewhere.
    const bool moved = item != m_focusItem || column != m_focusColumn;
    if (moved && m_focusItem != 0) {
        const auto old = state(m_focusItem, m_focusColumn);
        if (old && (*old == FunsionHover || *old == FunsionPressed)) {
            m_cells[m_focusItem][m_focusColumn] = FunsionButton;
            result.redraw.push_back(m_focusItem);
        }
    }

    if (item != 0) {
        if (auto current = state(item, column)) {
            int next = *current;
            switch (message) {
            case MouseMessage::Move:
                // A pressed cell stays pressed while the mouse moves inside it.
                if (*current == FunsionButton)
                    next = FunsionHover;
                break;
            case MouseMessage::Press:
                if (*current == FunsionButton || *current == FunsionHover)
                    next = FunsionPressed;
                break;
            case MouseMessage::Release:
            case MouseMessage::DoubleClick:
                if (*current == FunsionButton || *current == FunsionPressed)
                    next = FunsionHover;
                break;
            }
            if (next != *current) {
                m_cells[item][column] = next;
                result.redraw.push_back(item);
            }
        }
    } else if (message == MouseMessage::Press && m_pressedItem != 0) {
        // m_pressedItem outlives the release, so a later press on empty space still knows the item
        // to redraw; zeroing it keeps this from repeating until another item is pressed.
        result.clearSelection = true;
        result.redraw.push_back(m_pressedItem);
        m_pressedItem = 0;
    }

    m_focusItem = item;
    m_focusColumn = item != 0 ? column : -1;
    return result;
}

} // namespace glenta
