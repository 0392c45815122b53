#pragma once

#include <QPoint>
#include <QRect>
#include <QRegion>

class QPainter;

// The crosshair of the chart view. The chart itself lies in a cached picture; the
// crosshair is stroked over it on the window (light grey, XOR-combined so that it shows
// on any colour) and taken away by showing the picture again where it lay. It keeps
// where it was last drawn so the view can repaint exactly the strips it covered.
class PCrossLine {
public:
    // 0 cross, 1 horizontal line only, 2 vertical line only, 3 none.
    int type = 0;
    // Set while the chart shows a mouse cursor of its own (a drawing tool): nothing is
    // stroked, but the drawing state runs as if it were.
    bool hidden = false;
    bool enabled = true;

    // Strokes the lines at the point when it lies in the clip (edges included); false,
    // nothing stroked, outside. Type 3 strokes nothing but answers true.
    bool Paint(QPainter& painter, QPoint point, const QRect& clip) const;

    // Records the crosshair at a new place (the drawn flag becomes whether it shows there).
    // Returns the strips to repaint: those of the old place and of the new one.
    QRegion Draw(QPoint point, const QRect& clip);
    // Forgets the drawn crosshair; returns the strips it covered.
    QRegion Erase();

    bool Drawn() const { return m_drawn; }
    QPoint Point() const { return m_point; }
    const QRect& Clip() const { return m_clip; }

    // The one-pixel strips a crosshair of this type covers at the point.
    QRegion Strips(QPoint point, const QRect& clip) const;

private:
    bool m_drawn = false;
    QPoint m_point;
    QRect m_clip;
};
