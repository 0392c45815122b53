#include "PTechIndex.h"

#include "PKLineShape.h"
#include "PSeriesTail.h"
#include "PTLineShape.h"
#include "PTimeFunc.h"
#include "PTimeLineShape.h"

#include <algorithm>
#include <tuple>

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
    shape.ClearPoints();
    if (n <= 0)
        return;
    ++m_evaluations;
    shape.ReservePoints(static_cast<size_t>(n) * 3);
    float a = static_cast<float>(m_data->GetBar(0).open);
    float b = a;
    for (int i = 0; i < n; ++i) {
        const float c = static_cast<float>(m_data->GetBar(i).close);
        const int x = m_data->GetBarIndex(i);
        shape.AddPoint(PTPoint::PTIndexPoint{x, c});
        shape.AddPoint(PTPoint::PTIndexPoint{x, a});
        shape.AddPoint(PTPoint::PTIndexPoint{x, b});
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
    shape->ClearPoints();
    const int type = m_periodType.Get();
    shape->SetPeriodType(type);
    PTDateTime today = m_data->GetCurrentDate();
    today.hour = today.minute = today.second = today.millisecond = 0;
    shape->SetReferenceDate(today);
    shape->ClearDates();
    int k = 0;
    auto add = [&](const PTDateTime& d) {
        shape->AddPoint(PTPoint::PTIndexPoint{k++, 0.0f});
        shape->AddDate(d);
    };
    if (type == 0) {
        const int n = m_data->GetTickCount();
        for (int i = 0; i < n; ++i)
            add(m_data->GetTick(i).time);
    } else if (type == 1) {
        for (const PTTickTime& session : m_data->GetTickSessions()) {
            PTDateTime t = session.begin;
            // At most one day of minutes per session guards against a malformed session.
            for (int guard = 0; guard < 24 * 60 * 7; ++guard) {
                const auto key = [](const PTDateTime& d) {
                    return std::make_tuple(d.year, d.month, d.day, d.hour, d.minute, d.second);
                };
                if (!(key(t) < key(session.end)))
                    break;
                add(t);
                PTimeFunc::AddUnit(t, PTimeFunc::Minute);
            }
        }
    } else {
        const int n = m_data->GetCount();
        for (int i = 0; i < n; ++i)
            add(m_data->GetBarDate(i));
    }
}
