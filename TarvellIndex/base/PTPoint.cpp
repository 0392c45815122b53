/*
 * Converts a chart point between its data half and its screen half by linear scaling between a
 * data window and a screen rectangle. Each direction reads its source half first, so an unset one
 * throws before the rectangles are checked.
 */
#include "PTPoint.h"

#include <cmath>
#include <cstdint>

bool PTPoint::ToScreen(const PTDataRect& d, const TRect& r)
{
    const PTIndexPoint& p = Data();
    if (!IsUsable(d, r)) {
        m_screen.Reset();
        return false;
    }
    // Double precision holds every product of these 32-bit inputs closely enough that
    // the float quotient is the same as with wider arithmetic.
    const double w = static_cast<double>(r.Right) - r.Left;
    const double h = static_cast<double>(r.Bottom) - r.Top;
    // With bars 0 to 100 across Left 10 to Right 210, bar 25 gives 25 * 200 / 100 = 50, so x is
    // 60.
    const float qx = static_cast<float>((static_cast<double>(p.index) - d.firstBar) * w /
                                        (static_cast<double>(d.lastBar) - d.firstBar));
    // Measured up from the bottom edge, as y grows downward: value 15 between bottom 10 and top 20
    // on 100 pixels gives 50.
    const float qy = static_cast<float>((static_cast<double>(d.bottomValue) - p.value) * h /
                                        (static_cast<double>(d.bottomValue) - d.topValue));
    // Added in 64 bits, since an edge plus a rounded offset can exceed int.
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
