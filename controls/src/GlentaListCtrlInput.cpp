/*
 * Turns Qt events into changes of row selection, cell states and editors, and into the itemClicked
 * and itemDoubleClicked signals. A click spans two handlers: the press stores the row's id and
 * whether the row was already selected, and the release acts only when it lands on a row with the
 * same id. Rows are remembered by id and not by index because the rows may change between events.
 * The last mouse position is kept for the timer handler, which has no position of its own.
 */
#include "GlentaCtrl/GlentaListCtrl.h"

#include "GlentaCtrl/GlentaMessages.h"

#include "OwnerDrawn.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QTimerEvent>

using glenta::CellKey;
using glenta::eventPoint;

// Events --------------------------------------------------------------------------------

bool CGlentaListCtrl::event(QEvent* event)
{
    if (event->type() == glenta::glentaEventType(glenta::WM_CELL_RETURN)) {
        comboReturn();
        return true;
    }
    return QAbstractScrollArea::event(event);
}

void CGlentaListCtrl::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    CloseCtrlWnd();
    updateScrollBars();
    updateHeaderGeometry();
    viewport()->update();
}

void CGlentaListCtrl::scrollContentsBy(int, int)
{
    CloseCtrlWnd();
    endLabelEdit(true);
    m_header->setOffset(horizontalScrollBar()->value());
    viewport()->update();
}

void CGlentaListCtrl::mouseMoveEvent(QMouseEvent* event)
{
    const auto [row, column] = HitTest(eventPoint(event));
    m_lastMouse = eventPoint(event);
    if (row < 0 || column < 0)
        return;
    if (m_states.hover(CellKey{m_rows[static_cast<size_t>(row)].id, column}))
        RedrawItem(row);
}

void CGlentaListCtrl::leaveEvent(QEvent* event)
{
    m_lastMouse = QPoint(-1, -1);
    QAbstractScrollArea::leaveEvent(event);
}

void CGlentaListCtrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    setFocus();
    m_dblClick = false;
    const QPoint point = eventPoint(event);
    m_lastMouse = point;
    const auto [row, column] = HitTest(point);
    if (row < 0) {
        for (int i = 0; i < GetItemCount(); ++i)
            if (m_rows[static_cast<size_t>(i)].selected)
                SetSelected(i, false);
        // Zero means that no press is pending, so the release that follows finds no matching row
        // and does nothing.
        m_pressRowId = 0;
        return;
    }
    Row& r = m_rows[static_cast<size_t>(row)];
    m_pressRowId = r.id;
    // Has to be read before the row is marked selected below: the release opens the label editor
    // only on a row that was selected before the press.
    m_pressWasSelected = r.selected;
    // The first 16 pixels count as the check box, measured from the row's left edge and not the
    // viewport's.
    if ((m_extendedStyle & glenta::LVS_EX_CHECKBOXES) && point.x() - GetItemRect(row).left() < 16) {
        r.checked = !r.checked;
    }
    if (column >= 0)
        m_states.press(CellKey{r.id, column});
    for (int i = 0; i < GetItemCount(); ++i)
        if (i != row && m_rows[static_cast<size_t>(i)].selected)
            SetSelected(i, false);
    r.selected = true;
    RedrawItem(row);
}

void CGlentaListCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    const QPoint point = eventPoint(event);
    const auto [row, column] = HitTest(point);
    const bool dblClick = m_dblClick;
    m_dblClick = false;
    if (row < 0 || m_pressRowId != m_rows[static_cast<size_t>(row)].id) {
        m_pressRowId = 0;
        return;
    }
    m_pressRowId = 0;
    const quint64 id = m_rows[static_cast<size_t>(row)].id;
    // Qt sends press, release, double-click, release. The flag set by the double-click handler
    // keeps that second release from giving a second click notice.
    if (!dblClick) {
        // The list's click notice: the combo editor, the button look, then the owner.
        ShowCtrlWnd(row, column);
        if (column >= 0)
            m_states.click(CellKey{id, column});
        if (m_editLabels && m_pressWasSelected && column >= 0 && !IsCtrlItem(row, column))
            EditLabel(row, column);
        emit itemClicked(row, column);
    }
    const int now = rowIndexOf(id); // the owner may have changed the rows
    if (now >= 0 && column >= 0)
        m_states.release(CellKey{id, column});
    RedrawItem(now);
}

void CGlentaListCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const auto [row, column] = HitTest(eventPoint(event));
    m_dblClick = true;
    if (row < 0)
        return;
    // Qt delivers a double-click in place of the second press, and the first release has cleared
    // the id. Without this line the closing release would return early and leave the cell's press
    // unreleased.
    m_pressRowId = m_rows[static_cast<size_t>(row)].id;
    emit itemDoubleClicked(row, column);
}

void CGlentaListCtrl::timerEvent(QTimerEvent* event)
{
    auto it = m_timerKeys.find(event->timerId());
    if (it == m_timerKeys.end()) {
        QAbstractScrollArea::timerEvent(event);
        return;
    }
    const CellKey key = it->second.first;
    const auto [row, column] = HitTest(m_lastMouse);
    // Compared by row id, so a row that has moved under the pointer is not taken for the timer's
    // cell.
    const bool over = row >= 0 && column == key.column && m_rows[static_cast<size_t>(row)].id == key.row;
    if (m_states.expire(key, over))
        RedrawItem(rowIndexOf(key.row));
}
