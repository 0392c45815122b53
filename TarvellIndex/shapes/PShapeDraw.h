#pragma once

#include "PTPoint.h"
#include "platform/gdi/DeviceContext.h"

#include <vector>

// Drawing routines shared by the shapes; each restores every object and mode it
// changes before it returns.

// The selection mark: a 7x7 white frame drawn in XOR mode around the point; drawing it
// twice leaves the picture as it was.
void DrawXorMark(platform::gdi::DeviceContext& dc, const TPoint& point);
void DrawLine(platform::gdi::DeviceContext& dc, const TPoint& from, const TPoint& to, platform::gdi::COLORREF color,
              int width);
// Solid lines through the points in order (the last point's pixel left out).
void DrawPolyline(platform::gdi::DeviceContext& dc, const std::vector<TPoint>& points, platform::gdi::COLORREF color,
                  int width);
// A dotted line of width 1 on a transparent background.
void DrawDotLine(platform::gdi::DeviceContext& dc, const TPoint& from, const TPoint& to,
                 platform::gdi::COLORREF color);
void DrawFilledRect(platform::gdi::DeviceContext& dc, const TRect& rect, platform::gdi::COLORREF penColor,
                    int penWidth, platform::gdi::COLORREF brushColor);
void DrawFrameRect(platform::gdi::DeviceContext& dc, const TRect& rect, platform::gdi::COLORREF color, int width);
// Fills the pixels of rect that lie in none of the holes (which may overlap one another
// and reach outside rect), each pixel once.
void FillRectExcept(platform::gdi::DeviceContext& dc, const TRect& rect, platform::gdi::COLORREF color,
                    const std::vector<TRect>& holes);

// Hit routines on screen points (computed in 64 bits).
// Within 3 pixels in both x and y.
bool IsNearPoint(const TPoint& p, const TPoint& q);
// Within the segment's x and y ranges (ends included) and at most 3 pixels from the
// line through a and b; a zero-length segment is IsNearPoint.
bool IsNearSegment(const TPoint& p, const TPoint& a, const TPoint& b);
