/*
 * Writes the labels of the time axis and, in the same pass, works out the grid lines and the x
 * where history ends. Draw resets both results, writes the first label, then walks the visible
 * points and labels those at least 100 pixels past the last labelled one, with a text chosen by
 * period type and date change. Points and dates are matched by position, so both must be added and
 * dropped together. The getters for the grid and the history end return what the latest Draw left.
 */
#include "PTimeLineShape.h"

#include "PAutoSelect.h"
#include "PUtilData.h"

#include <cmath>
#include <tuple>

using namespace platform::gdi;

namespace timelabel {
namespace {
std::string two(unsigned v)
{
    v %= 100;
    return std::string(1, static_cast<char>('0' + v / 10)) + static_cast<char>('0' + v % 10);
}
} // namespace
std::string HourMinute(const PTDateTime& d) { return two(d.hour) + ":" + two(d.minute); }
std::string YearMonth(const PTDateTime& d) { return std::to_string(d.year) + two(d.month); }
std::string Month(const PTDateTime& d) { return two(d.month); }
std::string MonthDay(const PTDateTime& d) { return two(d.month) + "/" + two(d.day); }
std::string MonthDayTime(const PTDateTime& d) { return MonthDay(d) + " " + HourMinute(d); }
std::string YearMonthDay(const PTDateTime& d) { return std::to_string(d.year) + "/" + two(d.month) + "/" + two(d.day); }
} // namespace timelabel

namespace {
bool earlier(const PTDateTime& a, const PTDateTime& b)
{
    auto key = [](const PTDateTime& d) {
        return std::make_tuple(d.year, d.month, d.day, d.hour, d.minute, d.second, d.millisecond);
    };
    return key(a) < key(b);
}

bool sameDay(const PTDateTime& a, const PTDateTime& b)
{
    return a.year == b.year && a.month == b.month && a.day == b.day;
}
} // namespace

// Leaves m_dates as it is; a caller that fills the shape again must also call ClearDates, or new
// dates land behind the old ones.
void PTimeLineShape::ClearPoints()
{
    PIdxShape::ClearPoints();
}

// Gives a default date when there are fewer dates than points, so Draw can ask for any position.
PTDateTime PTimeLineShape::dateAt(unsigned position) const
{
    return position < m_dates.size() ? m_dates[position] : PTDateTime{};
}

bool PTimeLineShape::Draw(DeviceContext& dc)
{
    ensureScreen();
    m_gridX.clear();
    if (!HasScreenRect())
        return false;
    const TRect& r = GetScreenRect();
    m_historyEndX = r.Left;
    if (windowEmpty() || m_dates.empty())
        return false;
    PAutoSetBkMode bk(&dc, TRANSPARENT);
    PAutoSetTextColor tc(&dc, PUtilData::Instance()->GetColor(CLR_DRAWAREA_COORD_TEXT));

    const PTDateTime firstDate = dateAt(m_begin);
    // The right edge stands for "reference day not reached yet"; the loop below replaces it with
    // the first bar found on that day. If the window starts at or after the reference date, the
    // left edge stays.
    if (earlier(firstDate, m_referenceDate))
        m_historyEndX = r.Right;
    // Judged on all dates held, not only the visible ones, so scrolling doesn't change the label
    // style.
    const bool oneDay = sameDay(m_dates.front(), m_dates.back());
    const bool tick = m_periodType == 0 || m_periodType == 1;
    const double bw = m_barWidth.Get();

    std::string first;
    if (tick && oneDay)
        first = timelabel::HourMinute(firstDate);
    else if (m_periodType >= 9)
        first = timelabel::YearMonth(firstDate);
    else
        first = timelabel::MonthDay(firstDate);
    const int firstX = m_points[m_begin].HasScreen() ? m_points[m_begin].Screen().x : r.Left;
    dc.TextOut(firstX, r.Top, first);
    long long lastX = firstX;
    PTDateTime lastDate = firstDate;

    // Centres the text on the bar and records a grid line there: with bw 10, x 110 and a text 14
    // wide, the line is at 115 and the text starts at 108. lastX keeps the bar's left x, so
    // spacing is measured between bars, not between texts.
    auto centred = [&](unsigned i, int x, const std::string& text) {
        const int half = dc.GetTextExtent(text).cx / 2;
        dc.TextOut(PTruncSat(bw / 2 + x - half), r.Top, text);
        m_gridX.push_back(PTruncSat(bw / 2 + x));
        lastX = x;
        lastDate = dateAt(i);
    };

    for (unsigned i = m_begin; i < m_end; ++i) {
        if (!m_points[i].HasScreen())
            continue;
        const int x = m_points[i].Screen().x;
        const PTDateTime d = dateAt(i);
        // The predecessor may lie left of the window; position 0 is compared with itself and so
        // shows no change.
        const PTDateTime prev = i > 0 ? dateAt(i - 1) : d;
        const bool farEnough = static_cast<long long>(x) - lastX >= 100;
        // Going from 09:29 to 09:30 changes minute / 30 from 0 to 1. Comparing with the previous
        // bar still finds the change when no bar falls exactly on the half hour.
        const bool newHalfHour = d.hour != prev.hour || d.minute / 30 != prev.minute / 30;
        if (m_periodType == 0 && oneDay) {
            if (farEnough && newHalfHour && i != m_begin)
                centred(i, x, timelabel::HourMinute(d));
        } else if (m_periodType == 1 && oneDay) {
            const bool last = i + 1 == m_end;
            if (farEnough && newHalfHour && i != m_begin) {
                // The last bar's label is aligned to the right edge, since centring could push it
                // outside; it adds no grid line.
                if (last) {
                    const std::string text = timelabel::HourMinute(d);
                    dc.TextOut(r.Right - dc.GetTextExtent(text).cx, r.Top, text);
                    lastX = x;
                    lastDate = d;
                } else {
                    centred(i, x, timelabel::HourMinute(d));
                }
            } else if (newHalfHour && !last && i != m_begin) {
                // Too close to the last label for a text, but the half hour still gets its grid
                // line.
                m_gridX.push_back(PTruncSat(bw / 2 + x));
            }
        } else if (m_periodType >= 9) {
            if (farEnough && (d.month != prev.month || d.year != prev.year) && i != m_begin)
                centred(i, x, d.year != lastDate.year ? timelabel::YearMonth(d) : timelabel::Month(d));
        } else if (farEnough) {
            std::string text;
            if (d.day == lastDate.day)
                text = timelabel::HourMinute(d);
            else if (d.year == lastDate.year)
                text = timelabel::MonthDayTime(d);
            else
                text = timelabel::YearMonthDay(d);
            centred(i, x, text);
        }
        // Runs for unlabelled bars too. Once m_historyEndX has moved off the right edge, later
        // bars of the same day leave it alone.
        if (sameDay(d, m_referenceDate) && m_historyEndX == r.Right)
            m_historyEndX = centreX(x);
    }
    return true;
}
