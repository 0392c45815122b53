/*
 * Keeps small dialogs docked to the edges of the dialog that carries them. A move of a carried
 * dialog goes through SnapToHost(), which stores the side and offset that SnapToCarrier() works
 * out; when the carrier moves or resizes, MoveDockedDialogs() turns those stored values back into
 * a position. AttachDialog() and setCarrier() set the two ends of the link separately, and neither
 * end owns the other.
 */
#include "frame/DockableDialog.h"

#include <QMoveEvent>
#include <QResizeEvent>

#include <algorithm>
#include <cstdlib>

namespace {
constexpr int kSnap = 20;
// The comparison is strict: a gap of 19 pixels snaps, 20 does not.
bool near(int a, int b) { return std::abs(a - b) < kSnap; }
} // namespace

SnapResult SnapToCarrier(const QRect& requested, const QSize& current, const QRect& carrier)
{
    int x = requested.x(), y = requested.y(), cx = requested.width(), cy = requested.height();
    const int right = x + cx, bottom = y + cy;
    const int L = carrier.x(), T = carrier.y(), R = carrier.x() + carrier.width(), B = carrier.y() + carrier.height();
    const bool resized = cx != current.width() || cy != current.height();
    SnapResult out;
    out.rect = requested;

    // Clear of the carrier above or below, so a horizontal edge is tried; otherwise the heights
    // overlap and a side edge is. With a carrier at (100, 100) of 400x300, a 200x100 dialog moved
    // to (110, -10) has its bottom at 90, snaps to y = 0 and x = 100, and gets offset 0.
    if (y <= T - cy || y >= B) {
        if (x <= L - cx || x >= R)
            return out;
        if (near(bottom, T)) {
            out.side = DockSide::Above;
            // A resize keeps the far edge and stretches to the carrier; a move keeps the size and
            // shifts.
            if (resized) cy = T - y; else y = T - cy;
        } else if (near(y, B)) {
            out.side = DockSide::Below;
            y = B;
            if (resized) cy = bottom - B;
        } else {
            return out;
        }
        out.snapped = true;
        if (near(x, L)) {
            x = L;
            if (resized) cx = right - L;
        }
        // right still holds the requested edge, so when both ends are near, a plain move lines up
        // with the right one.
        if (near(right, R)) {
            if (resized) cx = R - x; else x = requested.x() + R - right;
        }
        out.offset = x - L;
    } else {
        if (near(right, L)) {
            out.side = DockSide::Left;
            if (resized) cx = L - x; else x = L - cx;
        } else if (near(x, R)) {
            out.side = DockSide::Right;
            x = R;
            if (resized) cx = right - R;
        } else {
            return out;
        }
        out.snapped = true;
        if (near(y, T)) {
            y = T;
            if (resized) cy = bottom - T;
        }
        if (near(bottom, B)) {
            if (resized) cy = B - y; else y = requested.y() + B - bottom;
        }
        out.offset = y - T;
    }
    out.rect = QRect(x, y, cx, cy);
    return out;
}

QPoint CarriedPosition(const QRect& carrier, const QSize& size, int side, int offset)
{
    const int L = carrier.x(), T = carrier.y(), R = carrier.x() + carrier.width(), B = carrier.y() + carrier.height();
    switch (side) {
    case DockSide::Left: return {L - size.width(), T + offset};
    case DockSide::Right: return {R, T + offset};
    case DockSide::Above: return {L + offset, T - size.height()};
    case DockSide::Below: return {L + offset, B};
    default: return {};
    }
}

CDockableDialog::CDockableDialog(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags) {}

CDockableDialog::~CDockableDialog()
{
    if (m_carrier)
        m_carrier->DetachDialog(this);
    // Links that point to another carrier by now are left as they are.
    for (auto* d : m_carried)
        if (d->m_carrier == this)
            d->m_carrier = nullptr;
    m_carried.clear();
}

void CDockableDialog::AttachDialog(CDockableDialog* dialog)
{
    if (dialog && std::find(m_carried.begin(), m_carried.end(), dialog) == m_carried.end())
        m_carried.push_back(dialog);
}

void CDockableDialog::DetachDialog(CDockableDialog* dialog)
{
    m_carried.erase(std::remove(m_carried.begin(), m_carried.end(), dialog), m_carried.end());
}

QRect CDockableDialog::SnapToHost(const QRect& requested)
{
    m_offset = 0;
    m_side = DockSide::Free;
    m_snapped = false;
    if (!m_carrier)
        return requested;
    const SnapResult r = SnapToCarrier(requested, frameGeometry().size(), m_carrier->frameGeometry());
    m_offset = r.offset;
    m_side = r.side;
    m_snapped = r.snapped;
    return r.rect;
}

void CDockableDialog::MoveDockedDialogs()
{
    const QRect mine = frameGeometry();
    for (auto* d : m_carried) {
        if (!d->m_snapped)
            continue;
        // The flag makes the moveEvent() that move() triggers skip snapping, which would otherwise
        // rewrite the side and offset being followed.
        d->m_following = true;
        d->move(CarriedPosition(mine, d->frameGeometry().size(), d->m_side, d->m_offset));
        d->m_following = false;
    }
}

void CDockableDialog::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    if (m_carrier && !m_following && isVisible()) {
        const QRect wanted = frameGeometry();
        // frameGeometry() already has the new size here, so this path is never taken for a resize.
        const QRect taken = SnapToHost(wanted);
        if (taken != wanted) {
            m_following = true;
            move(taken.topLeft());
            m_following = false;
        }
    }
    if (!m_carried.empty())
        MoveDockedDialogs();
}

void CDockableDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Right and Below positions depend on the carrier's size, so a resize alone displaces them.
    if (!m_carried.empty())
        MoveDockedDialogs();
}
