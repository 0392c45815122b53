/*
 * Builds the text rows of the trade history from orders and keeps them per tab, newest first.
 * HistoryColumns and HistoryRow must agree in number and order: 12 cells for Done, 14 for the
 * other tabs. RemoveDone relies on the order code being the first cell of a Done row.
 */
#include "HistoryRows.h"

#include "PaneText.h"

namespace panes {

int HistoryTabLabel(HistoryTab tab)
{
    switch (tab) {
    case HistoryTab::Done: return 153;
    case HistoryTab::Withdrawn: return 138;
    default: return 150;
    }
}

std::vector<int> HistoryColumns(HistoryTab tab)
{
    if (tab == HistoryTab::Done)
        return {139, 215, 108, 140, 141, 117, 142, 143, 151, 145, 146, 152};
    return {139, 215, 108, 140, 141, 117, 142, 143, 144, 145, 146, 147, 148, 149};
}

QStringList HistoryRow(HistoryTab tab, const COrder& order)
{
    const bool done = tab == HistoryTab::Done;
    bool secondLeg = false;
    // Only status DN can mean a second leg. Done also needs sub_status DN, while the other tabs
    // accept anything but XX, even an empty one.
    if (order.status == L"DN")
        secondLeg = done ? order.sub_status == L"DN" : order.sub_status != L"XX";
    int side = order.buy;
    // The second leg trades the opposite way: 1 - 0 = 1 and 1 - 1 = 0. Other values stay as they
    // are and read SELL below.
    if (secondLeg && (side == 0 || side == 1))
        side = 1 - side;
    QStringList cells;
    cells << (tab == HistoryTab::Withdrawn ? FormatInt(order.order_no) : Q(order.order_code)) << Q(order.accode)
          << Q(order.contract) << OrderTypeName(order.order_type)
          << (side == 1 ? QStringLiteral("BUY") : QStringLiteral("SELL")) << FormatInt(order.qty);
    if (done) {
        cells << Q(secondLeg ? order.leg_done_price : order.done_price) << Q(order.info4)
              << Q(secondLeg ? order.leg_done_time : order.done_time);
    } else {
        cells << Q(order.price) << Q(order.info4) << Q(order.done_time);
    }
    cells << (order.isGTC != 0 ? QStringLiteral("GTC") : QStringLiteral("DAY")) << Q(order.created_by);
    // The empty cell brings a Done row up to its 12 columns.
    if (done)
        cells << QString();
    else
        cells << Q(order.withdrawn_by) << Q(order.withdrawn_by) << Q(order.reject_reason);
    return cells;
}

const QStringList& TradeHistoryModel::Add(HistoryTab tab, const COrder& order)
{
    auto& rows = m_rows[static_cast<int>(tab)];
    rows.insert(rows.begin(), HistoryRow(tab, order));
    // The reference points into the vector and holds only until this tab changes again.
    return rows.front();
}

int TradeHistoryModel::RemoveDone(const COrder& order)
{
    const QString code = Q(order.order_code);
    if (code.isEmpty())
        return -1;
    auto& rows = m_rows[static_cast<int>(HistoryTab::Done)];
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].value(0) == code) {
            rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(i));
            // Gives the index from before the erase, so a caller can delete the same row in its
            // list. Only the newest match goes.
            return static_cast<int>(i);
        }
    }
    return -1;
}

void TradeHistoryModel::Clear()
{
    for (auto& rows : m_rows)
        rows.clear();
}

} // namespace panes
