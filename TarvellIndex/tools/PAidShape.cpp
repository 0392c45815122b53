/*
 * Keeps a drawing tool's anchors in step with the chart, marks and finds them, drags the whole
 * figure and turns stored dates and values into text and back. Adding or editing a point, or
 * changing a rectangle, goes to PShape first and then to RecalcScreenPoints, which shifts the
 * anchors to the middle of their bars. BeginMove has to run before MoveTo, since it records the
 * mouse offset MoveTo applies. The text routines use dates and values, two lists matched by index,
 * not the points.
 */
#include "PAidShape.h"

#include "PShapeDraw.h"
#include "platform/base/IniFile.h"
#include "platform/base/Numbers.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

namespace {

bool dateInRange(const PTDateTime& d)
{
    return d.year >= 1 && d.year <= 9999 && d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= 31 &&
           d.hour <= 23 && d.minute <= 59 && d.second <= 59 && d.millisecond <= 999;
}

// Wider numbers come back uncut, so the caller caps the value first to keep a fixed width; 7 with
// two digits gives 07.
std::string padded(unsigned long long value, int digits)
{
    std::string s = std::to_string(value);
    if (static_cast<int>(s.size()) < digits)
        s.insert(0, static_cast<size_t>(digits - static_cast<int>(s.size())), '0');
    return s;
}

} // namespace

bool PAidShape::Draw(DeviceContext& dc)
{
    if (m_points.empty())
        return false;
    if (!HasScreenRect())
        return true;
    const TRect& r = GetScreenRect();
    for (const auto& p : m_points) {
        if (!p.HasScreen())
            continue;
        const TPoint& s = p.Screen();
        const long long x = s.x, y = s.y;
        // Requires more than 3 pixels of room on each side: with Left = 0 the first x marked is 4.
        // The long long copies keep these sums from overflowing near the int limits.
        if (r.Left < x - 3 && x + 3 < r.Right && r.Top < y - 3 && y + 3 < r.Bottom)
            DrawXorMark(dc, s);
    }
    return true;
}

// Returns the anchor's number counted from 1, or 0 for none. The search runs backwards, so of two
// overlapping anchors the later one is taken.
int PAidShape::HitTest(const TPoint& point)
{
    for (int i = GetPointCount() - 1; i >= 0; --i) {
        const PTPoint& p = m_points[static_cast<size_t>(i)];
        if (p.HasScreen() && IsNearPoint(p.Screen(), point))
            return i + 1;
    }
    return 0;
}

void PAidShape::AddPoint(const PTPoint::PTIndexPoint& point)
{
    PShape::AddPoint(point);
    RecalcScreenPoints();
}

// Once both rectangles and the owner are set, the recalculation replaces the given pixel by the
// middle of its bar.
void PAidShape::AddPoint(const TPoint& point)
{
    PShape::AddPoint(point);
    RecalcScreenPoints();
}

void PAidShape::EditPoint(int index, const PTPoint::PTIndexPoint& point)
{
    PShape::EditPoint(index, point);
    RecalcScreenPoints();
}

void PAidShape::EditPoint(int index, const TPoint& point)
{
    PShape::EditPoint(index, point);
    RecalcScreenPoints();
}

void PAidShape::SetDataRect(const PTDataRect& rect)
{
    PShape::SetDataRect(rect);
    RecalcScreenPoints();
}

void PAidShape::SetScreenRect(const TRect& rect)
{
    PShape::SetScreenRect(rect);
    RecalcScreenPoints();
}

void PAidShape::RecalcScreenPoints()
{
    if (!HasDataRect() || !HasScreenRect() || m_owner == nullptr)
        return;
    const double w = m_owner->GetBarWidth();
    const PTDataRect& d = GetDataRect();
    const TRect& r = GetScreenRect();
    for (auto& p : m_points) {
        if (!p.HasData() || !p.ToScreen(d, r))
            continue;
        TPoint s = p.Screen();
        // ToScreen has just reset x from the data, so the half bar is added once however often
        // this runs. With a bar width of 8, x = 60 becomes 64.
        s.x = PTruncSat(s.x + w * 0.5);
        p.SetScreen(s);
    }
}

