#pragma once

#include "PTPoint.h"

#include <optional>
#include <vector>

// Geometry of the curve tools on screen points, apart from drawing.

// The sine wave through P1 whose quarter period ends a pixel short of P2:
// y(x) = y1 + trunc(sin((x - x1) * 3.14159 / (2 * x2 - 2 * x1)) * (y2 - y1)). With
// x1 = x2 the wave degenerates to the vertical span y1 +- |y2 - y1| at x1.
class SineWave {
public:
    SineWave(const TPoint& p1, const TPoint& p2) : m_p1(p1), m_p2(p2) {}

    bool IsVertical() const { return m_p1.x == m_p2.x; }
    // The wave's y at a screen x (not vertical), saturated to the screen range.
    int YAt(long long x) const;
    // YAt of every x in [from, to), in order, for drawing: the same values, found by
    // turning the sine from one column to the next instead of one sine per column.
    std::vector<int> YAcross(long long from, long long to) const;
    // The vertical span's ends, (x1, y1 + |A|) and (x1, y1 - |A|), saturated.
    TPoint SpanLow() const;
    TPoint SpanHigh() const;
    // True when the point lies within 3 px of the wave (or the vertical span), and no
    // farther from y1 than the amplitude.
    bool IsNear(const TPoint& point) const;

private:
    TPoint m_p1, m_p2;
};

// The half ellipse from P1 through its apex P2 to the mirror image of P1: centre C and
// signed radii rx = x2 - x1, ry = y2 - y1. With rx * ry <= 0 it is the half between
// x = cx and x = cx + rx (centre (x1, y2)); otherwise the half between y = cy and
// y = cy + ry (centre (x2, y1)).
class HalfEllipse {
public:
    // Empty when the anchors share an x or a y.
    static std::optional<HalfEllipse> Through(const TPoint& p1, const TPoint& p2);

    TPoint Centre() const { return m_centre; }
    int RadiusX() const { return m_rx; }
    int RadiusY() const { return m_ry; }
    bool SpansX() const { return static_cast<long long>(m_rx) * m_ry <= 0; }
    // The ellipse's bounding box, saturated to the screen range.
    TRect Box() const;
    // The radials the arc runs between, counter-clockwise on screen.
    TPoint ArcStart() const;
    TPoint ArcEnd() const;
    // True when the point lies within 3 px of the half ellipse.
    bool IsNear(const TPoint& point) const;

private:
    TPoint m_centre{};
    int m_rx = 0;
    int m_ry = 0;
};
