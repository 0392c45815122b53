#pragma once

#include <wkl/common/PMustInitObj.h>
#include "platform/gdi/DeviceContext.h"

#include <cmath>
#include <cstdint>

// Screen geometry of the chart, in the names the chart code uses.
using platform::gdi::TPoint;
using platform::gdi::TRect;
using platform::gdi::TSize;

// The visible data window of a pane: the bar at the left edge, the value at the top,
// the bar at the right edge and the value at the bottom.
struct PTDataRect {
    std::int32_t firstBar = 0;
    float topValue = 0.0f;
    std::int32_t lastBar = 0;
    float bottomValue = 0.0f;
};

// One point of a chart shape, held both as a data point (bar index and value) and as a
// screen point; either half may be unset, and reading an unset half throws the
// must-initialise text.
class PTPoint {
public:
    // One point of a float series: the bar index on the time axis and the value.
    struct PTIndexPoint {
        std::int32_t index;
        float value;
    };

    PTPoint() = default;
    explicit PTPoint(const TPoint& screen) : m_screen(screen) {}
    PTPoint(int x, int y) : m_screen(TPoint{x, y}) {}
    PTPoint(std::int32_t index, float value) : m_data(PTIndexPoint{index, value}) {}
    explicit PTPoint(const PTIndexPoint& data) : m_data(data) {}

    const PTIndexPoint& Data() const { return m_data.Get(); }
    const TPoint& Screen() const { return m_screen.Get(); }
    bool HasData() const { return m_data.IsInitialized(); }
    bool HasScreen() const { return m_screen.IsInitialized(); }
    void SetData(const PTIndexPoint& data) { m_data.Set(data); }
    void SetScreen(const TPoint& screen) { m_screen.Set(screen); }
    void ResetScreen() { m_screen.Reset(); }

    // Sets the screen half from the data half (which must be set). Returns false, and
    // leaves the screen half unset, when the conversion is not usable: a screen
    // rectangle narrower or lower than 2 pixels, or a data window without width or
    // height. Coordinates far off the surface saturate at +-kScreenLimit.
    bool ToScreen(const PTDataRect& d, const TRect& r);
    // Sets the data half from the screen half (which must be set); false, data half
    // unchanged, when the conversion is not usable (as above).
    bool ToData(const PTDataRect& d, const TRect& r);

    // Whether a data window and a screen rectangle allow conversions at all.
    static bool IsUsable(const PTDataRect& d, const TRect& r)
    {
        const long long w = static_cast<long long>(r.Right) - r.Left;
        const long long h = static_cast<long long>(r.Bottom) - r.Top;
        if (w < 2 || h < 2 || d.lastBar == d.firstBar)
            return false;
        const double span = static_cast<double>(d.bottomValue) - d.topValue;
        return span != 0.0 && std::isfinite(span);
    }

    static constexpr int kScreenLimit = 1 << 30;

private:
    PMustInitObj<PTIndexPoint> m_data;
    PMustInitObj<TPoint> m_screen;
};

// Nearest whole number, halves away from zero (0.5 added to a positive number, else
// subtracted, then truncated), saturated at +-PTPoint::kScreenLimit.
inline int PNearest(double q)
{
    if (q != q)
        return 0;
    const double n = q > 0 ? q + 0.5 : q - 0.5;
    if (n >= PTPoint::kScreenLimit)
        return PTPoint::kScreenLimit;
    if (n <= -PTPoint::kScreenLimit)
        return -PTPoint::kScreenLimit;
    return static_cast<int>(n); // truncation toward zero
}

// Whole part toward zero, saturated at +-PTPoint::kScreenLimit (NaN gives 0), in the
// precision of the argument (the drawing tools pass long double).
template <class Real>
inline int PTruncSat(Real v)
{
    if (std::isnan(v))
        return 0;
    if (v >= PTPoint::kScreenLimit)
        return PTPoint::kScreenLimit;
    if (v <= -PTPoint::kScreenLimit)
        return -PTPoint::kScreenLimit;
    return static_cast<int>(v);
}

// One point of a flag series.
struct PTBoolPoint {
    std::int32_t index;
    bool value;
};
