#pragma once

#include "core/Order.h"

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

namespace panes {

// The three tabs of the trade history.
enum class HistoryTab { Done = 0, Withdrawn = 1, Rejected = 2 };

// Tab label string id and the column caption ids of a tab.
int HistoryTabLabel(HistoryTab tab);
std::vector<int> HistoryColumns(HistoryTab tab);

// The row of an order in a tab (second-leg events show the leg's side, price and time).
QStringList HistoryRow(HistoryTab tab, const COrder& order);

// The rows of the three tabs, newest first, for one pane.
class TradeHistoryModel
{
public:
    // Inserts the order's row at the top of the tab; returns the row's texts.
    const QStringList& Add(HistoryTab tab, const COrder& order);
    // Removes the Done row whose order code is exactly the order's; its former index,
    // or -1 when there is none (an empty code matches nothing).
    int RemoveDone(const COrder& order);
    void Clear();
    const std::vector<QStringList>& Rows(HistoryTab tab) const { return m_rows[static_cast<int>(tab)]; }

private:
    std::array<std::vector<QStringList>, 3> m_rows;
};

} // namespace panes
