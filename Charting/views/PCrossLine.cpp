/*
 * Works out the one-pixel strips a crosshair covers and XORs them onto a painter, remembering the
 * last place recorded. Draw and Erase only update that record and return the region to repaint;
 * pixels change when Paint is called. Strips and Paint build the same rectangles, so both must
 * change together or stale lines stay behind.
 */
#include "PCrossLine.h"

#include <QPainter>

namespace {
// Edges included: the clip's right and bottom lines belong to it.
bool inClip(QPoint p, const QRect& clip)
{
    // QRect::right() is left + width - 1, so this reaches one pixel further: left 10 and width 100
    // accept x up to 110.
    return p.x() >= clip.left() && p.x() <= clip.left() + clip.width() && p.y() >= clip.top() &&
           p.y() <= clip.top() + clip.height();
}
} // namespace

QRegion PCrossLine::Strips(QPoint point, const QRect& clip) const
{
    QRegion strips;
    if (!inClip(point, clip) || type == 3)
        return strips;
    if (type == 0 || type == 1)
        strips += QRect(clip.left(), point.y(), clip.width(), 1);
    if (type == 0 || type == 2)
        strips += QRect(point.x(), clip.top(), 1, clip.height());
    return strips;
}

bool PCrossLine::Paint(QPainter& painter, QPoint point, const QRect& clip) const
{
    if (!inClip(point, clip))
        return false;
    if (type == 3 || hidden)
        return true;
    painter.save();
    painter.setClipRect(clip, Qt::IntersectClip);
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    const QColor grey(192, 192, 192);
    if (type == 0 || type == 1)
        painter.fillRect(QRect(clip.left(), point.y(), clip.width(), 1), grey);
    // For type 0 the crossing pixel is XORed twice and so keeps the picture's colour.
    if (type == 0 || type == 2)
        painter.fillRect(QRect(point.x(), clip.top(), 1, clip.height()), grey);
    painter.restore();
    return true;
}

QRegion PCrossLine::Draw(QPoint point, const QRect& clip)
{
    QRegion dirty;
    if (!enabled)
        return dirty;
    // The old strips must be taken before the record is overwritten.
    if (m_drawn)
        dirty += Strips(m_point, m_clip);
    m_point = point;
    m_clip = clip;
    m_drawn = inClip(point, clip);
    if (m_drawn)
        dirty += Strips(point, clip);
    return dirty;
}

QRegion PCrossLine::Erase()
{
    QRegion dirty;
    if (enabled && m_drawn)
        dirty = Strips(m_point, m_clip);
    m_drawn = false;
    return dirty;
}
