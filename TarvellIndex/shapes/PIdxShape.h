#pragma once

#include "PShape.h"

#include <wkl/common/PMustInitObj.h>

// The plot shape of one indicator line: a shape whose points (in ascending bar order)
// are the line's values, with the window of points inside the visible bars, the highest
// and lowest visible point, and a selected state that puts XOR marks on the points.
class PIdxShape : public PShape {
public:
    PIdxShape() = default;

    void AddPoint(const PTPoint::PTIndexPoint& point) override;
    void AddPoint(const TPoint& point) override;
    void EditPoint(int index, const PTPoint::PTIndexPoint& point) override;
    void EditPoint(int index, const TPoint& point) override;
    void ClearPoints() override;
    // Drops the points of bar `bar` and the bars after it (the points are in ascending
    // bar order), for a line that takes its points again from there; the window and the
    // range are taken again from the points left when a dropped point was in the window.
    void DropPointsFrom(int bar);
    // A plot shape keeps the screen halves current only for its visible window, and
    // works them out when it draws or is hit-tested (a series of thousands of points is
    // laid out again at every scroll and every tick, but only the visible ones are
    // drawn). Screen halves of points outside the window may be stale.
    void SetDataRect(const PTDataRect& rect) override;
    void SetScreenRect(const TRect& rect) override;

    // Finds the window [begin, end) of points in [first visible bar, last visible bar)
    // and its highest and lowest point (the leftmost among equals).
    virtual void RecalcValueRange();
    // Takes one added or edited point into the window and the range.
    virtual void ExtendValueRange(int position);

    // First bar, last bar (exclusive) and bar width; recomputes the window and range.
    void SetVisibleRange(int firstBar, int lastBar, float barWidth);
    bool HasVisibleRange() const
    {
        return m_firstBar.IsInitialized() && m_lastBar.IsInitialized() && m_barWidth.IsInitialized();
    }
    bool HasValueRange() const { return m_highest.IsInitialized() && m_lowest.IsInitialized(); }
    float GetMaxValue() const { return m_highest.Get().value; }
    float GetMinValue() const { return m_lowest.Get().value; }
    const PTPoint::PTIndexPoint& GetHighestPoint() const { return m_highest.Get(); }
    const PTPoint::PTIndexPoint& GetLowestPoint() const { return m_lowest.Get(); }
    unsigned GetWindowBegin() const { return m_begin; }
    unsigned GetWindowEnd() const { return m_end; }
    float GetBarWidth() const { return m_barWidth.Get(); }

    // The line colour of the styles that have one (0, 2 to 5) and the colour override of
    // the price charts; the other shapes ignore it.
    virtual void SetLineColor(COLORREF) {}

    void SetSelected(bool selected) { m_selected = selected; }
    bool IsSelected() const { return m_selected; }
    // The decimals of the price labels the shape draws (its chart's, 0 to 15).
    void SetDecimals(int decimals) { m_decimals = decimals; }
    int GetDecimals() const { return m_decimals; }
    // XOR marks on the visible points, at most one per 20 px, on the last point of a bar.
    void DrawSelectionMarks(DeviceContext& dc);

protected:
    // Brings the screen halves of the visible window up to date.
    void ensureScreen();
    bool windowEmpty() const { return m_begin >= m_end || m_end > m_points.size(); }
    // Bar centre: x plus half the bar width, truncated toward zero.
    int centreX(int x) const;
    // Screen point of a data point; false when the rectangles do not allow it.
    bool toScreen(int bar, float value, TPoint& out) const;
    // The line across the data rectangle at a value (solid or dotted).
    void drawFullWidth(DeviceContext& dc, float value, COLORREF color, bool dotted) const;

    PMustInitObj<int> m_firstBar;
    PMustInitObj<int> m_lastBar;
    PMustInitObj<float> m_barWidth;
    unsigned m_begin = 0;
    unsigned m_end = 0;
    PMustInitObj<PTPoint::PTIndexPoint> m_highest;
    PMustInitObj<PTPoint::PTIndexPoint> m_lowest;
    bool m_selected = false;
    bool m_screenDirty = true;
    int m_decimals = 5;
};
