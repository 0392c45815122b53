/*
 * Stores a shape's points and keeps their data and screen halves in step. A point may arrive in
 * either form; data points can come before the rectangles, while screen points need both. Setting
 * either rectangle converts all points again once the other is present.
 */
#include "PShape.h"

#include <wkl/common/PException.h>

bool PShape::IsUsable() const
{
    // The order matters: Get may only be reached once both rectangles are known to be set.
    return m_dataRect.IsInitialized() && m_screenRect.IsInitialized() &&
           PTPoint::IsUsable(m_dataRect.Get(), m_screenRect.Get());
}

void PShape::recalcAllScreen()
{
    const PTDataRect& d = m_dataRect.Get();
    const TRect& r = m_screenRect.Get();
    for (auto& p : m_points)
        if (p.HasData())
            p.ToScreen(d, r);
}

void PShape::AddPoint(const PTPoint::PTIndexPoint& point)
{
    // Without both rectangles the point keeps its data half alone; the setter that completes the
    // pair converts it later.
    PTPoint p(point);
    if (m_dataRect.IsInitialized() && m_screenRect.IsInitialized())
        p.ToScreen(m_dataRect.Get(), m_screenRect.Get());
    m_points.push_back(p);
}

void PShape::AddPoint(const TPoint& point)
{
    PTPoint p(point);
    p.ToData(m_dataRect.Get(), m_screenRect.Get());
    m_points.push_back(p);
}

void PShape::EditPoint(int index, const PTPoint::PTIndexPoint& point)
{
    if (index < 0 || index >= GetPointCount())
        throw wkl::PTextError("PShape::EditPoint error: Pno out of range!");
    PTPoint& p = m_points[static_cast<size_t>(index)];
    p.SetData(point);
    if (m_dataRect.IsInitialized() && m_screenRect.IsInitialized())
        p.ToScreen(m_dataRect.Get(), m_screenRect.Get());
}

void PShape::EditPoint(int index, const TPoint& point)
{
    if (index < 0 || index >= GetPointCount())
        throw wkl::PTextError("PShape::EditPoint error: Pno out of range!");
    // Both rectangles are fetched before the point is touched, so a missing one throws and leaves
    // the point unchanged.
    const PTDataRect& d = m_dataRect.Get();
    const TRect& r = m_screenRect.Get();
    PTPoint& p = m_points[static_cast<size_t>(index)];
    p.SetScreen(point);
    p.ToData(d, r);
}

void PShape::ClearPoints()
{
    m_points.clear();
}

void PShape::SetDataRect(const PTDataRect& rect)
{
    m_dataRect.Set(rect);
    if (m_screenRect.IsInitialized())
        recalcAllScreen();
}

void PShape::ResetDataRect()
{
    // Points keep their last computed screen halves until both rectangles are set again.
    m_dataRect.Reset();
}

void PShape::SetScreenRect(const TRect& rect)
{
    m_screenRect.Set(rect);
    if (m_dataRect.IsInitialized())
        recalcAllScreen();
}

void PShape::ResetScreenRect()
{
    m_screenRect.Reset();
}

PTPoint PShape::GetPoint(int index) const
{
    if (index < 0 || index >= GetPointCount())
        throw wkl::PTextError("PShape::GetPoint error: Pno out of range!");
    return m_points[static_cast<size_t>(index)];
}
