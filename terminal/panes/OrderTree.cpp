/*
 * Keeps the rows of a tree control in step with a set of orders and reaches the control only
 * through the sink. InsertOrder builds the row texts, finds or creates the group and the entry for
 * the order's key, then writes the row and any second leg; removal runs the other way and ends
 * with a group left empty. Each entry remembers its item handles and the main row's cells, and
 * UpdateTrailingStops later recalculates from those cells without needing the order. Handle 0
 * means no item throughout.
 */
#include "OrderTree.h"

#include "PaneText.h"

#include <algorithm>

namespace panes {

// The sink is held by reference and must outlive the tree.
OrderTree::OrderTree(IOrderTreeSink& sink, PipSize pipSize) : m_sink(sink), m_pipSize(std::move(pipSize)) {}

OrderTree::Handle OrderTree::ensureGroup(int mainType)
{
    auto it = m_groups.find(mainType);
    if (it != m_groups.end())
        return it->second;
    const Handle group = m_sink.createGroup(mainType);
    // A failed creation is not remembered, so the next order of this type tries again.
    if (group != 0)
        m_groups.emplace(mainType, group);
    return group;
}

// Looks through the remaining entries, so the entry being removed must already be out of m_rows or
// its group would never count as empty.
void OrderTree::removeGroupIfEmpty(int mainType)
{
    auto group = m_groups.find(mainType);
    if (group == m_groups.end())
        return;
    for (const auto& [key, entry] : m_rows)
        if (entry.mainType == mainType)
            return;
    m_sink.deleteItem(group->second);
    m_groups.erase(group);
}

void OrderTree::dropEntry(std::map<int, Entry>::iterator it)
{
    if (it->second.leg != 0)
        m_sink.deleteItem(it->second.leg);
    if (it->second.row != 0)
        m_sink.deleteItem(it->second.row);
    // Copied out first, because erasing the entry invalidates the iterator.
    const int mainType = it->second.mainType;
    m_rows.erase(it);
    removeGroupIfEmpty(mainType);
}

int OrderTree::InsertOrder(const COrder& order)
{
    // Without a pip size function the pip offset is zero, and prices derived from pips equal their
    // base price.
    const double pip = m_pipSize ? m_pipSize(Q(order.contract)) : 0.0;
    const OrderRows rows = BuildOrderRows(order, pip);
    if (rows.mainType < 0)
        return 0;
    const int key = OrderKey(order);
    auto it = m_rows.find(key);
    // An item cannot be carried over to another group here, so a changed main type drops the old
    // rows and starts a new entry, with a new place in the insertion order.
    if (it != m_rows.end() && it->second.mainType != rows.mainType) {
        dropEntry(it);
        it = m_rows.end();
    }
    const Handle group = ensureGroup(rows.mainType);
    if (group == 0)
        return 0;
    if (it == m_rows.end()) {
        Entry entry;
        entry.mainType = rows.mainType;
        entry.sequence = ++m_sequence;
        entry.row = m_sink.insertRow(group, Q(order.order_code));
        it = m_rows.emplace(key, entry).first;
    }
    Entry& entry = it->second;
    // A rewrite also resets the live cells of a trailing stop: column 9 returns to the order's own
    // value and column 10 to its placeholder until the next quote.
    entry.cells = rows.main.cells;
    m_sink.writeRow(entry.row, group, rows.main);
    if (rows.leg) {
        if (entry.leg == 0)
            entry.leg = m_sink.insertRow(group, Q(order.order_code));
        // Only the main row's cells are remembered; the leg's texts go straight to the control.
        m_sink.writeRow(entry.leg, group, *rows.leg);
    } else if (entry.leg != 0) {
        m_sink.deleteItem(entry.leg);
        entry.leg = 0;
    }
    return 1;
}

int OrderTree::RemoveOrder(const COrder& order)
{
    auto it = m_rows.find(OrderKey(order));
    if (it == m_rows.end())
        return 0;
    dropEntry(it);
    return 1;
}

// m_sequence is not reset, so orders added later still sort by arrival.
void OrderTree::Clear()
{
    m_rows.clear();
    m_groups.clear();
}

int OrderTree::KeyOfItem(Handle item) const
{
    // Entries without a second leg hold 0 in leg, so a lookup of item 0 would otherwise match one
    // of them.
    if (item == 0)
        return 0;
    for (const auto& [key, entry] : m_rows)
        if (entry.row == item || entry.leg == item)
            return key;
    return 0;
}

bool OrderTree::IsGroupItem(Handle item) const
{
    return item != 0 && std::any_of(m_groups.begin(), m_groups.end(),
                                    [item](const auto& group) { return group.second == item; });
}

OrderTree::Handle OrderTree::GroupItem(int mainType) const
{
    auto it = m_groups.find(mainType);
    return it == m_groups.end() ? 0 : it->second;
}

OrderTree::Handle OrderTree::ItemOf(int key) const
{
    auto it = m_rows.find(key);
    return it == m_rows.end() ? 0 : it->second.row;
}

std::vector<int> OrderTree::Keys() const
{
    std::vector<int> keys;
    for (const auto& entry : m_rows)
        keys.push_back(entry.first);
    return keys;
}

QStringList OrderTree::Cells(int key) const
{
    auto it = m_rows.find(key);
    return it == m_rows.end() ? QStringList() : it->second.cells;
}

std::vector<int> OrderTree::TrailingKeys(const QString& contract) const
{
    std::vector<std::pair<quint64, int>> found;
    for (const auto& [key, entry] : m_rows)
        if (entry.mainType == OrderType::TrailingStop && entry.cells.value(2) == contract)
            found.emplace_back(entry.sequence, key);
    // The map runs by key, so arrival order has to be restored: if order 20 came before order 10,
    // the result is 20, 10.
    std::sort(found.begin(), found.end());
    std::vector<int> keys;
    for (const auto& item : found)
        keys.push_back(item.second);
    return keys;
}

void OrderTree::UpdateTrailingStops(const QString& contract, const QString& bid, const QString& offer)
{
    for (int key : TrailingKeys(contract)) {
        // The key was just taken from m_rows, so this lookup cannot create an entry.
        Entry& entry = m_rows[key];
        const QString stop = CalcTrailingStopPrice(entry.cells, bid, offer);
        // An empty result means no new stop, and the shown price stays. Unchanged text is not
        // written again, which spares the control a write on each quote.
        if (!stop.isEmpty() && entry.cells.value(9) != stop) {
            entry.cells[9] = stop;
            m_sink.writeCell(entry.row, 9, stop);
        }
        // Unlike the stop price, an empty distance is written too, so the cell goes blank when the
        // quote side it follows has no value.
        const QString distance = CalcStopDistance(entry.cells, bid, offer);
        if (entry.cells.value(10) != distance && entry.cells.size() > 10) {
            entry.cells[10] = distance;
            m_sink.writeCell(entry.row, 10, distance);
        }
    }
}

} // namespace panes
