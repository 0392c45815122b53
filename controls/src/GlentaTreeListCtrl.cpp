/*
 * Builds a tree with columns from two nested widgets: an outer scroll area with the columns,
 * header and cell states, and an inner tree that holds the items and draws the rows. An item keeps
 * the texts of all its columns in one string, which ColumnText splits when needed. Mouse events
 * arrive at the inner tree, are mapped to the outer viewport and go through UpdateFocusCell, which
 * finds the cell and updates its state. The inner tree scrolls vertically by itself, while the
 * outer widget scrolls sideways by moving the tree and the header together. Column changes have to
 * end in UpdateColumns, which renews the widths and positions that depend on them.
 */
#include "GlentaCtrl/GlentaTreeListCtrl.h"

#include "GlentaCtrl/ReadableText.h"

#include "GlentaCtrl/GlentaFonts.h"
#include "GlentaCtrl/GlentaListCtrl.h"
#include "GlentaCtrl/NumberCompare.h"

#include "OwnerDrawn.h"

#include <QAbstractTableModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>

#include <algorithm>

using namespace glenta;

// ---------------------------------------------------------------------------------------
// CColumnTreeCtrl

CColumnTreeCtrl::CColumnTreeCtrl(CGlentaTreeListCtrl* owner) : QAbstractScrollArea(owner->viewport()), m_owner(owner)
{
    setFrameShape(QFrame::NoFrame);
    // Sideways scrolling is done by the owner, which moves this whole widget; a second horizontal
    // bar here would compete with it.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Button cells react to hovering, so moves must arrive without a button held down.
    viewport()->setMouseTracking(true);
    // Tells Qt not to clear the viewport before painting. paintEvent therefore has to fill the
    // whole damaged area itself, which it does first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
}

HTREEITEM CColumnTreeCtrl::InsertItem(const QString& text, HTREEITEM parent, HTREEITEM after)
{
    const HTREEITEM item = m_model.insert(text, parent, after);
    if (item) {
        updateScroller();
        viewport()->update();
    }
    return item;
}

bool CColumnTreeCtrl::SetItemText(HTREEITEM item, const QString& text)
{
    if (!m_model.setText(item, text))
        return false;
    redrawItem(item);
    return true;
}

HTREEITEM CColumnTreeCtrl::GetRootItem() const
{
    const auto& roots = m_model.children(TVI_ROOT);
    return roots.empty() ? 0 : roots.front();
}

HTREEITEM CColumnTreeCtrl::GetChildItem(HTREEITEM item) const
{
    const auto& children = m_model.children(item);
    return children.empty() ? 0 : children.front();
}

HTREEITEM CColumnTreeCtrl::GetNextSiblingItem(HTREEITEM item) const
{
    // The parent of a top-level item comes back as 0, while the model lists those items under
    // TVI_ROOT.
    const HTREEITEM parent = m_model.parent(item);
    const auto& siblings = m_model.children(parent == 0 ? TVI_ROOT : parent);
    auto it = std::find(siblings.begin(), siblings.end(), item);
    // The iterator moves on only when the item was found. Both an unknown item and a last sibling
    // give 0.
    if (it == siblings.end() || ++it == siblings.end())
        return 0;
    return *it;
}

bool CColumnTreeCtrl::Expand(HTREEITEM item, int code)
{
    if (!m_model.contains(item))
        return false;
    // Starts from the present state, so a code that is none of the three leaves the item as it is.
    // True means that the item exists, not that something changed.
    bool expand = m_model.expanded(item);
    if (code == TVE_EXPAND)
        expand = true;
    else if (code == TVE_COLLAPSE)
        expand = false;
    else if (code == TVE_TOGGLE)
        expand = !expand;
    m_model.setExpanded(item, expand);
    updateScroller();
    viewport()->update();
    return true;
}

bool CColumnTreeCtrl::SelectItem(HTREEITEM item)
{
    // Zero is a valid argument and clears the selection; an unknown item leaves the old one in
    // place.
    if (item != 0 && !m_model.contains(item))
        return false;
    const HTREEITEM old = m_selected;
    m_selected = item;
    redrawItem(old);
    redrawItem(item);
    return true;
}

QColor CColumnTreeCtrl::SetBkColor(QColor colour)
{
    const QColor old = m_background;
    m_background = colour;
    viewport()->update();
    return old;
}

