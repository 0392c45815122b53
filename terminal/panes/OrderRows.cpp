/*
 * Lays an order out as the cell texts of a tree row and later computes the moving cells of
 * trailing-stop rows from those same texts. BuildOrderRows picks a layout by main type, fills it
 * by column number and adds a second row for a combined order. CalcTrailingStopPrice and
 * CalcStopDistance take no order: they read the side, trigger, stop and move columns back from the
 * row. Column positions and words such as "SELL", "Bid" and "Dynamic" are therefore a contract
 * between the builder and the two calculations.
 */
#include "OrderRows.h"

#include "PaneText.h"

#include <cmath>

namespace panes {

// Each list must be as long as the row BuildOrderRows makes for the same main type: 13 captions
// for market orders, 17 for trailing stops and 15 for the rest.
std::vector<int> BuildOrderColumns(int orderType)
{
    if (orderType < 0 || orderType > 10)
        return {};
    switch (COrder::GetMainType(orderType)) {
    case 0:
        return {158, 215, 118, 189, 141, 117, 140, 142, 190, 191, 214, 146, 143};
    case 3:
        return {161, 215, 118, 189, 141, 117, 140, 442, 196, 197, 422, 198, 175, 176, 214, 146, 143};
    case 1:
        return {160, 215, 118, 189, 141, 117, 140, 192, 193, 194, 195, 145, 214, 146, 143};
    case 2:
        return {159, 215, 118, 189, 141, 117, 140, 192, 193, 194, 195, 145, 214, 146, 143};
    default: // 10
        return {162, 215, 118, 189, 141, 117, 140, 192, 193, 194, 195, 145, 214, 146, 143};
    }
}

int OrderKey(const COrder& order)
{
    // The order_no fallback needs an empty code, not just a zero result: a code that is present
    // but yields 0 keeps the key 0.
    const long long code = IntOf(Q(order.order_code));
    if (code == 0 && order.order_code.empty())
        return order.order_no;
    return static_cast<int>(code);
}

namespace {

QString sideText(bool buy)
{
    return buy ? QStringLiteral("BUY") : QStringLiteral("SELL");
}

QString priceText(const COrder& order, double value)
{
    std::wstring out;
    order.SetPrice(out, value);
    return Q(out);
}

// Everything but "B", an empty side included, reads as Offer, so a caller that wants a blank cell
// must test for emptiness first, as ocoRow does.
QString triggerText(const std::wstring& side)
{
    return side == L"B" ? QStringLiteral("Bid") : QStringLiteral("Offer");
}

QString dayText(const COrder& order)
{
    return order.isGTC != 0 ? QStringLiteral("GTC") : QStringLiteral("DAY");
}

// Fills columns 0 to 5 and pads the row with empty cells up to its full width. The callers then
// assign by index, which is valid only because the padding has made those cells exist.
QStringList commonCells(const COrder& order, const QString& status, bool buy, int columns)
{
    QStringList cells;
    cells.reserve(columns);
    cells << Q(order.order_code) << Q(order.accode) << Q(order.contract) << status << sideText(buy)
          << FormatInt(order.qty);
    while (cells.size() < columns)
        cells << QString();
    return cells;
}

void clean(OrderRow& row)
{
    for (QString& cell : row.cells)
        cell = NoTabs(cell);
}

// An OCO order's row, or the second leg of a combined order.
OrderRow ocoRow(const COrder& order, bool secondLeg, int mainType, double pipSize)
{
    // The second leg trades against the first: with buy at 1 the main row says BUY and the leg
    // SELL, with buy at 0 the other way round.
    const bool buy = secondLeg ? order.buy != 1 : order.buy != 0;
    OrderRow row;
    row.state = buy ? kBuyRowState : kSellRowState;
    row.cells = commonCells(order, Q(secondLeg ? order.sub_status : order.status), buy, 15);
    QStringList& c = row.cells;
    c[6] = secondLeg ? QStringLiteral("then OCO") : QStringLiteral("OCO");
    // A price that parses to zero counts as not set and leaves its cell blank.
    if (ValueOf(Q(order.stop_earn_price)) != 0.0)
        c[7] = Q(order.stop_earn_price);
    if (ValueOf(Q(order.stop_loss_price)) != 0.0)
        c[8] = Q(order.stop_loss_price);
    if (!order.stop_trigger_side.empty())
        c[9] = triggerText(order.stop_trigger_side);
    // -1.0 stands for no pip limit and leaves column 10 blank, whereas 0 still writes a price,
    // equal to the stop itself.
    if (order.stop_pips != -1.0) {
        const double stop = ValueOf(Q(order.stop_loss_price));
        const double move = order.stop_pips * pipSize;
        c[10] = priceText(order, mainType == OrderType::Stop ? stop - move : stop + move);
    }
    c[11] = dayText(order);
    c[12] = FormatThousands(Q(order.margin_deficit));
    c[13] = Q(order.created_by);
    c[14] = Q(order.info4);
    return row;
}

} // namespace

OrderRows BuildOrderRows(const COrder& order, double pipSize)
{
    OrderRows rows;
    // Returning before mainType is set leaves it at -1, which is how InsertOrder knows there is
    // nothing to show.
    if (order.order_type < 0 || order.order_type > 10)
        return rows;
    const int mainType = COrder::GetMainType(order.order_type);
    rows.mainType = mainType;
    const bool buy = order.buy != 0;
    rows.main.state = buy ? kBuyRowState : kSellRowState;
    const QString status = Q(order.status);
    const QString margin = FormatThousands(Q(order.margin_deficit));
    const bool combo = COrder::IsComboOrder(order.order_type) != 0;
    QStringList& c = rows.main.cells;
    switch (mainType) {
    case OrderType::Market:
        c = commonCells(order, status, buy, 13);
        c[6] = QStringLiteral("Market");
        c[7] = Q(order.price);
        // With price 1.2000, order_pips 3 and a pip size of 0.0001, column 9 gets the price
        // 1.2003. At 0 pips it repeats the order's price, and at -1.0 both cells stay blank.
        if (order.order_pips != -1.0) {
            c[8] = order.order_pips == 0.0 ? QStringLiteral("At Best") : QStringLiteral("Market Range");
            c[9] = priceText(order, ValueOf(Q(order.price)) + order.order_pips * pipSize);
        }
        c[10] = margin;
        c[11] = Q(order.created_by);
        c[12] = Q(order.info4);
        break;
    case OrderType::Limit:
        c = commonCells(order, status, buy, 15);
        c[6] = combo ? QStringLiteral("IFD") : QStringLiteral("Limit");
        // Limit, stop and OCO rows share one 15-column layout: a limit price goes to column 7 and
        // a stop price to column 8, so an OCO row can show both.
        c[7] = Q(order.price);
        c[11] = dayText(order);
        c[12] = margin;
        c[13] = Q(order.created_by);
        c[14] = Q(order.info4);
        break;
    case OrderType::Stop:
        c = commonCells(order, status, buy, 15);
        c[6] = combo ? QStringLiteral("IFD") : QStringLiteral("Stop");
        c[8] = Q(order.price);
        c[9] = triggerText(order.order_trigger_side);
        if (order.order_pips != -1.0)
            c[10] = priceText(order, ValueOf(Q(order.price)) + order.order_pips * pipSize);
        c[11] = dayText(order);
        c[12] = margin;
        c[13] = Q(order.created_by);
        c[14] = Q(order.info4);
        break;
    case OrderType::TrailingStop: {
        c = commonCells(order, status, buy, 17);
        // A market move of -1.0 marks a trailing stop with a fixed stop price; its two move
        // columns stay blank.
        const bool fixed = order.trailing_market_move == -1.0;
        c[6] = QStringLiteral("Trailing Stop");
        c[7] = triggerText(order.order_trigger_side);
        // Column 8 keeps the original stop, from which both calculations start, while column 9
        // shows the current one and is overwritten as quotes arrive.
        c[8] = Q(order.stop_loss_price);
        c[9] = Q(order.trailing_order_price);
        // A placeholder until the first quote lets UpdateTrailingStops write the distance.
        c[10] = QStringLiteral("- ");
        c[11] = fixed ? QStringLiteral("Fix") : QStringLiteral("Dynamic");
        if (!fixed) {
            c[12] = FormatFixed(order.trailing_market_move, 5);
            c[13] = FormatFixed(order.trailing_order_move, 5);
        }
        c[14] = margin;
        c[15] = Q(order.created_by);
        c[16] = Q(order.info4);
        break;
    }
    default: // OCO
        rows.main = ocoRow(order, false, mainType, pipSize);
        break;
    }
    // The leg is built from the same order and main type, and its status comes from sub_status.
    if (combo)
        rows.leg = ocoRow(order, true, mainType, pipSize);
    // Has to come after the last cell is filled, since it is what keeps tabs out of the finished
    // rows.
    clean(rows.main);
    if (rows.leg)
        clean(*rows.leg);
    return rows;
}

namespace {
// A column beyond the row's end reads as empty, so a row too short to be a trailing stop fails the
// "Dynamic" test instead of being indexed out of range.
QString cell(const QStringList& cells, int column)
{
    return column < cells.size() ? cells[column] : QString();
}
} // namespace

QString CalcTrailingStopPrice(const QStringList& cells, const QString& bid, const QString& offer)
{
    if (cell(cells, 11) != QLatin1String("Dynamic"))
        return {};
    // The quote side follows the trade side in column 4 here, whereas CalcStopDistance goes by the
    // trigger side in column 7.
    const QString q = cell(cells, 4) == QLatin1String("SELL") ? bid : offer;
    if (q.isEmpty())
        return {};
    // The precision of the quote text sets the size of a point: "1.2050" has four decimals, so the
    // scale is 10000.
    const qsizetype point = q.indexOf(QLatin1Char('.'));
    const int d = static_cast<int>(point < 0 ? q.size() : q.size() - point - 1);
    const double scale = std::pow(10.0, d);
    const double p = ValueOf(q);
    const double stop = ValueOf(cell(cells, 8));
    const double when = ValueOf(cell(cells, 12));
    const double move = ValueOf(cell(cells, 13));
    // The distance is taken from the original stop, not from the last computed one. A quote of
    // 1.2050 against a stop of 1.2000 is 50 points: a required move of 50 is met, one of 51 gives
    // an empty result.
    const double diff = p - stop;
    // Whole points moved; the small allowance absorbs the binary error of the difference.
    if (std::fabs(diff) * scale + 1e-7 < when)
        return {};
    const double next = diff > 0 ? p + move / scale : diff < 0 ? p - move / scale : p;
    return FormatFixed(next, 5);
}

QString CalcStopDistance(const QStringList& cells, const QString& bid, const QString& offer)
{
    QString stopText = cell(cells, 8);
    stopText.remove(QLatin1Char(','));
    const QString q = cell(cells, 7) == QLatin1String("Bid") ? bid : offer;
    if (q.isEmpty())
        return {};
    const qsizetype point = q.indexOf(QLatin1Char('.'));
    const int e = static_cast<int>(q.size() - (point < 0 ? -1 : point) - 3);
    const double p = ValueOf(q);
    const double stop = ValueOf(stopText);
    double raw = cell(cells, 4) == QLatin1String("SELL") ? stop - p : p - stop;
    // A market already past the stop shows a distance of 0.0, not a negative one.
    if (raw < 0)
        raw = 0;
    return FormatFixed(raw * std::pow(10.0, e), 1);
}

} // namespace panes
