/*
 * Drives OrderTree through the IOrderTreeSink interface, with FakeTree in place of a real tree
 * control. FakeTree keeps the nodes it is told to make, fails the test on a call that does not fit
 * them, and turns the result into a list of strings for comparison. Orders are inserted, changed,
 * moved between groups and removed; later tests cover keys, menus and trailing stops, and the last
 * one checks PendingOrderStore.
 */
#include "OrderFixtures.h"
#include "OrderTree.h"

#include <gtest/gtest.h>

#include <map>

using namespace panes;

namespace {

// A tree that records what the order tree makes of it: roots with children, texts.
class FakeTree final : public IOrderTreeSink
{
public:
    // A parent of 0 marks a group, which works because real handles start at 1.
    struct Node {
        Handle parent = 0;
        int mainType = -1;
        QStringList cells;
        int state = 0;
    };
    Handle createGroup(int mainType) override
    {
        const Handle h = ++m_next;
        m_nodes[h] = {0, mainType, {}, kGroupRowState};
        m_order.push_back(h);
        return h;
    }
    Handle insertRow(Handle group, const QString& text) override
    {
        EXPECT_TRUE(m_nodes.count(group));
        const Handle h = ++m_next;
        m_nodes[h] = {group, -1, {text}, 0};
        m_order.push_back(h);
        return h;
    }
    void writeRow(Handle item, Handle group, const OrderRow& row) override
    {
        // ASSERT leaves the function on failure, so the lookups below cannot add a node for an
        // unknown handle.
        ASSERT_TRUE(m_nodes.count(item));
        EXPECT_EQ(m_nodes[item].parent, group);
        m_nodes[item].cells = row.cells;
        m_nodes[item].state = row.state;
    }
    void writeCell(Handle item, int column, const QString& text) override
    {
        ASSERT_TRUE(m_nodes.count(item));
        m_nodes[item].cells[column] = text;
    }
    void deleteItem(Handle item) override
    {
        ASSERT_TRUE(m_nodes.count(item)) << "deleted twice or never made";
        // Rows must be deleted before their group, or they would be left pointing at a parent that
        // is gone.
        for (const auto& [h, node] : m_nodes)
            ASSERT_NE(node.parent, item) << "group deleted with children";
        m_nodes.erase(item);
        std::erase(m_order, item);
    }

    // "group:type" and the first two cells of each child, in tree order.
    std::vector<std::string> Picture() const
    {
        std::vector<std::string> out;
        for (Handle h : m_order) {
            const Node& n = m_nodes.at(h);
            if (n.parent != 0)
                continue;
            out.push_back("group:" + std::to_string(n.mainType));
            for (Handle c : m_order) {
                const Node& child = m_nodes.at(c);
                // Cells 0 and 6 are the order code and the type text, as in "1 then OCO".
                if (child.parent == h)
                    out.push_back(child.cells.value(0).toStdString() + " " + child.cells.value(6).toStdString());
            }
        }
        return out;
    }
    std::map<Handle, Node> m_nodes;
    // Living handles in the order they were made, which Picture uses as the order on screen.
    std::vector<Handle> m_order;
    // Counts up only, so a deleted handle never returns as another row and a stale one can be
    // noticed.
    Handle m_next = 0;
};

struct Step {
    char op; // 'i' insert, 'r' remove
    std::wstring code;
    int type;
    // Return value of the call: 1 when the order was placed or removed, 0 for an unknown type or
    // an order that is not in the tree.
    int expected;
};

struct LifecycleCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> picture;
};

} // namespace

TEST(OrderTree, RowLifecycle)
{
    const LifecycleCase cases[] = {
        {"insert", {{'i', L"1", 0, 1}}, {"group:0", "1 Market"}},
        {"re-insert rewrites in place", {{'i', L"1", 1, 1}, {'i', L"2", 1, 1}, {'i', L"1", 1, 1}},
         {"group:1", "1 Limit", "2 Limit"}},
        {"remove takes the emptied group", {{'i', L"1", 0, 1}, {'r', L"1", 0, 1}}, {}},
        {"remove of an unknown order", {{'i', L"1", 0, 1}, {'r', L"9", 0, 0}}, {"group:0", "1 Market"}},
        {"combined order becomes plain: the leg goes", {{'i', L"1", 4, 1}, {'i', L"1", 1, 1}}, {"group:1", "1 Limit"}},
        {"plain becomes combined: a leg appears", {{'i', L"1", 1, 1}, {'i', L"1", 4, 1}},
         {"group:1", "1 IFD", "1 then OCO"}},
        {"main type change moves the row and cleans the group it left",
         {{'i', L"1", 1, 1}, {'i', L"2", 0, 1}, {'i', L"1", 2, 1}},
         {"group:0", "2 Market", "group:2", "1 Stop"}},
        {"groups keep the order of first appearance", {{'i', L"1", 3, 1}, {'i', L"2", 0, 1}, {'i', L"3", 3, 1}},
         {"group:3", "1 Trailing Stop", "3 Trailing Stop", "group:0", "2 Market"}},
        {"unknown type makes no group", {{'i', L"1", 11, 0}}, {}},
        {"removing a combined order takes both rows", {{'i', L"1", 7, 1}, {'i', L"2", 2, 1}, {'r', L"1", 7, 1}},
         {"group:2", "2 Stop"}},
    };
    for (const LifecycleCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeTree tree;
        OrderTree orders(tree, [](const QString&) { return 0.0001; });
        for (const Step& s : c.steps) {
            const COrder o = MakeOrder(s.code, s.type, 1);
            // Checked at each step, since a wrong return value could still leave the right picture
            // at the end.
            EXPECT_EQ(s.op == 'i' ? orders.InsertOrder(o) : orders.RemoveOrder(o), s.expected);
        }
        EXPECT_EQ(tree.Picture(), c.picture);
    }
}