void CColumnTreeCtrl::setTreeFont(const QFont& font)
{
    setFont(font);
    // The font's height plus 4, but at least 16: a font 15 high gives 19, one 10 high gives 16.
    // The lower limit also keeps the division in HitTest away from zero. The scroll range depends
    // on this value and is renewed after it.
    m_rowHeight = std::max(QFontMetrics(font).height() + 4, 16);
    updateScroller();
    viewport()->update();
}

int CColumnTreeCtrl::labelRight(HTREEITEM item, int depth) const
{
    // Measures the full text of column 0, not the shortened one that is drawn, so the result can
    // lie beyond the column's right edge.
    const QString label = ColumnText(m_model.text(item), 0);
    return labelLeft(depth) + QFontMetrics(font()).horizontalAdvance(label) + 4;
}

HTREEITEM CColumnTreeCtrl::HitTest(const QPoint& point, quint32* flags) const
{
    // A point outside the viewport gets a vertical flag, a horizontal flag or both, and no item.
    // The rows are searched only when neither was set.
    quint32 f = 0;
    HTREEITEM item = 0;
    if (point.y() < 0)
        f = TVHT_ABOVE;
    else if (point.y() >= viewport()->height())
        f = TVHT_BELOW;
    if (point.x() < 0)
        f |= TVHT_TOLEFT;
    else if (point.x() >= viewport()->width())
        f |= TVHT_TORIGHT;
    if (f == 0) {
        const auto rows = m_model.visibleRows();
        // The scroll value is added first: y = 45 with a scroll value of 30 and rows 20 high gives
        // 75 / 20 = row 3.
        const int index = (point.y() + verticalScrollBar()->value()) / m_rowHeight;
        if (index < 0 || index >= static_cast<int>(rows.size())) {
            f = TVHT_NOWHERE;
        } else {
            const auto& row = rows[static_cast<size_t>(index)];
            item = row.item;
            // From left to right a row is split into indent, button, label and the rest, and the
            // item is returned for all of them. With an indent of 16, a parent at depth 1 has its
            // button zone from 16 to 31, provided the label starts no earlier. Without children
            // the same zone counts as indent.
            const int x = point.x();
            if (x < row.depth * m_indent)
                f = TVHT_ONITEMINDENT;
            else if (x < labelLeft(row.depth))
                f = m_model.hasChildren(row.item) && x < (row.depth + 1) * m_indent ? TVHT_ONITEMBUTTON : TVHT_ONITEMINDENT;
            else if (x < labelRight(row.item, row.depth))
                f = TVHT_ONITEMLABEL;
            else
                f = TVHT_ONITEMRIGHT;
        }
    }
    if (flags)
        *flags = f;
    return item;
}

QRect CColumnTreeCtrl::GetItemRect(HTREEITEM item) const
{
    // A row's place is its index among the visible rows, so an item inside a collapsed branch is
    // not found and gives an empty rectangle, which redrawItem then ignores.
    const auto rows = m_model.visibleRows();
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].item == item)
            return QRect(0, static_cast<int>(i) * m_rowHeight - verticalScrollBar()->value(), viewport()->width(), m_rowHeight);
    return {};
}

void CColumnTreeCtrl::redrawItem(HTREEITEM item)
{
    if (item == 0)
        return;
    const QRect rect = GetItemRect(item);
    if (!rect.isEmpty())
        viewport()->update(rect);
}

void CColumnTreeCtrl::removeItems(const std::vector<HTREEITEM>& removed)
{
    // Runs after the model has dropped the items. The selection may be on a descendant of the
    // deleted item, so the whole list is searched; otherwise it would keep pointing to an item
    // that is gone.
    if (std::find(removed.begin(), removed.end(), m_selected) != removed.end())
        m_selected = 0;
    updateScroller();
    viewport()->update();
}

void CColumnTreeCtrl::clearItems()
{
    m_model.clear();
    m_selected = 0;
    updateScroller();
    viewport()->update();
}

