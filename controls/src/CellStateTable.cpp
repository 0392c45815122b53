/*
 * Keeps the look of single list cells, each looked up by row id and column, and moves it on with
 * mouse events and timers. set, hover, press, release and click change the state of a cell made
 * earlier by create; a timer may be started along with the change, and expire decides what follows
 * when it fires. Whatever drops a cell stops its timer first, so no timer is left for a cell that
 * is gone.
 */
#include "GlentaCtrl/CellStateTable.h"

#include <limits>

namespace glenta {

bool CellStateTable::create(CellKey key, int state)
{
    // An existing cell keeps its state: try_emplace inserts nothing then, and the result is false.
    return m_cells.try_emplace(key, CellState{state, CellPlain, 0}).second;
}

bool CellStateTable::remove(CellKey key)
{
    auto it = m_cells.find(key);
    if (it == m_cells.end())
        return false;
    m_timers.stopCellTimer(key);
    m_cells.erase(it);
    return true;
}

void CellStateTable::removeRow(quint64 row)
{
    // Relies on keys sorted by row, then column: the smallest int finds the row's first cell, and
    // the loop ends at the next row.
    auto it = m_cells.lower_bound(CellKey{row, std::numeric_limits<int>::min()});
    while (it != m_cells.end() && it->first.row == row) {
        m_timers.stopCellTimer(it->first);
        it = m_cells.erase(it);
    }
}

void CellStateTable::clear()
{
    for (const auto& [key, cell] : m_cells)
        m_timers.stopCellTimer(key);
    m_cells.clear();
}

const CellState* CellStateTable::find(CellKey key) const
{
    auto it = m_cells.find(key);
    return it == m_cells.end() ? nullptr : &it->second;
}

// Gives -1 when the cell already has this state, leaving bitmap and timer alone, and 0 both after
// a change and for a missing cell.
int CellStateTable::set(CellKey key, int state, int bitmap, int milliseconds, bool startTimer, bool keepPrevious)
{
    auto it = m_cells.find(key);
    if (it == m_cells.end())
        return 0;
    CellState& cell = it->second;
    if (cell.state == state)
        return -1;
    if (keepPrevious && cell.state != CellButtonPressed)
        cell.previous = cell.state;
    if (bitmap != 0)
        cell.bitmap = bitmap;
    cell.state = state;
    if (startTimer)
        m_timers.startCellTimer(key, milliseconds);
    return 0;
}

bool CellStateTable::hover(CellKey key)
{
    auto it = m_cells.find(key);
    if (it == m_cells.end())
        return false;
    CellState& cell = it->second;
    if (cell.state == CellButtonHover)
        return false;
    // expire puts previous back when the hover ends, so a pressed state must not be stored there.
    if (cell.state != CellButtonPressed)
        cell.previous = cell.state;
    cell.state = CellButtonHover;
    m_timers.startCellTimer(key, HoverMilliseconds);
    return true;
}

bool CellStateTable::press(CellKey key)
{
    auto it = m_cells.find(key);
    if (it == m_cells.end() || it->second.state == CellButtonPressed)
        return false;
    it->second.state = CellButtonPressed;
    return true;
}

bool CellStateTable::release(CellKey key)
{
    auto it = m_cells.find(key);
    if (it == m_cells.end() || it->second.state == CellButtonHover)
        return false;
    it->second.state = CellButtonHover;
    return true;
}

bool CellStateTable::click(CellKey key)
{
    auto it = m_cells.find(key);
    if (it == m_cells.end() || it->second.state == CellButton)
        return false;
    it->second.state = CellButton;
    m_timers.startCellTimer(key, ClickMilliseconds);
    return true;
}

// True means the timer is finished and stopped; false leaves it running, so a hovered cell is
// checked again at the next tick until the cursor has left.
bool CellStateTable::expire(CellKey key, bool cursorOverCell)
{
    auto it = m_cells.find(key);
    if (it == m_cells.end()) {
        m_timers.stopCellTimer(key);
        return true;
    }
    CellState& cell = it->second;
    switch (cell.state) {
    case CellFallFlash:
    case CellRiseFlash:
        // The flash ends in the button look without its arrow.
        cell.state = CellButton;
        cell.bitmap = -1;
        break;
    case CellFallText:
    case CellRiseText:
        cell.state = CellPlain;
        break;
    case CellButtonHover:
        if (cursorOverCell)
            return false;
        cell.state = cell.previous;
        break;
    default:
        break;
    }
    m_timers.stopCellTimer(key);
    return true;
}

} // namespace glenta
