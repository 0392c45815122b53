/*
 * Converts a chart point between data terms (bar index and value) and screen pixels, scaled by a
 * data rectangle and a pane rectangle. Both directions ask IsUsable first, then scale linearly,
 * round with PNearest and store the result in the point. On unusable rectangles ToScreen resets
 * the screen point, while ToData leaves the data point as it was.
 */
#include "PTPoint.h"

#include <cmath>
#include <cstdint>

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. NaN and large values are handled
// before the cast, which is undefined for values an int cannot hold.
int PNearest(double q)
{
    if (std::isnan(q))
        return 0;
    double n = q > 0 ? q + 0.5 : q - 0.5;
    if (n >= PTPoint::kScreenLimit)
        return PTPoint::kScreenLimit;
    if (n <= -PTPoint::kScreenLimit)
        return -PTPoint::kScreenLimit;
    return static_cast<int>(n); // truncation toward zero
}

bool PTPoint::IsUsable(const PTDataRect& d, const TRect& r)
{
    // The subtraction is done in long long so that extreme coordinates cannot overflow; an
    // inverted rectangle gives a negative size and is refused too.
    const long long w = static_cast<long long>(r.Right) - r.Left;
    const long long h = static_cast<long long>(r.Bottom) - r.Top;
    if (w < 2 || h < 2)
        return false;
    if (d.lastBar == d.firstBar)
        return false;
    const double span = static_cast<double>(d.bottomValue) - d.topValue;
    return span != 0.0 && std::isfinite(span);
}

bool PTPoint::ToScreen(const PTDataRect& d, const TRect& r)
{
    const PTIndexPoint& p = Data();
    if (!IsUsable(d, r)) {
        m_screen.Reset();
        return false;
    }
    const long double w = static_cast<long double>(r.Right) - r.Left;
    const long double h = static_cast<long double>(r.Bottom) - r.Top;
    const float qx = static_cast<float>((static_cast<long double>(p.index) - d.firstBar) * w /
                                        (static_cast<long double>(d.lastBar) - d.firstBar));
    // The value is measured up from Bottom: with values 1.0 to 2.0 over pixels 200 to 0, value 1.5
    // gives qy 100 and y 100.
    const float qy = static_cast<float>((static_cast<long double>(d.bottomValue) - p.value) * h /
                                        (static_cast<long double>(d.bottomValue) - d.topValue));
    const long long x = static_cast<long long>(r.Left) + PNearest(qx);
    const long long y = static_cast<long long>(r.Bottom) - PNearest(qy);
    auto sat = [](long long v) {
        return static_cast<int>(v > kScreenLimit ? kScreenLimit : (v < -kScreenLimit ? -kScreenLimit : v));
    };
    m_screen.Set(TPoint{sat(x), sat(y)});
    return true;
}

bool PTPoint::ToData(const PTDataRect& d, const TRect& r)
{
    const TPoint& s = Screen();
    if (!IsUsable(d, r))
        return false;
    const long double w = static_cast<long double>(r.Right) - r.Left;
    const long double h = static_cast<long double>(r.Bottom) - r.Top;
    const float qx = static_cast<float>((static_cast<long double>(s.x) - r.Left) *
                                        (static_cast<long double>(d.lastBar) - d.firstBar) / w);
    const float qv = static_cast<float>((static_cast<long double>(r.Bottom) - s.y) *
                                        (static_cast<long double>(d.bottomValue) - d.topValue) / h);
    const long long bar = static_cast<long long>(d.firstBar) + PNearest(qx);
    const int clampedBar = static_cast<int>(bar > INT32_MAX ? INT32_MAX : (bar < INT32_MIN ? INT32_MIN : bar));
    m_data.Set(PTIndexPoint{clampedBar, static_cast<float>(d.bottomValue - qv)});
    return true;
}