void CColumnTreeCtrl::updateScroller()
{
    // The range is what does not fit: 30 visible rows of 20 pixels in a viewport 400 high give 0
    // to 200. It has to be renewed after each change to the rows, the row height or the viewport,
    // or the last rows could not be reached.
    const int height = static_cast<int>(m_model.visibleRows().size()) * m_rowHeight;
    verticalScrollBar()->setRange(0, std::max(0, height - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(m_rowHeight);
}

void CColumnTreeCtrl::SortChildren(HTREEITEM item)
{
    const int column = m_sortColumn;
    const bool descending = m_sortDirection != 0;
    m_model.sortChildren(item, [&](HTREEITEM a, HTREEITEM b) {
        QString ta = ColumnText(m_model.text(a), column);
        QString tb = ColumnText(m_model.text(b), column);
        // Swapping the operands reverses the order and leaves the comparison below the same for
        // both directions.
        if (descending)
            std::swap(ta, tb);
        if (IsNumber(ta))
            return CompareNumber(ta, tb);
        const int c = QString::compare(ta, tb, Qt::CaseSensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    });
    // The direction turns round after each sort, so sorting again gives the opposite order.
    m_sortDirection = m_sortDirection ? 0 : 1;
    viewport()->update();
}

void CColumnTreeCtrl::drawRow(QPainter& painter, const ColumnTreeModel::Row& row, int y)
{
    const HTREEITEM item = row.item;
    const QString text = m_model.text(item);
    const QRect rowRect(0, y, viewport()->width(), m_rowHeight);
    const bool selected = item == m_selected;
    painter.fillRect(rowRect, m_background);

    // Expand button and lines.
    if (m_model.hasChildren(item)) {
        // The box sits in the middle of the item's own indent step. With an indent of 16 and depth
        // 1, cx is 16 + 8 = 24.
        const int cx = row.depth * m_indent + m_indent / 2;
        const int cy = y + m_rowHeight / 2;
        const QRect box(cx - 4, cy - 4, 8, 8);
        painter.setPen(QColor(120, 120, 120));
        painter.setBrush(Qt::white);
        painter.drawRect(box);
        painter.setPen(Qt::black);
        painter.drawLine(cx - 2, cy, cx + 2, cy);
        // The vertical stroke turns the minus into a plus and is drawn only while the item is
        // collapsed.
        if (!m_model.expanded(item))
            painter.drawLine(cx, cy - 2, cx, cy + 2);
        painter.setBrush(Qt::NoBrush);
    } else if (row.depth > 0) {
        painter.setPen(QPen(QColor(160, 160, 160), 1, Qt::DotLine));
        const int cx = row.depth * m_indent + m_indent / 2;
        painter.drawLine(cx, y + m_rowHeight / 2, labelLeft(row.depth) - 2, y + m_rowHeight / 2);
    }

    // Column 0: label area, selection and text.
    const int left = labelLeft(row.depth);
    // Column 0 can be narrower than the indent of a deep item; the width is then held at 0 instead
    // of going negative.
    const QRect labelArea(left, y, std::max(0, m_column0Width - left), m_rowHeight);
    painter.fillRect(labelArea, m_background);
    // Runs from the label to the row's right edge, so that the further columns have the selection
    // under their text without a fill of their own. Both corner points are inclusive, hence the -
    // 1.
    const QRect highlight(QPoint(left, y), QPoint(rowRect.right(), y + m_rowHeight - 1)); // full-row selection
    if (selected && !highlight.isEmpty())
        CGlentaTreeListCtrl::FillHighLight(painter, highlight);
    // The selection and the cell states are fixed light fills; the style's text colour
    // is kept where it reads on what lies under the text.
    const QColor styleText = palette().color(QPalette::Text);
    painter.setPen(glenta::ReadableText(selected ? CGlentaTreeListCtrl::HighLightColour() : m_background, styleText));
    const QRect labelText = labelArea.adjusted(2, 1, -2, -1);
    painter.drawText(labelText, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     painter.fontMetrics().elidedText(ColumnText(text, 0), Qt::ElideRight, std::max(0, labelText.width())));
    painter.setPen(kEdgeShadow);
    painter.drawLine(m_column0Width - 1, y, m_column0Width - 1, y + m_rowHeight - 1);

    // Further columns.
    const auto& cells = m_owner->m_cells;
    // Asked once for the row, so rows without states skip the lookup for each cell.
    const bool hasStates = cells.hasStates(item);
    int x = m_column0Width;
    for (int c = 1; c < m_owner->GetColumnCount(); ++c) {
        const int width = m_owner->GetColumnWidth(c);
        const QRect cell(x, y, width, m_rowHeight);
        x += width;
        const QString value = ColumnText(text, c);
        if (!value.isEmpty()) {
            QColor under = selected ? CGlentaTreeListCtrl::HighLightColour() : m_background;
            if (hasStates) {
                const auto state = cells.state(item, c);
                // A cell with a state keeps its colours in a selected row too (the fixed blue
                // and red marks stay readable); the other cells show the selection.
                if (state) {
                    CGlentaTreeListCtrl::FillButtonState(painter, cell, *state);
                    // The text colour has to suit what was really painted below it, so this
                    // follows each change of the fill.
                    under = CGlentaTreeListCtrl::ButtonStateColour(*state);
                } else if (selected) {
                    CGlentaTreeListCtrl::FillHighLight(painter, cell);
                }
            }
            painter.setPen(glenta::ReadableText(under, styleText));
            const QRect textRect = cell.adjusted(0, 0, -5, 0);
            painter.drawText(textRect, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                             painter.fontMetrics().elidedText(value, Qt::ElideRight, std::max(0, textRect.width())));
        }
        painter.setPen(kEdgeShadow);
        painter.drawLine(cell.right(), y, cell.right(), y + m_rowHeight - 1);
    }
    painter.setPen(kEdgeShadow);
    painter.drawLine(rowRect.left(), y + m_rowHeight - 1, rowRect.right(), y + m_rowHeight - 1);
}

void CColumnTreeCtrl::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.setFont(font());
    const QRect area = event->rect();
    painter.fillRect(area, m_background);
    const auto rows = m_model.visibleRows();
    const int top = verticalScrollBar()->value();
    for (size_t i = 0; i < rows.size(); ++i) {
        const int y = static_cast<int>(i) * m_rowHeight - top;
        // Skips rows that lie wholly outside the damaged area; rows that are cut by its edge are
        // still drawn in full.
        if (y + m_rowHeight <= area.top() || y > area.bottom())
            continue;
        drawRow(painter, rows[i], y);
    }
}

namespace {
QPoint toOwner(const CColumnTreeCtrl* tree, const CGlentaTreeListCtrl* owner, const QPoint& p)
{
    // The result includes the sideways shift and the header's height, which HitTest of the owner
    // takes out again. With a scroll position of 30 and a header 20 high, (100, 5) in the tree
    // becomes (70, 25) in the owner.
    return tree->viewport()->mapTo(owner->viewport(), p);
}
} // namespace

void CColumnTreeCtrl::mouseMoveEvent(QMouseEvent* event)
{
    m_owner->UpdateFocusCell(toOwner(this, m_owner, eventPoint(event)), MouseMessage::Move);
}

void CColumnTreeCtrl::mousePressEvent(QMouseEvent* event)
{
    const QPoint point = eventPoint(event);
    // Must come first. It sets the column that SortChildren uses below, and it may clear the
    // selection, which would undo SelectItem if it ran later. It also runs for the other mouse
    // buttons.
    m_owner->UpdateFocusCell(toOwner(this, m_owner, point), MouseMessage::Press);
    if (event->button() != Qt::LeftButton)
        return;
    setFocus();
    quint32 flags = 0;
    const HTREEITEM item = HitTest(point, &flags);
    if (item != 0) {
        SelectItem(item);
        const bool ownHandling = !(flags & TVHT_ONITEMLABEL) || point.x() < m_column0Width;
        if (ownHandling && (flags & TVHT_ONITEMBUTTON))
            Expand(item, TVE_TOGGLE);
    }
    // Uses the selection as it stands after the steps above. Pressing on an item with children
    // therefore also sorts them by the column under the pointer, and the next press sorts them the
    // other way.
    if (m_selected != 0 && m_model.hasChildren(m_selected))
        SortChildren(m_selected);
}

void CColumnTreeCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint owner = toOwner(this, m_owner, eventPoint(event));
    m_owner->UpdateFocusCell(owner, MouseMessage::Release);
    // The click is reported only above an item, and its position is in the owner's viewport, which
    // is what the owner's HitTest expects.
    if (event->button() == Qt::LeftButton && HitTest(eventPoint(event)) != 0)
        emit m_owner->clicked(owner);
}

void CColumnTreeCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint point = eventPoint(event);
    const QPoint owner = toOwner(this, m_owner, point);
    m_owner->UpdateFocusCell(owner, MouseMessage::DoubleClick);
    if (event->button() != Qt::LeftButton)
        return;
    quint32 flags = 0;
    const HTREEITEM item = HitTest(point, &flags);
    if (item == 0)
        return;
    // Only a double-click on the label of column 0 toggles here. On the expand button the first
    // press has already toggled the item.
    if ((flags & TVHT_ONITEMLABEL) && m_model.hasChildren(item))
        Expand(item, TVE_TOGGLE);
    // Sent after the toggle, so receivers see the item in its new expanded state.
    emit m_owner->doubleClicked(owner);
}

