#include "PTechIndex.h"

#include "PKLineShape.h"
#include "PSeriesTail.h"
#include "PTLineShape.h"
#include "PTimeFunc.h"
#include "PTimeLineShape.h"

#include <algorithm>
#include <tuple>

namespace {

// The time line's positions 0 .. n - 1 of one period type, position k dated dateAt(k).
// With a change mark (not kChangedAll) and the same period type, the positions before
// `from` keep their points and dates and only the rest are made again; otherwise all are.
template <class DateAt>
void continuePositions(PTimeLineShape& shape, int type, const PTDateTime& today, int from, int n, DateAt dateAt)
{
    const bool resume = from != kChangedAll && shape.GetPeriodType() == type &&
                        shape.GetDates().size() == static_cast<size_t>(shape.GetPointCount());
    shape.SetPeriodType(type);
    shape.SetReferenceDate(today);
    int k = 0;
    if (resume) {
        shape.DropPointsFrom(from);
        k = shape.GetPointCount();
        shape.DropDatesFrom(static_cast<size_t>(k));
    }
    if (!resume || k > n) {
        k = 0;
        shape.ClearPoints();
        shape.ClearDates();
        shape.ReservePoints(static_cast<size_t>(std::max(0, n)));
        shape.ReserveDates(static_cast<size_t>(std::max(0, n)));
    }
    for (; k < n; ++k) {
        shape.AddPoint(PTPoint::PTIndexPoint{k, 0.0f});
        shape.AddDate(dateAt(k));
    }
}

} // namespace

void PKLine::CreateShapes()
{
    m_lineShapes.clear();
    AddShape(std::make_unique<PKLineShape>(m_signal));
}

void PKLine::calculatePoints()
{
    if (m_data == nullptr || m_shapes.empty())
        return;
    ++m_evaluations;
    PIdxShape& shape = *m_shapes.front();
    const int n = m_data->GetBarCount();
    // The bars before the first changed one keep their points.
    const int from = takeDataChanges();
    int i = 0;
    if (from == kChangedAll) {
        shape.ClearPoints();
        shape.ReservePoints(static_cast<size_t>(std::max(0, n)) * 4);
    } else {
        shape.DropPointsFrom(from);
        const auto& closes = m_data->GetCloseSeries().GetPointArray();
        i = static_cast<int>(PositionOfBar(closes, from));
    }
    for (; i < n; ++i) {
        const PTTeckData bar = m_data->GetBar(i);
        const int x = m_data->GetBarIndex(i);
        shape.AddPoint(PTPoint::PTIndexPoint{x, static_cast<float>(bar.open)});
        shape.AddPoint(PTPoint::PTIndexPoint{x, static_cast<float>(bar.high)});
        shape.AddPoint(PTPoint::PTIndexPoint{x, static_cast<float>(bar.low)});
        shape.AddPoint(PTPoint::PTIndexPoint{x, static_cast<float>(bar.close)});
    }
}

void PTLine::CreateShapes()
{
    m_lineShapes.clear();
    AddShape(std::make_unique<PTLineShape>());
}

void PTLine::calculatePoints()
{
    if (m_data == nullptr || m_shapes.empty())
        return;
    const int n = m_data->GetBarCount();
    PIdxShape& shape = *m_shapes.front();
    // The bars before the first changed one keep their points. Each bar's points hold the
    // blocks (a, b) before its close, so the state after the last kept bar follows from
    // its three points.
    const int from = takeDataChanges();
    int i = 0;
    if (from != kChangedAll && n > 0) {
        shape.DropPointsFrom(from);
        const auto& closes = m_data->GetCloseSeries().GetPointArray();
        i = static_cast<int>(PositionOfBar(closes, from));
        if (shape.GetPointCount() != 3 * i)
            i = 0;
    }
    if (i == 0)
        shape.ClearPoints();
    if (n <= 0)
        return;
    ++m_evaluations;
    shape.ReservePoints(static_cast<size_t>(n) * 3);
    float a = 0.0f;
    float b = 0.0f;
    auto step = [&a, &b](float c) {
        if (a > b) {
            if (c > a) {
                b = c;
            } else if (c < b) {
                a = b;
                b = c;
            }
        } else {
            if (c < a) {
                b = c;
            } else if (c > b) {
                a = b;
                b = c;
            }
        }
    };
    if (i > 0) {
        const int last = 3 * (i - 1);
        a = shape.GetPoint(last + 1).Data().value;
        b = shape.GetPoint(last + 2).Data().value;
        step(shape.GetPoint(last).Data().value);
    } else {
        a = static_cast<float>(m_data->GetBar(0).open);
        b = a;
    }
    for (; i < n; ++i) {
        const float c = static_cast<float>(m_data->GetBar(i).close);
        const int x = m_data->GetBarIndex(i);
        shape.AddPoint(PTPoint::PTIndexPoint{x, c});
        shape.AddPoint(PTPoint::PTIndexPoint{x, a});
        shape.AddPoint(PTPoint::PTIndexPoint{x, b});
        step(c);
    }
}

