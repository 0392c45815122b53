/*
 * Fits a straight line to closes while tracking the extremes of the range, and trims or prolongs
 * lines to suit a pane. The fit works on bar positions and values, the two line routines on screen
 * points, so a fitted line has to be converted to pixels in between.
 */
#include "PAidRegression.h"

#include "PAidGeometry.h"

using aid::R;
using aid::Real;
using aid::Trunc;

std::optional<RegressionFit> FitRegression(int i1, int i2, const std::function<RegressionBar(int)>& bar)
{
    if (i1 >= i2)
        return std::nullopt;
    double sx = 0, sxx = 0, sy = 0, sxy = 0;
    RegressionFit fit;
    for (int i = i1; i <= i2; ++i) {
        const RegressionBar b = bar(i);
        const double x = static_cast<double>(i) - i1;
        sx += x;
        sxx += x * x;
        sy += b.close;
        sxy += b.close * x;
        if (i == i1 || b.high > fit.high) {
            fit.high = b.high;
            fit.highPos = i;
        }
        if (i == i1 || b.low < fit.low) {
            fit.low = b.low;
            fit.lowPos = i;
        }
    }
    const double n = static_cast<double>(i2) - i1 + 1;
    // For i1 = 5 and i2 = 7 the offsets are 0, 1 and 2: n = 3, sx = 3, sxx = 5, so d = 15 - 9 = 6.
    const double d = n * sxx - sx * sx;
    if (d == 0)
        return std::nullopt;
    fit.slope = (n * sxy - sx * sy) / d;
    fit.first = (sy - sx * fit.slope) / n;
    fit.last = fit.first + (static_cast<double>(i2) - i1) * fit.slope;
    fit.intercept = fit.first - static_cast<double>(i1) * fit.slope;
    return fit;
}

void ClipVertically(TPoint& a, TPoint& b, const TRect& pane)
{
    // Reads the current end points, so each x below has to be worked out before its y is
    // overwritten.
    auto factor = [&] { return a.y == b.y ? Real(0) : (R(b.x) - a.x) / (R(b.y) - a.y); };
    const int T = pane.Top, B1 = pane.Bottom - 1;
    if (a.y < T) {
        a.x = Trunc(R(b.x) - (R(b.y) - T) * factor());
        a.y = T;
    } else if (b.y < T) {
        b.x = Trunc(R(a.x) + (R(T) - a.y) * factor());
        b.y = T;
    }
    if (a.y < pane.Bottom && b.y >= pane.Bottom) {
        b.x = Trunc(R(a.x) + (R(B1) - a.y) * factor());
        b.y = B1;
    } else if (a.y >= pane.Bottom) {
        a.x = Trunc(R(b.x) - (R(b.y) - B1) * factor());
        a.y = B1;
    }
}

TPoint ExtendToRightEdge(const TPoint& a, const TPoint& b, const TRect& pane)
{
    const Real x1 = a.x, y1 = a.y, x2 = b.x, y2 = b.y;
    // A vertical line has no slope to follow and keeps a.y. From (0, 50) through (10, 40), Right =
    // 100 gives y = -50; with Top = 0 the next step moves the end to (50, 0).
    TPoint e{pane.Right, b.x == a.x ? a.y : Trunc(y1 - (R(pane.Right) - x1) * (y1 - y2) / (x2 - x1))};
    if (e.y < pane.Top) {
        e.y = pane.Top;
        e.x = a.y == b.y ? a.x : Trunc(x1 + (y1 - pane.Top) * (x2 - x1) / (y1 - y2));
    } else if (e.y > pane.Bottom) {
        e.y = pane.Bottom;
        e.x = a.y == b.y ? a.x : Trunc(x1 + (R(pane.Bottom) - y1) * (x2 - x1) / (y2 - y1));
    }
    return e;
}
