#include "PAidCurves.h"

#include "PAidGeometry.h"
#include "PAidShape.h"
#include "PShapeDraw.h"

#include <algorithm>
#include <cmath>

using aid::R;
using aid::Real;
using aid::Trunc;

// ---- SineWave ----

int SineWave::YAt(long long x) const
{
    const Real a = R(m_p2.y) - m_p1.y;
    const Real span = 2 * R(m_p2.x) - 2 * R(m_p1.x);
    // Drawing evaluates the wave once per pixel column, and the extended-precision sine
    // costs many times the double one. With a phase below 1e4 and an amplitude below
    // 1e5 (a wave on a screen) the double product is within 1e-6 of the extended one,
    // so it truncates the same way unless it lies within 1e-5 of a whole number;
    // there, and for larger figures, the extended-precision value decides.
    const double ad = static_cast<double>(a);
    const double phaseD = (static_cast<double>(x) - m_p1.x) * 3.14159 / static_cast<double>(span);
    if (std::fabs(phaseD) < 1e4 && std::fabs(ad) < 1e5) {
        const double v = std::sin(phaseD) * ad;
        if (std::fabs(v - std::nearbyint(v)) > 1e-5)
            return Trunc(R(m_p1.y) + std::trunc(v));
    }
    const Real phase = (static_cast<Real>(x) - m_p1.x) * 3.14159L / span;
    return Trunc(R(m_p1.y) + std::trunc(std::sin(phase) * a));
}

std::vector<int> SineWave::YAcross(long long from, long long to) const
{
    std::vector<int> ys;
    if (to <= from)
        return ys;
    ys.resize(static_cast<size_t>(to - from));
    int* out = ys.data();
    const double ad = static_cast<double>(R(m_p2.y) - m_p1.y);
    const double span = static_cast<double>(2 * R(m_p2.x) - 2 * R(m_p1.x));
    const double step = 3.14159 / span;
    const double sinStep = std::sin(step), cosStep = std::cos(step);
    auto phaseAt = [&](long long x) { return (static_cast<double>(x) - m_p1.x) * 3.14159 / span; };
    auto inFastRange = [&](double phase) { return std::fabs(phase) < 1e4 && std::fabs(ad) < 1e5; };
    // The sine and cosine are turned by one column's phase at a time and taken afresh
    // every kAnchor columns: between anchors they drift from the library's values by
    // far less than 1e-9 of the amplitude. A value within 2e-5 of a whole number, where
    // that drift could decide the truncation, and any phase or amplitude beyond the
    // double fast path of YAt, come from YAt itself.
    constexpr int kAnchor = 32;
    if (inFastRange(phaseAt(from)) && inFastRange(phaseAt(to - 1))) {
        // The phase moves one way across the columns, so with both ends in the fast
        // range every column is, and no column needs its phase but the anchors.
        const long long y1 = m_p1.y;
        for (long long x = from; x < to;) {
            const long long anchorEnd = std::min(to, x + kAnchor);
            double sinV = std::sin(phaseAt(x)), cosV = std::cos(phaseAt(x));
            for (; x < anchorEnd; ++x) {
                const double v = sinV * ad;
                // |v| < 1e5: the conversion is the exact whole part, v less it the exact
                // fraction, and its distance to the nearest whole number is f or 1 - f.
                const long long whole = static_cast<long long>(v);
                const double f = std::fabs(v - static_cast<double>(whole));
                *out++ = f > 2e-5 && 1.0 - f > 2e-5
                             ? static_cast<int>(std::clamp<long long>(y1 + whole, -PTPoint::kScreenLimit,
                                                                      PTPoint::kScreenLimit))
                             : YAt(x);
                const double nextSin = sinV * cosStep + cosV * sinStep;
                cosV = cosV * cosStep - sinV * sinStep;
                sinV = nextSin;
            }
        }
        return ys;
    }
    double sinV = 0, cosV = 0;
    int sinceAnchor = kAnchor;
    for (long long x = from; x < to; ++x) {
        const double phase = phaseAt(x);
        if (!inFastRange(phase)) {
            *out++ = YAt(x);
            sinceAnchor = kAnchor;
            continue;
        }
        if (sinceAnchor >= kAnchor) {
            sinV = std::sin(phase);
            cosV = std::cos(phase);
            sinceAnchor = 0;
        }
        const double v = sinV * ad;
        // y1 + trunc(v) is a whole number below 2^53: exact in double, so it saturates
        // as the extended sum would, without the x87 conversion per column.
        if (std::fabs(v - std::nearbyint(v)) > 2e-5)
            *out++ = PTruncSat(static_cast<double>(m_p1.y) + std::trunc(v));
        else
            *out++ = YAt(x);
        const double nextSin = sinV * cosStep + cosV * sinStep;
        cosV = cosV * cosStep - sinV * sinStep;
        sinV = nextSin;
        ++sinceAnchor;
    }
    return ys;
}

