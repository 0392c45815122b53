#pragma once

#include "PSeriesTail.h"
#include "PTPoint.h"
#include "platform/gdi/DeviceContext.h"

#include <vector>

using platform::gdi::COLORREF;
using platform::gdi::DeviceContext;

// The root of everything drawn on an indicator pane: a list of points and the two
// rectangles (visible data window, screen rectangle of the pane) that the owning
// indicator hands it. Whenever both rectangles are set, every point's screen half is
// the conversion of its data half.
class PShape {
public:
    PShape() = default;
    virtual ~PShape() = default;
    PShape(const PShape&) = default;
    PShape& operator=(const PShape&) = default;

    virtual bool Draw(DeviceContext& dc) = 0;
    // 0 when the point does not hit the shape, else a shape-specific part code.
    virtual int HitTest(const TPoint& point) = 0;

    virtual void AddPoint(const PTPoint::PTIndexPoint& point);
    // Both rectangles must be set (else the must-initialise text is thrown and nothing
    // is appended).
    virtual void AddPoint(const TPoint& point);
    virtual void EditPoint(int index, const PTPoint::PTIndexPoint& point);
    virtual void EditPoint(int index, const TPoint& point);
    virtual void ClearPoints();
    virtual void SetDataRect(const PTDataRect& rect);
    virtual void ResetDataRect();
    virtual void SetScreenRect(const TRect& rect);
    virtual void ResetScreenRect();

    // Room for n points (a calculation that knows its point count) and some more, so
    // that the points of the next bars go in without a copy of all of them.
    void ReservePoints(size_t n) { ReserveAtLeast(m_points, n); }

    PTPoint GetPoint(int index) const;
    int GetPointCount() const { return static_cast<int>(m_points.size()); }

    bool HasDataRect() const { return m_dataRect.IsInitialized(); }
    bool HasScreenRect() const { return m_screenRect.IsInitialized(); }
    const PTDataRect& GetDataRect() const { return m_dataRect.Get(); }
    const TRect& GetScreenRect() const { return m_screenRect.Get(); }
    // Both rectangles set and a conversion between them possible.
    bool IsUsable() const;

protected:
    // Recomputes the screen half of every point (both rectangles set).
    void recalcAllScreen();

    std::vector<PTPoint> m_points;
    PMustInitObj<PTDataRect> m_dataRect;
    PMustInitObj<TRect> m_screenRect;
};
