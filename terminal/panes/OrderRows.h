#pragma once

#include "core/Order.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The rows of the working and pending order panes, built from an order as values.
namespace panes {

// Cell states of order rows in the tree list.
inline constexpr int kGroupRowState = 7;
inline constexpr int kBuyRowState = 8;
inline constexpr int kSellRowState = 9;

// Main order types that have a group row, in the order a language switch walks them.
inline constexpr int kOrderGroupTypes[] = {0, 2, 1, 3, 10};

// String ids of the column captions of the order type's main type (column 0 is the
// group's own caption); empty for a type outside 0..10.
std::vector<int> BuildOrderColumns(int orderType);

// The key of an order's rows: the order number as the core keys its order cache (the
// leading number of the order code).
int OrderKey(const COrder& order);

struct OrderRow {
    QStringList cells; // column texts, no tabs in them
    int state = kSellRowState;
};

// One order as rows: its own row and, for combined orders (types 4..9), its second leg.
struct OrderRows {
    int mainType = -1;
    OrderRow main;
    std::optional<OrderRow> leg;
};

// Rows of the order; mainType -1 (no rows) for an order type without a group.
// pipSize: the contract's pip size, used where pips become a price.
OrderRows BuildOrderRows(const COrder& order, double pipSize);

// The current stop price of a dynamic trailing-stop row for the quote side it follows;
// empty when the row is fixed, the quote is empty or the market has not moved far enough.
QString CalcTrailingStopPrice(const QStringList& cells, const QString& bid, const QString& offer);
// The distance of a trailing-stop row's original stop to the market in pips ("%.1f");
// empty until the quote side it follows has a value.
QString CalcStopDistance(const QStringList& cells, const QString& bid, const QString& offer);

} // namespace panes