void CColumnTreeCtrl::leaveEvent(QEvent* event)
{
    // The mouse left the tree: a hovered or pressed button cell returns to its button look.
    for (HTREEITEM item : m_owner->m_cells.updateFocus(0, -1, MouseMessage::Move).redraw)
        redrawItem(item);
    QAbstractScrollArea::leaveEvent(event);
}

void CColumnTreeCtrl::keyPressEvent(QKeyEvent* event)
{
    const auto rows = m_model.visibleRows();
    // The search ends at end() when nothing is selected, and also when the selected item is hidden
    // in a collapsed branch. Down then starts at the first row and Up does nothing.
    auto it = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.item == m_selected; });
    switch (event->key()) {
    case Qt::Key_Up:
        if (it != rows.end() && it != rows.begin())
            SelectItem(std::prev(it)->item);
        break;
    case Qt::Key_Down:
        if (it == rows.end() && !rows.empty())
            SelectItem(rows.front().item);
        else if (it != rows.end() && std::next(it) != rows.end())
            SelectItem(std::next(it)->item);
        break;
    case Qt::Key_Left:
        if (m_selected)
            Expand(m_selected, TVE_COLLAPSE);
        break;
    case Qt::Key_Right:
        if (m_selected)
            Expand(m_selected, TVE_EXPAND);
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void CColumnTreeCtrl::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScroller();
}

