#pragma once

#include "OrderRows.h"
#include "PaneText.h"

#include <QtGlobal>

#include <functional>
#include <map>
#include <vector>

namespace panes {

// What the order tree does to the tree control: the working and pending panes give
// their tree list, tests a recording fake. Handles are the control's items (0 = none).
class IOrderTreeSink
{
public:
    using Handle = quint64;
    // A new group row (root, after the last root) for a main type, with its captions.
    virtual Handle createGroup(int mainType) = 0;
    // A new row under the group, after its last child, with the order code as its text.
    virtual Handle insertRow(Handle group, const QString& text) = 0;
    // Writes every column of a row, its cell state, and expands its group.
    virtual void writeRow(Handle item, Handle group, const OrderRow& row) = 0;
    // Writes one column of a row.
    virtual void writeCell(Handle item, int column, const QString& text) = 0;
    // Deletes a row or a group row.
    virtual void deleteItem(Handle item) = 0;

protected:
    ~IOrderTreeSink() = default;
};

// The rows of the working or pending pane: one group per main type in the order in
// which types first appeared, one row per order (keyed by OrderKey) and a second-leg
// row for combined orders.
class OrderTree
{
public:
    using Handle = IOrderTreeSink::Handle;
    using PipSize = std::function<double(const QString& contract)>;

    OrderTree(IOrderTreeSink& sink, PipSize pipSize);

    // Adds or rewrites the order's rows; 1 when done, 0 for an order type without a
    // group. A rewrite keeps the row in place; when the main type changed the row moves
    // to its new group and the group it left goes when empty; a second leg that the
    // order no longer has is dropped.
    int InsertOrder(const COrder& order);
    // 1 when the order had rows (they and an emptied group are gone), else 0.
    int RemoveOrder(const COrder& order);
    // Removes every row and group without touching the sink (the control is emptied by
    // its owner).
    void Clear();

    bool Contains(int key) const { return m_rows.count(key) != 0; }
    // The key of the order whose row or second-leg row is the item; 0 when none.
    int KeyOfItem(Handle item) const;
    bool IsGroupItem(Handle item) const;
    Handle GroupItem(int mainType) const;
    std::size_t RowCount() const { return m_rows.size(); }
    bool Empty() const { return m_rows.empty(); }
    // The order's own row item; 0 when it has none.
    Handle ItemOf(int key) const;
    // Every order key, ascending.
    std::vector<int> Keys() const;
    // The cells last written to the order's own row (empty when none).
    QStringList Cells(int key) const;
    // The order keys in insertion order within the trailing-stop group.
    std::vector<int> TrailingKeys(const QString& contract) const;

    // A quote of the contract: rewrites Current Stop Price and Diff Price of its
    // trailing-stop rows from the current bid and offer texts.
    void UpdateTrailingStops(const QString& contract, const QString& bid, const QString& offer);

private:
    struct Entry {
        Handle row = 0;
        Handle leg = 0;
        int mainType = -1;
        QStringList cells;
        quint64 sequence = 0; // insertion order, for tree order within a group
    };
    Handle ensureGroup(int mainType);
    void removeGroupIfEmpty(int mainType);
    void dropEntry(std::map<int, Entry>::iterator it);

    IOrderTreeSink& m_sink;
    PipSize m_pipSize;
    std::map<int, Handle> m_groups;
    std::map<int, Entry> m_rows;
    quint64 m_sequence = 0;
};

// The pending pane's latest copy of each waiting order, by order code, so that the
// approval dialog shows current values.
class PendingOrderStore
{
public:
    void Put(const COrder& order) { m_orders[Q(order.order_code)] = order; }
    void Drop(const COrder& order) { m_orders.erase(Q(order.order_code)); }
    const COrder* Find(const QString& code) const
    {
        auto it = m_orders.find(code);
        return it == m_orders.end() ? nullptr : &it->second;
    }
    void Clear() { m_orders.clear(); }
    std::size_t Size() const { return m_orders.size(); }

private:
    std::map<QString, COrder> m_orders;
};

} // namespace panes