// Text cut short by a bad field leaves fewer pairs than anchors, which shows up here.
bool PAidShape::IsStoredComplete() const
{
    const size_t n = static_cast<size_t>(GetAnchorCount());
    return dates.size() == n && values.size() == n;
}

bool PAidShape::hasScreenAnchors(int count) const
{
    return GetPointCount() == count && HasDataRect() && HasScreenRect() &&
           std::all_of(m_points.begin(), m_points.end(), [](const PTPoint& p) { return p.HasScreen(); });
}

void PAidShape::SaveToIni(platform::IniFile& ini, std::string_view section) const
{
    ini.writeInt(section, "ID", GetTypeId());
    ini.writeInt(section, "color", static_cast<long long>(m_color));
    ini.writeInt(section, "line width", m_lineWidth);
}

void PAidShape::BeginMove(const TPoint& mouse)
{
    if (m_points.empty() || !HasDataRect() || !HasScreenRect() || !m_points[0].HasScreen())
        return;
    const double w = m_owner != nullptr ? m_owner->GetBarWidth() : 0.0;
    const TPoint& a = m_points[0].Screen();
    // Takes off the half bar that RecalcScreenPoints added, because ToData works on unshifted
    // positions. Anchor x = 64, width 8 and mouse x = 70 give -10.
    m_dragDx = PTruncSat(a.x - w * 0.5 - mouse.x);
    m_dragDy = PTruncSat(static_cast<double>(a.y) - mouse.y);
}

// Only the first anchor's target is converted from the mouse; its step in bars and value then
// applies to every anchor with data, which keeps the figure's shape. If the first goes from bar
// 100 to 120, one at 150 goes to 170.
void PAidShape::MoveTo(const TPoint& mouse)
{
    if (m_points.empty() || !IsUsable() || !m_points[0].HasData())
        return;
    PTPoint target(PTruncSat(static_cast<double>(mouse.x) + m_dragDx), PTruncSat(static_cast<double>(mouse.y) + m_dragDy));
    if (!target.ToData(GetDataRect(), GetScreenRect()))
        return;
    const PTPoint::PTIndexPoint first = m_points[0].Data();
    const long long barStep = static_cast<long long>(target.Data().index) - first.index;
    const float valueStep = target.Data().value - first.value;
    for (auto& p : m_points) {
        if (!p.HasData())
            continue;
        PTPoint::PTIndexPoint d = p.Data();
        const long long bar = d.index + barStep;
        d.index = static_cast<int>(bar > INT32_MAX ? INT32_MAX : (bar < INT32_MIN ? INT32_MIN : bar));
        d.value += valueStep;
        p.SetData(d);
        // Matters when there is no owner: RecalcScreenPoints then returns early and would leave
        // the old screen position.
        p.ToScreen(GetDataRect(), GetScreenRect());
    }
    RecalcScreenPoints();
}

std::string PAidShape::GetPointsDataText() const
{
    const size_t n = std::min(dates.size(), values.size());
    std::string out = std::to_string(n) + " ";
    for (size_t i = 0; i < n; ++i) {
        const PTDateTime& d = dates[i];
        out += padded(std::min<unsigned>(d.year, 9999), 4) + padded(std::min<unsigned>(d.month, 99), 2) +
               padded(std::min<unsigned>(d.day, 99), 2) + padded(std::min<unsigned>(d.hour, 99), 2) +
               padded(std::min<unsigned>(d.minute, 99), 2) + padded(std::min<unsigned>(d.second, 99), 2) +
               padded(std::min<unsigned>(d.millisecond, 999), 3);
        out += " ";
        out += platform::formatNumber(static_cast<double>(values[i]));
        out += " ";
    }
    return out;
}

