#pragma once

#include "core/Order.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

// The supervisor's approval dialog and the order message window as values.
namespace panes {

using LabelValue = std::pair<QString, QString>;

// The approval dialog's order details (label, value).
std::vector<LabelValue> ApprovalDetailRows(const COrder& order);

// A quote of one contract as numbers.
struct QuotePair {
    double bid = 0.0;
    double offer = 0.0;
    // Profit and loss needs both sides of a quote.
    bool valid() const { return bid > 0.0 && offer > 0.0; }
};

// Profit and loss of an open position at a quote: net long at the bid, net short at
// the offer, flat from the averages. Empty when the quote lacks a side.
std::optional<double> PositionProfitLoss(long long buyQty, long long sellQty, long long netQty, double avgBuy,
                                         double avgSell, const QuotePair& quote);

struct PositionListRow {
    QStringList cells; // contract, buy, sell, net, avg buy, avg sell, profit and loss
    bool highlight = false;
};

// The account's open positions from the broker's list text: one row per record of at
// least six fields (contract, buy, sell, net quantity, average buy, average sell);
// shorter records are skipped. The row of the highlighted contract is marked.
std::vector<PositionListRow> ApprovalPositionRows(const QString& text,
                                                  const std::function<QuotePair(const QString&)>& quote,
                                                  const QString& highlightContract);

// The order message window's rows for an order and the status it came with; an
// unknown status gives the one row "Message Type" with an empty value.
std::vector<LabelValue> OrderMessageRows(const COrder& order, int status);
QString OrderMessageType(int status);

// The messages of the order message window and the one on view.
class OrderMessagePager
{
public:
    // Appends a message; true when it opened the window (it was closed).
    bool Add(const COrder& order, int status);
    bool Prev();
    bool Next();
    void Close();
    bool IsOpen() const { return m_current >= 0; }
    int Current() const { return m_current; }
    int Count() const { return static_cast<int>(m_messages.size()); }
    QString Caption() const;
    std::vector<LabelValue> CurrentRows() const;

private:
    std::vector<std::pair<COrder, int>> m_messages;
    int m_current = -1;
};

} // namespace panes
