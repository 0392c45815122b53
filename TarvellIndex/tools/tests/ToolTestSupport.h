#pragma once

#include "PAidShape.h"
#include "platform/gdi/RecordingDC.h"

#include <utility>
#include <vector>

namespace tooltest {

class FixedOwner : public PAidShapeOwner {
public:
    explicit FixedOwner(float w, PIdxData* data = nullptr) : m_w(w), m_data(data) {}
    float GetBarWidth() const override { return m_w; }
    PIdxData* GetOwnerData() const override { return m_data; }

private:
    float m_w;
    PIdxData* m_data;
};

// The pane most tool tests draw in.
inline const TRect kPane{0, 0, 400, 300};

using Segment = std::pair<TPoint, TPoint>;

// The lines a recording holds, each as the current position before a LineTo and its end.
inline std::vector<Segment> Lines(const platform::gdi::RecordingDC& dc)
{
    std::vector<Segment> out;
    for (const auto& c : dc.CallsNamed("LineTo"))
        out.emplace_back(c.position, TPoint{c.args.at(0), c.args.at(1)});
    return out;
}

// A tool placed by screen anchors in a pane (data window 0..100 bars, 0..100 values).
inline void Place(PAidShape& t, const TRect& screen, std::vector<TPoint> anchors)
{
    t.SetDataRect(PTDataRect{0, 100.0f, 100, 0.0f});
    t.SetScreenRect(screen);
    for (const auto& a : anchors)
        t.AddPoint(a);
}

// Every pixel of the line from a to b (Bresenham).
inline std::vector<TPoint> Pixels(TPoint a, TPoint b)
{
    std::vector<TPoint> out;
    long long x = a.x, y = a.y;
    const long long dx = std::llabs(static_cast<long long>(b.x) - a.x), sx = a.x < b.x ? 1 : -1;
    const long long dy = -std::llabs(static_cast<long long>(b.y) - a.y), sy = a.y < b.y ? 1 : -1;
    long long err = dx + dy;
    for (;;) {
        out.push_back(TPoint{static_cast<int>(x), static_cast<int>(y)});
        if (x == b.x && y == b.y)
            break;
        const long long e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
    return out;
}

} // namespace tooltest