void CColumnTreeCtrl::scrollContentsBy(int, int)
{
    // drawRow places rows by the scroll bar's value, so repainting is all that a scroll needs.
    viewport()->update();
}

// ---------------------------------------------------------------------------------------
// CGlentaTreeListCtrl

class CGlentaTreeListCtrl::HeaderModel : public QAbstractTableModel {
public:
    // Gives the header its titles and alignment straight from the owner's columns and keeps no
    // copy. The owner must therefore call reset() after adding or removing a column. Being a child
    // of the owner, the model is deleted along with it.
    explicit HeaderModel(CGlentaTreeListCtrl& owner) : QAbstractTableModel(&owner), m_owner(owner) {}
    int rowCount(const QModelIndex& = {}) const override { return 0; }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        // A table's cells have no children, so a valid parent has to report zero columns.
        return parent.isValid() ? 0 : static_cast<int>(m_owner.m_columns.size());
    }
    QVariant data(const QModelIndex&, int) const override { return {}; }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
            return {};
        const auto& column = m_owner.m_columns[static_cast<size_t>(section)];
        if (role == Qt::DisplayRole)
            return column.title;
        if (role == Qt::TextAlignmentRole) {
            Qt::Alignment a = Qt::AlignVCenter;
            a |= (column.format & LVCFMT_RIGHT) ? Qt::AlignRight : (column.format & LVCFMT_CENTER) ? Qt::AlignHCenter : Qt::AlignLeft;
            return QVariant::fromValue(a);
        }
        return {};
    }
    void reset()
    {
        // The columns have already changed when this runs; the reset makes the header read their
        // number and titles again.
        beginResetModel();
        endResetModel();
    }

private:
    CGlentaTreeListCtrl& m_owner;
};

CGlentaTreeListCtrl::CGlentaTreeListCtrl(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    // The inner tree has its own vertical bar, so that the header stays in place while the rows
    // scroll.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    horizontalScrollBar()->setSingleStep(15);

    m_tree = new CColumnTreeCtrl(this);
    m_headerModel = new HeaderModel(*this);
    m_header = new QHeaderView(Qt::Horizontal, viewport());
    m_header->setModel(m_headerModel);
    m_header->setSectionsClickable(true);
    m_header->setSectionsMovable(false);
    m_header->setStretchLastSection(false);
    // Lets a column be narrowed to nothing, in line with SetColumnWidth, which accepts 0.
    m_header->setMinimumSectionSize(0);
    // Carries a width dragged in the header over to m_columns. Calls to resizeSection from this
    // class come through here as well and store the same width again.
    connect(m_header, &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (section >= 0 && section < GetColumnCount())
            m_columns[static_cast<size_t>(section)].width = size;
        UpdateColumns();
        m_tree->viewport()->update();
    });
    // Needs both the tree and the header, so it has to follow their creation.
    SetFont(glenta::ListFont()); // the report list's font, so both kinds of pane look alike
    m_tree->show();
    m_header->show();
}

