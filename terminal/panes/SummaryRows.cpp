/*
 * Turns account summaries into display rows and account codes into menu entries, without touching
 * a widget. Apply finds or appends the currency's row and returns its index with freshly formatted
 * cells, which the caller writes to its list.
 */
#include "SummaryRows.h"

#include "PaneText.h"

#include <algorithm>

namespace panes {

std::vector<int> SummaryColumns()
{
    // The order must match the cells built in SummaryCells, since both are indexed by column.
    return {118, 130, 131, 132, 126, 133, 134, 135, 136, 137};
}

QStringList SummaryCells(const CSummary& s, bool pnlShown)
{
    // With initial margin 100, maintenance 60 and equity 80 the excess cell reads "0"; with equity
    // 120 or 50 it shows margin_excess itself.
    const bool marginCall = s.initial_margin > s.equity && s.equity > s.maintenance_margin;
    QStringList cells;
    cells << Q(s.currency) << FormatNumber(s.balance_cf, 2) << FormatNumber(s.forward_value, 2)
          << FormatNumber(s.adjustment, 2) << (pnlShown ? FormatNumber(s.profit_loss, 2) : QString())
          << FormatNumber(s.equity, 2) << FormatNumber(s.initial_margin, 2) << FormatNumber(s.maintenance_margin, 2)
          << (marginCall ? QStringLiteral("0") : FormatNumber(s.margin_excess, 2)) << FormatNumber(s.rate, 2);
    return cells;
}

SummaryModel::Update SummaryModel::Apply(const CSummary& summary, bool pnlShown)
{
    Update update;
    const QString currency = Q(summary.currency);
    if (currency.isEmpty())
        return update;
    update.row = RowOf(currency);
    // New currencies go to the end, so the rows already handed out keep their indexes.
    if (update.row < 0) {
        m_currencies.push_back(currency);
        update.row = Count() - 1;
        update.appended = true;
    }
    update.cells = SummaryCells(summary, pnlShown);
    return update;
}

int SummaryModel::RowOf(const QString& currency) const
{
    if (currency.isEmpty())
        return -1;
    auto it = std::find(m_currencies.begin(), m_currencies.end(), currency);
    return it == m_currencies.end() ? -1 : static_cast<int>(it - m_currencies.begin());
}

std::vector<std::pair<int, QString>> UsersMenuItems(int userType, const std::vector<QString>& accountCodes)
{
    std::vector<std::pair<int, QString>> items;
    if (userType != 2)
        return items;
    std::vector<QString> codes = accountCodes;
    std::sort(codes.begin(), codes.end());
    // Ids follow the sorted order: codes B and A become 1000 for A and 1001 for B.
    int id = 1000;
    for (const QString& code : codes)
        items.emplace_back(id++, code);
    return items;
}

} // namespace panes
