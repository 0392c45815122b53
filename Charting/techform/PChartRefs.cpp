/*
 * Implements references to panes, indicators and drawing tools that survive changes to the chart.
 * At records a place and the pointer found there; Resolve fetches the current lists again and
 * returns the object only if the same pointer is still at that place. The stored pointer is
 * compared but never dereferenced, so it may outlive its object. A tool reference resolves through
 * its owning indicator, so it fails as soon as the owner does.
 */
#include "PChartRefs.h"

#include <PClientArea.h>

PPaneRef PPaneRef::At(const PClientArea& area, int pane)
{
    PPaneRef r;
    const auto panes = area.GetDrawAreas();
    // An out-of-range number gives an empty reference with pane -1, not an error.
    if (pane < 0 || pane >= static_cast<int>(panes.size()))
        return r;
    r.m_pane = pane;
    r.m_identity = panes[static_cast<size_t>(pane)];
    return r;
}

PIdxDrawArea* PPaneRef::Resolve(const PClientArea* area) const
{
    if (area == nullptr || m_identity == nullptr)
        return nullptr;
    const auto panes = area->GetDrawAreas();
    if (m_pane < 0 || m_pane >= static_cast<int>(panes.size()))
        return nullptr;
    // The result is a plain pointer, valid only until the panes change; resolve again after any
    // command that may replace them.
    PIdxDrawArea* p = panes[static_cast<size_t>(m_pane)];
    return p == m_identity ? p : nullptr;
}

PIndexRef PIndexRef::At(const PClientArea& area, int pane, int position)
{
    PIndexRef r;
    const auto panes = area.GetDrawAreas();
    if (pane < 0 || pane >= static_cast<int>(panes.size()))
        return r;
    const auto indexes = panes[static_cast<size_t>(pane)]->GetIndexes();
    if (position < 0 || position >= static_cast<int>(indexes.size()))
        return r;
    r.m_pane = pane;
    r.m_position = position;
    r.m_identity = indexes[static_cast<size_t>(position)];
    return r;
}

PIndexRef PIndexRef::Of(const PClientArea& area, const PIndex* index)
{
    // A null pointer is refused before the search, so it yields an empty reference.
    if (index == nullptr)
        return PIndexRef();
    const auto panes = area.GetDrawAreas();
    for (size_t p = 0; p < panes.size(); ++p) {
        const auto indexes = panes[p]->GetIndexes();
        // The first match wins, and At then records its pane and position.
        for (size_t i = 0; i < indexes.size(); ++i)
            if (indexes[i] == index)
                return At(area, static_cast<int>(p), static_cast<int>(i));
    }
    return PIndexRef();
}

PIndex* PIndexRef::Resolve(const PClientArea* area) const
{
    if (area == nullptr || m_identity == nullptr)
        return nullptr;
    const auto panes = area->GetDrawAreas();
    if (m_pane < 0 || m_pane >= static_cast<int>(panes.size()))
        return nullptr;
    const auto indexes = panes[static_cast<size_t>(m_pane)]->GetIndexes();
    if (m_position < 0 || m_position >= static_cast<int>(indexes.size()))
        return nullptr;
    // An indicator that still exists but has moved also gives null: recorded at position 1, it is
    // not found once the one at position 0 is removed and it slides down. Of can build a fresh
    // reference.
    PIndex* i = indexes[static_cast<size_t>(m_position)];
    return i == m_identity ? i : nullptr;
}

PToolRef PToolRef::At(const PClientArea& area, const PIndexRef& owner, int tool)
{
    PToolRef r;
    // The owner must resolve now, because the tool number has a meaning only within that
    // indicator's list.
    PIndex* index = owner.Resolve(&area);
    if (index == nullptr)
        return r;
    const auto tools = index->GetAidShapes();
    if (tool < 0 || tool >= static_cast<int>(tools.size()))
        return r;
    r.m_owner = owner;
    r.m_tool = tool;
    r.m_identity = tools[static_cast<size_t>(tool)];
    return r;
}

PAidShape* PToolRef::Resolve(const PClientArea* area) const
{
    if (m_identity == nullptr)
        return nullptr;
    // The owner's Resolve also covers a null area, so there is no separate test here.
    PIndex* index = m_owner.Resolve(area);
    if (index == nullptr)
        return nullptr;
    const auto tools = index->GetAidShapes();
    if (m_tool < 0 || m_tool >= static_cast<int>(tools.size()))
        return nullptr;
    PAidShape* t = tools[static_cast<size_t>(m_tool)];
    return t == m_identity ? t : nullptr;
}