CGlentaTreeListCtrl::~CGlentaTreeListCtrl()
{
    m_cells.clear();
}

int CGlentaTreeListCtrl::GetColumnCount() const
{
    return static_cast<int>(m_columns.size());
}

int CGlentaTreeListCtrl::InsertColumn(int index, const QString& title, int format, int width, int)
{
    // An index outside the range is moved to the nearest end: -1 inserts in front and a large
    // number appends. The position really used is returned.
    index = std::clamp(index, 0, GetColumnCount());
    m_columns.insert(m_columns.begin() + index, Column{title, format, width});
    m_headerModel->reset();
    // The header's sections no longer match the columns after the insertion, so all widths are
    // handed over again, not just the new one.
    for (int i = 0; i < GetColumnCount(); ++i)
        m_header->resizeSection(i, m_columns[static_cast<size_t>(i)].width);
    UpdateColumns();
    return index;
}

bool CGlentaTreeListCtrl::DeleteColumn(int index)
{
    if (index < 0 || index >= GetColumnCount())
        return false;
    m_columns.erase(m_columns.begin() + index);
    m_headerModel->reset();
    for (int i = 0; i < GetColumnCount(); ++i)
        m_header->resizeSection(i, m_columns[static_cast<size_t>(i)].width);
    UpdateColumns();
    return true;
}

QString CGlentaTreeListCtrl::GetColumnTitle(int index) const
{
    return index >= 0 && index < GetColumnCount() ? m_columns[static_cast<size_t>(index)].title : QString();
}

int CGlentaTreeListCtrl::GetColumnWidth(int index) const
{
    return index >= 0 && index < GetColumnCount() ? m_columns[static_cast<size_t>(index)].width : 0;
}

void CGlentaTreeListCtrl::SetColumnWidth(int index, int width)
{
    if (index < 0 || index >= GetColumnCount())
        return;
    // Negative widths become 0. UpdateColumns is called below in any case, because the header
    // sends no signal when its section already has this size.
    m_columns[static_cast<size_t>(index)].width = std::max(0, width);
    m_header->resizeSection(index, std::max(0, width));
    UpdateColumns();
}

HTREEITEM CGlentaTreeListCtrl::InsertItem(const TVINSERTSTRUCT& insert)
{
    return InsertItem(insert.text, insert.hParent, insert.hInsertAfter);
}

HTREEITEM CGlentaTreeListCtrl::InsertItem(const QString& text, HTREEITEM parent, HTREEITEM after)
{
    // A new item carries its own handle as its data until DeleteItem sets that to 0.
    const HTREEITEM item = m_tree->InsertItem(text, parent, after);
    if (item)
        m_tree->SetItemData(item, static_cast<qint64>(item));
    return item;
}

HTREEITEM CGlentaTreeListCtrl::InsertItem(const QString& text, int, int, HTREEITEM parent, HTREEITEM after)
{
    return InsertItem(text, parent, after);
}

bool CGlentaTreeListCtrl::DeleteItem(HTREEITEM item)
{
    if (!m_tree->model().contains(item))
        return false;
    // Done while the handle is still known to the model; after remove() there would be no item to
    // write to.
    m_tree->SetItemData(item, 0);
    const auto removed = m_tree->model().remove(item);
    // The states of the whole subtree go with it, so none survive on a dead handle.
    for (HTREEITEM h : removed)
        m_cells.forget(h);
    m_tree->removeItems(removed);
    return true;
}

bool CGlentaTreeListCtrl::DeleteAllItems()
{
    // The list of items with states is read before clear() empties it.
    for (HTREEITEM item : m_cells.items())
        m_tree->SetItemData(item, 0);
    m_cells.clear();
    m_tree->clearItems();
    return true;
}

bool CGlentaTreeListCtrl::Expand(HTREEITEM item, int code)
{
    return m_tree->Expand(item, code);
}

int CGlentaTreeListCtrl::scrollPosition() const
{
    // While all columns fit, the offset is 0 whatever the bar says.
    return viewport()->width() < m_contentWidth ? horizontalScrollBar()->value() : 0;
}