TEST(OrderTree, InsertAndRemoveUseTheSameKey)
{
    FakeTree tree;
    OrderTree orders(tree, {});
    COrder o = MakeOrder(L"42", 1, 1);
    o.order_no = 0; // a push that carries the number only in the code
    ASSERT_EQ(orders.InsertOrder(o), 1);
    // This copy has order_no 42 while the inserted one had 0; both must lead to the same key, or
    // the row could not be removed.
    COrder again = MakeOrder(L"42", 1, 1);
    EXPECT_EQ(orders.RemoveOrder(again), 1);
    EXPECT_TRUE(orders.Empty());
}

TEST(OrderTree, ContextMenuActsOnlyOnAnOrderThatStillExists)
{
    FakeTree tree;
    OrderTree orders(tree, {});
    orders.InsertOrder(MakeOrder(L"5", 4, 1));
    // The group is made first, then the main row, then the leg, so the newest handle is the leg.
    const auto legItem = tree.m_order.back();
    const int captured = orders.KeyOfItem(legItem); // right-click on the second leg
    EXPECT_EQ(captured, 5);
    EXPECT_FALSE(orders.IsGroupItem(legItem));
    // An order of type 4 is filed under main type 1, together with plain limit orders.
    EXPECT_TRUE(orders.IsGroupItem(orders.GroupItem(1)));
    EXPECT_EQ(orders.KeyOfItem(orders.GroupItem(1)), 0);
    // The order is done while the menu is open.
    orders.RemoveOrder(MakeOrder(L"5", 4, 1));
    // The menu holds on to the key, which can be checked again after the row is gone; the old
    // handle now gives 0.
    EXPECT_FALSE(orders.Contains(captured));
    EXPECT_EQ(orders.KeyOfItem(legItem), 0);
}

TEST(OrderTree, TrailingStopsFollowQuotesOfTheirContractOnly)
{
    FakeTree tree;
    OrderTree orders(tree, {});
    auto trailing = MakeOrder(L"8", 3, 1);
    trailing.order_trigger_side = L"A";
    trailing.stop_loss_price = L"1.2345";
    orders.InsertOrder(trailing);
    auto other = trailing;
    // Only the code changes and order_no stays 8, yet the row is found under 9 below, so the code
    // sets the key.
    other.order_code = L"9";
    other.contract = L"USD/JPY";
    orders.InsertOrder(other);
    orders.UpdateTrailingStops("EUR/USD", "1.20000", "1.23500");
    // The offer is 0.0005 above the stop of 1.2345, shown as "0.5". The USD/JPY row keeps its "-
    // ".
    EXPECT_EQ(orders.Cells(8).value(10), "0.5");
    EXPECT_EQ(orders.Cells(9).value(10), "- ");
    EXPECT_EQ(orders.Cells(8).value(9), "0.0") << "a fixed trailing stop keeps its current stop";
    // Index 0 is the group and 1 the first order's row. This checks that the new distance was also
    // written to the tree and not just to the cells OrderTree keeps.
    const auto row = tree.m_order[1];
    EXPECT_EQ(tree.m_nodes[row].cells.value(10), "0.5");
}

TEST(PendingOrders, KeepTheLatestCopy)
{
    PendingOrderStore store;
    COrder o = MakeOrder(L"3", 1, 1, L"1.10000");
    store.Put(o);
    o.price = L"1.20000";
    // The same code again replaces the stored copy, so Find returns the price 1.20000.
    store.Put(o);
    ASSERT_NE(store.Find("3"), nullptr);
    EXPECT_EQ(store.Find("3")->price, L"1.20000");
    store.Drop(o);
    EXPECT_EQ(store.Find("3"), nullptr);
}