void PTimeLine::CreateShapes()
{
    m_lineShapes.clear();
    AddShape(std::make_unique<PTimeLineShape>());
}

int PTimeLine::GetDataCount() const
{
    if (m_data == nullptr)
        return 0;
    const int type = m_periodType.Get();
    if (type == 0)
        return m_data->GetTickCount();
    if (type == 1)
        return m_shapes.empty() ? 0 : m_shapes.front()->GetPointCount();
    return m_data->GetCount();
}

void PTimeLine::calculatePoints()
{
    if (m_data == nullptr || m_shapes.empty())
        return;
    auto* shape = dynamic_cast<PTimeLineShape*>(m_shapes.front().get());
    if (shape == nullptr)
        return;
    ++m_evaluations;
    const int type = m_periodType.Get();
    PTDateTime today = m_data->GetCurrentDate();
    today.hour = today.minute = today.second = today.millisecond = 0;
    if (type >= 2) {
        // Bars: one position per bar. A new day changes only the reference date, which the
        // drawing reads (not the points or dates), so the first bar of a day continues the
        // line too.
        const int from = takeDataChanges();
        continuePositions(*shape, type, today, from, m_data->GetCount(),
                          [this](int k) { return m_data->GetBarDate(k); });
        return;
    }
    if (type == 1) {
        calculateSessionMinutes(*shape, today);
        return;
    }
    // Ticks: one position per tick of the window.
    const int from = takeTickChanges();
    const std::vector<PTTickData>& ticks = m_data->GetTickData()->GetTicks();
    continuePositions(*shape, type, today, from, static_cast<int>(ticks.size()),
                      [&ticks](int k) { return ticks[static_cast<size_t>(k)].time; });
}

void PTimeLine::calculateSessionMinutes(PTimeLineShape& shape, const PTDateTime& today)
{
    // The positions depend on the sessions alone: while they, the day and the points made
    // from them stay, a tick changes nothing.
    std::vector<PTTickTime> sessions = m_data->GetTickSessions();
    const int points = shape.GetPointCount();
    if (shape.GetPeriodType() == 1 && shape.GetReferenceDate() == today && points == m_sessionMinutes &&
        shape.GetDates().size() == static_cast<size_t>(points) && sessions == m_sessions)
        return;
    shape.ClearPoints();
    shape.SetPeriodType(1);
    shape.SetReferenceDate(today);
    shape.ClearDates();
    int k = 0;
    for (const PTTickTime& session : sessions) {
        PTDateTime t = session.begin;
        // At most one day of minutes per session guards against a malformed session.
        for (int guard = 0; guard < 24 * 60 * 7; ++guard) {
            const auto key = [](const PTDateTime& d) {
                return std::make_tuple(d.year, d.month, d.day, d.hour, d.minute, d.second);
            };
            if (!(key(t) < key(session.end)))
                break;
            shape.AddPoint(PTPoint::PTIndexPoint{k++, 0.0f});
            shape.AddDate(t);
            PTimeFunc::AddUnit(t, PTimeFunc::Minute);
        }
    }
    m_sessions = std::move(sessions);
    m_sessionMinutes = k;
}