HTREEITEM CGlentaTreeListCtrl::HitTest(const QPoint& point, quint32* flags) const
{
    _CTVHITTESTINFO info;
    info.pt = point;
    const HTREEITEM item = HitTest(&info);
    if (flags)
        *flags = info.flags;
    return item;
}

HTREEITEM CGlentaTreeListCtrl::HitTest(_CTVHITTESTINFO* info) const
{
    if (!info)
        return 0;
    // Takes the point from the owner's viewport to the tree's: the sideways shift is added and the
    // header's height taken off. Points on the header get a negative y, which the tree reports as
    // above its rows.
    const QPoint tree(info->pt.x() + scrollPosition(), info->pt.y() - m_headerHeight);
    quint32 flags = 0;
    info->hItem = m_tree->HitTest(tree, &flags);
    info->iSubItem = 0;
    if (flags & (TVHT_ONITEMLABEL | TVHT_ONITEMRIGHT)) {
        // The tree knows only the label of column 0, so the column is searched here. It stays -1
        // right of the last column, whereas hits on the indent or the button keep column 0.
        info->iSubItem = -1;
        int start = 0;
        for (int c = 0; c < GetColumnCount(); ++c) {
            const int width = GetColumnWidth(c);
            // Both ends count, and the first match wins, so a border pixel belongs to the column
            // on its left. With widths of 100 and 80, x = 100 is column 0 and x = 101 is column 1.
            if (tree.x() >= start && tree.x() <= start + width) {
                info->iSubItem = c;
                // A hit in any column is reported as a label hit, even where the tree itself saw
                // only the space to the right of its label.
                flags = TVHT_ONITEMLABEL;
                break;
            }
            start += width;
        }
    }
    info->flags = flags;
    return info->hItem;
}

QString CGlentaTreeListCtrl::GetItemText(HTREEITEM item, int column) const
{
    return ColumnText(m_tree->GetItemText(item), column);
}

bool CGlentaTreeListCtrl::SetItemText(HTREEITEM item, int column, const QString& text)
{
    if (!m_tree->model().contains(item))
        return false;
    // All columns share one string, so it is rebuilt with just this column's part replaced.
    return m_tree->SetItemText(item, ReplaceColumnText(m_tree->GetItemText(item), column, text, GetColumnCount()));
}

void CGlentaTreeListCtrl::SetFont(const QFont& font, bool redraw)
{
    m_font = font;
    setFont(font);
    m_header->setFont(font);
    m_tree->setTreeFont(font);
    // The header's height comes from the box of a capital letter plus 7 pixels. RepositionControls
    // below places the tree under it and so must run after this.
    m_headerHeight = QFontMetrics(font).boundingRect(QStringLiteral("A")).height() + 7;
    m_header->setFixedHeight(m_headerHeight);
    RepositionControls();
    if (redraw)
        m_tree->viewport()->update();
}

void CGlentaTreeListCtrl::CreateFunsionRow(HTREEITEM item, int state)
{
    m_cells.createRow(item, state, GetColumnCount());
    RedrawItem(item);
}

int CGlentaTreeListCtrl::CreateFunsionItem(HTREEITEM item, int column, int state)
{
    m_cells.createItem(item, column, state);
    RedrawItem(item);
    return 0;
}

void CGlentaTreeListCtrl::SetFunsionItemState(HTREEITEM item, int column, int state)
{
    // Redraws only if setState reports a result that calls for it, which spares needless paints
    // when states are set often.
    if (m_cells.setState(item, column, state))
        RedrawItem(item);
}

int CGlentaTreeListCtrl::IsFunsionItem(HTREEITEM item, int column) const
{
    return m_cells.isFunsion(item, column) ? 1 : 0;
}

void CGlentaTreeListCtrl::RedrawItem(HTREEITEM item)
{
    m_tree->redrawItem(item);
}

void CGlentaTreeListCtrl::UpdateColumns()
{
    m_contentWidth = 0;
    for (const Column& column : m_columns)
        m_contentWidth += column.width;
    m_tree->setColumnZeroWidth(GetColumnWidth(0));
    // The range comes before the positions: a smaller range can pull the scroll value back, and
    // RepositionControls reads that value.
    UpdateScroller();
    RepositionControls();
}

