#pragma once

#include <QtGlobal>

#include <compare>
#include <map>

// Drawing states of the report list's cells and their timers, kept apart from the
// widget. Cells are keyed by the row's stable identity (not its index), so a state and
// its timer move with their row through sorting, insertion and deletion.
namespace glenta {

enum CellStateValue : int {
    CellPlain = 0,
    CellFallFlash = 1,
    CellRiseFlash = 2,
    CellButton = 3,
    CellButtonHover = 4,
    CellButtonPressed = 5,
    CellFallText = 6,
    CellRiseText = 7,
};

struct CellState {
    int state = CellPlain;
    int previous = CellPlain; // the state to return to when a hover ends
    int bitmap = 0;           // picture id drawn at the cell's left when > 0; -1 none
};

struct CellKey {
    quint64 row = 0; // stable row identity
    int column = 0;
    auto operator<=>(const CellKey&) const = default;
};

// Starts and stops the one timer of a cell (a window timer in the list).
class ICellTimerHost {
public:
    virtual ~ICellTimerHost() = default;
    virtual void startCellTimer(CellKey key, int milliseconds) = 0; // restarts a running one
    virtual void stopCellTimer(CellKey key) = 0;
};

class CellStateTable {
public:
    explicit CellStateTable(ICellTimerHost& timers) : m_timers(timers) {}

    // Adds {state, previous 0, bitmap 0}; an existing entry is kept. False when it existed.
    bool create(CellKey key, int state);
    // Removes the entry and stops its timer; false when there was none.
    bool remove(CellKey key);
    // Removes every entry of a row (and stops their timers).
    void removeRow(quint64 row);
    void clear();

    const CellState* find(CellKey key) const;
    bool empty() const { return m_cells.empty(); }
    std::size_t size() const { return m_cells.size(); }

    // Sets a registered cell's state: 0, or -1 when the state is unchanged (bitmap and
    // timer untouched). A cell without an entry is ignored (0).
    int set(CellKey key, int state, int bitmap, int milliseconds, bool startTimer, bool keepPrevious);

    // Mouse input on a cell; each returns true when the cell changed.
    bool hover(CellKey key);   // state 4 (hover) with a 150 ms timer
    bool press(CellKey key);   // state 5 (pressed)
    bool release(CellKey key); // state 4
    bool click(CellKey key);   // state 3 (button) with a 3000 ms timer

    // The cell's timer expired. Returns true when the timer is to stop (the row is then
    // redrawn); false while a hover continues over the same cell.
    bool expire(CellKey key, bool cursorOverCell);

    static constexpr int HoverMilliseconds = 150;
    static constexpr int ClickMilliseconds = 3000;

private:
    ICellTimerHost& m_timers;
    std::map<CellKey, CellState> m_cells;
};

} // namespace glenta
