/*
 * Turns a COrder or the text of a position list into labels and cell texts, with no widget
 * involved. Detail rows and message rows share the helpers for trade side and shown price, so both
 * describe an order alike. Position rows go from split records through the caller's quote lookup
 * to PositionProfitLoss, whose missing result becomes a blank cell. The pager keeps a copy of each
 * order with its status and builds rows on request for the one on view; its index is -1 while
 * closed and otherwise a valid position in its list.
 */
#include "OrderDetails.h"

#include "PaneText.h"

namespace panes {

namespace {
QString side(const COrder& order)
{
    return order.buy != 0 ? QStringLiteral("BUY") : QStringLiteral("SELL");
}
// A trailing stop shows the stop price it currently stands at; the other order types show their
// own price field.
QString shownPrice(const COrder& order)
{
    return Q(order.order_type == OrderType::TrailingStop ? order.current_stop_price : order.price);
}
} // namespace

std::vector<LabelValue> ApprovalDetailRows(const COrder& order)
{
    return {
        {QStringLiteral("Order Code"), Q(order.order_code)},
        {QStringLiteral("Account"), Q(order.accode)},
        {QStringLiteral("Contract"), Q(order.contract)},
        {QStringLiteral("Trade Side"), side(order)},
        {QStringLiteral("Price"), shownPrice(order)},
        {QStringLiteral("Quantity"), FormatInt(order.qty)},
        {QStringLiteral("Order Time"), Q(order.info4)},
        {QStringLiteral("Status"), Q(order.status)},
        {QStringLiteral("Margin Deficit"), Q(order.margin_deficit)},
    };
}

// Adds an open part, valued at the quote, to a closed part, valued from the two averages. netQty
// is not checked against the other quantities, so the caller must pass a consistent set in which a
// net short is negative.
std::optional<double> PositionProfitLoss(long long buyQty, long long sellQty, long long netQty, double avgBuy,
                                         double avgSell, const QuotePair& quote)
{
    if (!quote.valid())
        return std::nullopt;
    const double b = static_cast<double>(buyQty);
    const double s = static_cast<double>(sellQty);
    const double n = static_cast<double>(netQty);
    // Bought 5 at 100, sold 2 at 102, net 3, bid 103: the open part is 3 * 3 = 9, the closed part
    // 2 * 2 = 4, together 13.
    if (netQty > 0)
        return (quote.bid - avgBuy) * n + (avgSell - avgBuy) * s;
    // Here n is negative, so subtracting the product adds the gain. Bought 2 at 100, sold 5 at
    // 102, net -3, offer 101: 2 * 2 - 1 * -3 = 7.
    if (netQty < 0)
        return (avgSell - avgBuy) * b - (avgSell - quote.offer) * n;
    // A flat position has equal bought and sold quantities, so either one could serve as the
    // factor.
    return (avgSell - avgBuy) * b;
}

std::vector<PositionListRow> ApprovalPositionRows(const QString& text,
                                                  const std::function<QuotePair(const QString&)>& quote,
                                                  const QString& highlightContract)
{
    std::vector<PositionListRow> rows;
    for (const QStringList& record : SplitRecords(text)) {
        if (record.size() < 6)
            continue;
        const QString contract = record[0];
        const long long buy = IntOf(record[1]);
        const long long sell = IntOf(record[2]);
        const long long net = IntOf(record[3]);
        const double avgBuy = ValueOf(record[4]);
        const double avgSell = ValueOf(record[5]);
        // An empty quote function counts as a quote without sides, which leaves the profit and
        // loss cell blank but keeps the row.
        const auto pl = PositionProfitLoss(buy, sell, net, avgBuy, avgSell, quote ? quote(contract) : QuotePair{});
        PositionListRow row;
        // Without the emptiness test, a record with no contract name would be marked whenever
        // nothing is to be highlighted.
        row.highlight = !contract.isEmpty() && contract == highlightContract;
        row.cells << contract << FormatNumber(double(buy), 2) << FormatNumber(double(sell), 2)
                  << FormatNumber(double(net), 2) << FormatNumber(avgBuy, 2) << FormatNumber(avgSell, 2)
                  << (pl ? FormatNumber(*pl, 2) : QString());
        rows.push_back(std::move(row));
    }
    return rows;
}

// An empty result marks an unknown status, and OrderMessageRows relies on that to stop early.
QString OrderMessageType(int status)
{
    switch (status) {
    case 3: case 9: return QStringLiteral("Order Pending Approve");
    case 4: return QStringLiteral("Order Pending Done");
    case 5: case 11: return QStringLiteral("Order Cancel");
    case 6: case 12: return QStringLiteral("Order Reject");
    case 7: case 13: return QStringLiteral("Order Done");
    case 10: return QStringLiteral("Order Modify");
    case 14: return QStringLiteral("Order Input Failed");
    case 15: return QStringLiteral("Order Cancel Failed");
    case 16: return QStringLiteral("Order Modify Failed");
    case 17: return QStringLiteral("Outcome Unknown");
    default: return {};
    }
}

// The rows up to the quantity are common to the known statuses; the status then decides which
// execution rows follow, and the creator comes last.
std::vector<LabelValue> OrderMessageRows(const COrder& order, int status)
{
    const QString type = OrderMessageType(status);
    if (type.isEmpty())
        return {{QStringLiteral("Message Type"), QString()}};
    std::vector<LabelValue> rows{
        {QStringLiteral("Message Type"), type},
        {QStringLiteral("Order Code"), Q(order.order_code)},
        {QStringLiteral("Account"), Q(order.accode)},
        {QStringLiteral("Contract"), Q(order.contract)},
        {QStringLiteral("Trade Side"), side(order)},
        {QStringLiteral("Order Type"), OrderTypeName(order.order_type)},
        {QStringLiteral("Price"), shownPrice(order)},
        {QStringLiteral("Amout"), FormatInt(order.qty)},
    };
    // Statuses 5 to 7 read the done fields of the order, 11 to 13 the leg_done fields. Status 7
    // and status 13 carry the same type text, but each shows the price and time of its own part.
    switch (status) {
    case 5: case 6:
        rows.emplace_back(QStringLiteral("ExecutedTime"), Q(order.done_time));
        break;
    case 7:
        rows.emplace_back(QStringLiteral("ExecutedPrice"), Q(order.done_price));
        rows.emplace_back(QStringLiteral("ExecutedTime"), Q(order.done_time));
        break;
    case 11: case 12:
        rows.emplace_back(QStringLiteral("ExecutedTime"), Q(order.leg_done_time));
        break;
    case 13:
        rows.emplace_back(QStringLiteral("ExecutedPrice"), Q(order.leg_done_price));
        rows.emplace_back(QStringLiteral("ExecutedTime"), Q(order.leg_done_time));
        break;
    default:
        break;
    }
    rows.emplace_back(QStringLiteral("Create By"), Q(order.created_by));
    return rows;
}

// A message that arrives while another is on view is only appended, so the page being read does
// not change under the user.
bool OrderMessagePager::Add(const COrder& order, int status)
{
    m_messages.emplace_back(order, status);
    if (m_current >= 0)
        return false;
    m_current = 0;
    return true;
}

// The test below covers both the first message (0) and the closed pager (-1).
bool OrderMessagePager::Prev()
{
    if (m_current < 1)
        return false;
    --m_current;
    return true;
}

bool OrderMessagePager::Next()
{
    if (m_current < 0 || m_current >= Count() - 1)
        return false;
    ++m_current;
    return true;
}

// The list and the index must be reset together: the index is what makes the next Add report an
// opening.
void OrderMessagePager::Close()
{
    m_messages.clear();
    m_current = -1;
}

// The index is zero-based and the caption counts from one: the first of three messages reads
// "Message 1/3", a closed pager "Message 0/0".
QString OrderMessagePager::Caption() const
{
    return QStringLiteral("Message %1/%2").arg(m_current + 1).arg(Count());
}

std::vector<LabelValue> OrderMessagePager::CurrentRows() const
{
    if (m_current < 0 || m_current >= Count())
        return {};
    return OrderMessageRows(m_messages[m_current].first, m_messages[m_current].second);
}

} // namespace panes