void CGlentaTreeListCtrl::UpdateScroller()
{
    const int w = viewport()->width();
    // Columns 500 wide in a viewport of 300 give a range of 0 to 200. When everything fits the
    // range is 0 and there is nothing to scroll.
    horizontalScrollBar()->setRange(0, std::max(0, m_contentWidth - w));
    horizontalScrollBar()->setPageStep(w);
}

void CGlentaTreeListCtrl::RepositionControls()
{
    const int w = viewport()->width();
    const int h = viewport()->height();
    const int x = scrollPosition();
    // Both widgets move left by x and grow by x, so their right edge stays on the viewport's edge.
    // With a width of 300 and a scroll position of 50 they start at -50 and are 350 wide, which
    // keeps the tree's vertical bar in view.
    m_header->setGeometry(-x, 0, w + x, m_headerHeight);
    m_tree->setGeometry(-x, m_headerHeight, w + x, std::max(0, h - m_headerHeight));
}

void CGlentaTreeListCtrl::UpdateFocusCell(const QPoint& point, MouseMessage message)
{
    _CTVHITTESTINFO info;
    info.pt = point;
    HitTest(&info);
    // Only a press chooses the sort column, so hovering over other columns does not change it. The
    // value can be -1 when the press is right of the last column.
    if (message == MouseMessage::Press)
        m_tree->setSortColumn(info.iSubItem);
    // The cell states decide what follows: which items to redraw, and whether the selection is
    // dropped. Passing item 0 for a point off the rows lets them end an earlier hover.
    const auto result = m_cells.updateFocus(info.hItem, info.iSubItem, message);
    if (result.clearSelection)
        m_tree->SelectItem(0);
    for (HTREEITEM item : result.redraw)
        RedrawItem(item);
}

void CGlentaTreeListCtrl::FillColorCell(QPainter& painter, const QRect& rect, QColor top, QColor bottom)
{
    CGlentaListCtrl::FillColorCell(painter, rect, top, bottom);
}

namespace {

struct Fill
{
    QColor top, bottom;
};

const Fill kHighLight{QColor(255, 238, 221), QColor(221, 204, 187)};

Fill buttonStateFill(int state)
{
    // The one table of state colours, read for the fill as well as for the average that the text
    // colour is chosen by, so the two cannot drift apart. States not listed get a grey fill.
    switch (state) {
    case FunsionButton:
        return {QColor(254, 254, 254), QColor(169, 219, 246)};
    case FunsionHover:
        return {QColor(253, 253, 253), QColor(121, 170, 249)};
    case FunsionPressed:
        return {QColor(253, 253, 253), QColor(0, 170, 249)};
    case FunsionBlue:
        return {QColor(214, 238, 251), QColor(169, 219, 246)};
    case FunsionRed:
        return {QColor(253, 221, 238), QColor(245, 160, 206)};
    default:
        return {QColor(255, 255, 255), QColor(220, 220, 220)};
    }
}

QColor middle(const Fill& f)
{
    // Averages each channel to one colour that stands for the gradient when choosing readable
    // text. For kHighLight this gives (255 + 221) / 2 = 238, (238 + 204) / 2 = 221 and (221 + 187)
    // / 2 = 204.
    return QColor((f.top.red() + f.bottom.red()) / 2, (f.top.green() + f.bottom.green()) / 2,
                  (f.top.blue() + f.bottom.blue()) / 2);
}

} // namespace

void CGlentaTreeListCtrl::FillHighLight(QPainter& painter, const QRect& rect)
{
    FillColorCell(painter, rect, kHighLight.top, kHighLight.bottom);
}

void CGlentaTreeListCtrl::FillButtonState(QPainter& painter, const QRect& rect, int state)
{
    const Fill f = buttonStateFill(state);
    FillColorCell(painter, rect, f.top, f.bottom);
}

QColor CGlentaTreeListCtrl::HighLightColour()
{
    return middle(kHighLight);
}

QColor CGlentaTreeListCtrl::ButtonStateColour(int state)
{
    return middle(buttonStateFill(state));
}

void CGlentaTreeListCtrl::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Widening the view can shrink the range and with it the scroll value, so the range is set
    // before the widgets are placed.
    UpdateScroller();
    RepositionControls();
}

void CGlentaTreeListCtrl::scrollContentsBy(int, int)
{
    // Scrolling moves the header and the tree as whole widgets; the rows need no offset of their
    // own when drawn.
    RepositionControls();
}