TPoint SineWave::SpanLow() const
{
    return TPoint{m_p1.x, Trunc(R(m_p1.y) + std::fabs(R(m_p2.y) - m_p1.y))};
}

TPoint SineWave::SpanHigh() const
{
    return TPoint{m_p1.x, Trunc(R(m_p1.y) - std::fabs(R(m_p2.y) - m_p1.y))};
}

bool SineWave::IsNear(const TPoint& point) const
{
    if (std::fabs(R(m_p2.y) - m_p1.y) < std::fabs(R(point.y) - m_p1.y))
        return false;
    TPoint probe = point;
    if (IsVertical()) {
        const TPoint lo = SpanLow(), hi = SpanHigh();
        return SnapToSegment(probe, lo.x, lo.y, hi.x, hi.y);
    }
    const long long mx = point.x;
    const TPoint next{Trunc(R(mx) + 1), YAt(mx + 1)};
    const TPoint prev{Trunc(R(mx) - 1), YAt(mx - 1)};
    const TPoint on{point.x, YAt(mx)};
    if (SnapToSegment(probe, next.x, next.y, prev.x, prev.y))
        return true;
    if (IsNearPoint(point, on) || SnapToSegment(probe, on.x, on.y, next.x, next.y))
        return true;
    return SnapToSegment(probe, on.x, on.y, prev.x, prev.y);
}

// ---- HalfEllipse ----

std::optional<HalfEllipse> HalfEllipse::Through(const TPoint& p1, const TPoint& p2)
{
    if (p1.x == p2.x || p1.y == p2.y)
        return std::nullopt;
    HalfEllipse e;
    e.m_rx = Trunc(R(p2.x) - p1.x);
    e.m_ry = Trunc(R(p2.y) - p1.y);
    e.m_centre = e.SpansX() ? TPoint{p1.x, p2.y} : TPoint{p2.x, p1.y};
    return e;
}

TRect HalfEllipse::Box() const
{
    const Real ax = std::fabs(R(m_rx)), ay = std::fabs(R(m_ry));
    return TRect{Trunc(m_centre.x - ax), Trunc(m_centre.y - ay), Trunc(m_centre.x + ax), Trunc(m_centre.y + ay)};
}

TPoint HalfEllipse::ArcStart() const
{
    if (SpansX())
        return TPoint{m_centre.x, Trunc(R(m_centre.y) - m_ry)};
    return TPoint{Trunc(R(m_centre.x) - m_rx), m_centre.y};
}

TPoint HalfEllipse::ArcEnd() const
{
    if (SpansX())
        return TPoint{m_centre.x, Trunc(R(m_centre.y) + m_ry)};
    return TPoint{Trunc(R(m_centre.x) + m_rx), m_centre.y};
}

bool HalfEllipse::IsNear(const TPoint& point) const
{
    // Along the spanned axis a is the offset from the centre and ra the radius; b and
    // rb are the other axis.
    const Real u = R(point.x) - m_centre.x, v = R(point.y) - m_centre.y;
    const bool spansX = SpansX();
    const Real a = spansX ? u : v, b = spansX ? v : u;
    const Real ra = spansX ? m_rx : m_ry, rb = spansX ? m_ry : m_rx;
    if (std::fabs(rb) >= std::fabs(b)) {
        const Real h = std::sqrt(rb * rb - b * b) * ra / std::fabs(rb);
        if (std::fabs(std::trunc(a - h)) <= 3)
            return true;
    }
    if (!((a >= 0 && a <= ra) || (a <= 0 && a >= ra)))
        return false;
    const Real m = std::fabs(std::trunc(std::sqrt(ra * ra - a * a) * rb / ra));
    return std::fabs(std::fabs(b) - m) <= 3;
}
