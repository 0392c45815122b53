#pragma once

#include "PIdxShape.h"
#include "PSeriesTail.h"
#include "PTDateTime.h"

#include <cstddef>

#include <string>
#include <vector>

// The shape of the time line under the panes: writes the date and time labels of the
// time axis and finds the x of the vertical time-grid lines and of the start of the
// current day. One point (k, 0) and one date per x position.
class PTimeLineShape : public PIdxShape {
public:
    bool Draw(DeviceContext& dc) override;
    int HitTest(const TPoint&) override { return 0; }
    void ClearPoints() override;

    void AddDate(const PTDateTime& date) { m_dates.push_back(date); }
    const std::vector<PTDateTime>& GetDates() const { return m_dates; }
    void ClearDates() { m_dates.clear(); }
    // Room for n dates (and some more, as the points have).
    void ReserveDates(std::size_t n) { ReserveAtLeast(m_dates, n); }
    // Drops the dates of position `position` and the positions after it, for a time line
    // that takes its dates again from there (with its points: DropPointsFrom).
    void DropDatesFrom(std::size_t position)
    {
        if (position < m_dates.size())
            m_dates.resize(position);
    }
    void SetReferenceDate(const PTDateTime& date) { m_referenceDate = date; }
    const PTDateTime& GetReferenceDate() const { return m_referenceDate; }
    void SetPeriodType(int type) { m_periodType = type; }
    int GetPeriodType() const { return m_periodType; }

    const std::vector<int>& GetGridX() const { return m_gridX; }
    int GetHistoryEndX() const { return m_historyEndX; }

private:
    PTDateTime dateAt(unsigned position) const;

    std::vector<PTDateTime> m_dates;
    PTDateTime m_referenceDate;
    int m_periodType = 9;
    std::vector<int> m_gridX;
    int m_historyEndX = 0;
};

// Label texts of the time axis (decimal, zero-padded, locale-free).
namespace timelabel {
std::string HourMinute(const PTDateTime& d);      // "09:30"
std::string YearMonth(const PTDateTime& d);       // "201102"
std::string Month(const PTDateTime& d);           // "02"
std::string MonthDay(const PTDateTime& d);        // "02/15"
std::string MonthDayTime(const PTDateTime& d);    // "02/15 09:30"
std::string YearMonthDay(const PTDateTime& d);    // "2011/02/15"
} // namespace timelabel