// Both lists are emptied first and reading stops at the first bad pair, so the pairs before it are
// kept and nothing after it is read.
void PAidShape::SetPointsDataText(std::string_view text)
{
    dates.clear();
    values.clear();
    std::vector<std::string_view> fields;
    size_t pos = 0;
    while (pos < text.size() && fields.size() < 2 * kMaxAnchors + 1) {
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
            ++pos;
        size_t end = pos;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t')
            ++end;
        if (end > pos)
            fields.push_back(text.substr(pos, end - pos));
        pos = end;
    }
    if (fields.empty())
        return;
    const long long declared = platform::parseLeadingInt(fields[0]);
    if (declared <= 0)
        return;
    // A date without its value is dropped: four fields give (4 - 1) / 2 = 1 pair.
    const long long pairs = static_cast<long long>((fields.size() - 1) / 2);
    const long long n = std::min({declared, pairs, static_cast<long long>(kMaxAnchors)});
    for (long long i = 0; i < n; ++i) {
        const std::string_view dateField = fields[static_cast<size_t>(1 + 2 * i)];
        const std::string_view valueField = fields[static_cast<size_t>(2 + 2 * i)];
        // Up to 17 digits fit in a long long; a shorter field reads as if it had leading zeros.
        if (dateField.empty() || dateField.size() > 17 || dateField.find_first_not_of("0123456789") != std::string_view::npos)
            break;
        const long long c = platform::parseLeadingInt(dateField);
        PTDateTime d;
        d.year = static_cast<std::uint32_t>(c / 10000000000000LL);
        d.month = static_cast<std::uint32_t>(c / 100000000000LL % 100);
        d.day = static_cast<std::uint32_t>(c / 1000000000LL % 100);
        d.hour = static_cast<std::uint32_t>(c / 10000000LL % 100);
        d.minute = static_cast<std::uint32_t>(c / 100000LL % 100);
        d.second = static_cast<std::uint32_t>(c / 1000LL % 100);
        d.millisecond = static_cast<std::uint32_t>(c % 1000);
        if (!dateInRange(d))
            break;
        // The text of the largest float reads a little above it; what rounds to a
        // finite float is that float, anything beyond is refused.
        constexpr double kFloatOverflow = static_cast<double>(FLT_MAX) + 0x1p103;
        const double v = platform::parseLeadingDouble(valueField);
        if (!std::isfinite(v) || std::fabs(v) >= kFloatOverflow)
            break;
        dates.push_back(d);
        // Clamped while still a double, because converting one beyond the float range is
        // undefined.
        values.push_back(static_cast<float>(std::clamp(v, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX))));
    }
}

// Upright and level segments report a hit within 2 pixels and leave the point alone; sloping ones
// also move it onto the line. Handling the first two separately also keeps zero out of the
// divisors below.
bool SnapToSegment(TPoint& point, int x1, int y1, int x2, int y2)
{
    const long long px = point.x, py = point.y;
    auto between = [](long long v, long long a, long long b) { return (v >= a && v <= b) || (v >= b && v <= a); };
    if (x1 == x2)
        return std::llabs(px - x1) < 3 && between(py, y1, y2);
    if (y1 == y2)
        return std::llabs(py - y1) < 3 && between(px, x1, x2);
    if (!between(px, x1, x2))
        return false;
    const long double dx = static_cast<long double>(x2) - x1;
    const long double dy = static_cast<long double>(y2) - y1;
    // Step along the dominant axis, so that every point of a flat or a steep segment
    // can be found.
    const bool steep = std::fabs(dy) > std::fabs(dx);
    // Tries from -3 upwards and takes the first match, not the closest. For (0, 0) to (100, 50)
    // and the point (40, 22), x = 37 gives y = 18, 4 away; x = 38 gives 19, 3 away, so the point
    // becomes (38, 19).
    for (int i = -3; i <= 3; ++i) {
        long double xx, yy;
        if (steep) {
            yy = static_cast<long double>(py) + i;
            xx = static_cast<float>(dx / dy * (yy - y1) + x1);
            if (std::fabs(static_cast<long double>(px) - std::trunc(xx)) <= 3) {
                point = TPoint{PTruncSat(static_cast<double>(xx)), PTruncSat(static_cast<double>(yy))};
                return true;
            }
        } else {
            xx = static_cast<long double>(px) + i;
            yy = static_cast<float>(dy / dx * (xx - x1) + y1);
            if (std::fabs(static_cast<long double>(py) - std::trunc(yy)) <= 3) {
                point = TPoint{PTruncSat(static_cast<double>(xx)), PTruncSat(static_cast<double>(yy))};
                return true;
            }
        }
    }
    return false;
}
