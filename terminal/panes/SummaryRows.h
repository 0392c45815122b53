#pragma once

#include "core/Records.h"

#include <QString>
#include <QStringList>

#include <map>
#include <vector>

namespace panes {

// Caption string ids of the summary's ten columns.
std::vector<int> SummaryColumns();

// The ten cells of a currency's summary; profit and loss empty when the quotes it rests
// on are incomplete (pnlShown false).
QStringList SummaryCells(const CSummary& summary, bool pnlShown);

// The summary pane's rows, one per currency (exact key).
class SummaryModel
{
public:
    struct Update {
        int row = -1;
        bool appended = false;
        QStringList cells;
    };
    Update Apply(const CSummary& summary, bool pnlShown);
    int RowOf(const QString& currency) const;
    void Clear() { m_currencies.clear(); }
    int Count() const { return static_cast<int>(m_currencies.size()); }

private:
    std::vector<QString> m_currencies;
};

// The "Users" menu of an account executive: (command id, account code), codes in order
// from 1000; empty for any other user type.
std::vector<std::pair<int, QString>> UsersMenuItems(int userType, const std::vector<QString>& accountCodes);

} // namespace panes
