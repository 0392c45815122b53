/*
 * Holds the price board's cell texts and works out which cells a new quote field changes, and how
 * they should look. The pane inserts contracts first; Apply then reads the values through a
 * callback, compares them with the stored texts and returns only the differences. The stored text
 * is therefore both what is shown and the base for the next rise or fall. The functions at the end
 * turn clicks and menu commands into order requests or actions and keep no state.
 */
#include "PriceBoard.h"

#include "PaneText.h"

#include <cmath>

namespace panes {

std::vector<int> PriceBoardColumns()
{
    // Nine ids, one for each cell that Insert creates.
    return {108, 109, 110, 111, 112, 113, 114, 115, 116};
}

bool PriceBoardModel::Insert(const QString& contract)
{
    if (contract.isEmpty() || RowOf(contract) >= 0)
        return false;
    Row row;
    row.contract = contract;
    row.cells << contract;
    // All nine cells exist from the start, because the cell methods index columns 1 to 8 without a
    // check.
    for (int i = 1; i < 9; ++i)
        row.cells << QString();
    m_rows.push_back(std::move(row));
    return true;
}

int PriceBoardModel::Remove(const QString& contract)
{
    const int row = RowOf(contract);
    // The rows below move up by one; the returned index is the row's position before the removal.
    if (row >= 0)
        m_rows.erase(m_rows.begin() + row);
    return row;
}

void PriceBoardModel::Clear()
{
    m_rows.clear();
}

int PriceBoardModel::RowOf(const QString& contract) const
{
    if (contract.isEmpty())
        return -1;
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].contract == contract)
            return static_cast<int>(i);
    return -1;
}

QString PriceBoardModel::ContractAt(int row) const
{
    return row >= 0 && row < Count() ? m_rows[static_cast<std::size_t>(row)].contract : QString();
}

double SpreadPips(const QString& bid, const QString& offer)
{
    const qsizetype point = bid.indexOf(QLatin1Char('.'));
    // Counts the bid's decimals, which set the pip size. For bid "1.23456" and offer "1.23470", d
    // is 7 - 1 - 1 = 5, so 0.00014 * 10^4 gives 1.4 pips.
    const int d = static_cast<int>(point < 0 ? bid.size() : bid.size() - point - 1);
    return std::fabs(ValueOf(offer) - ValueOf(bid)) * std::pow(10.0, d - 1);
}

void PriceBoardModel::priceCell(int row, int column, const QString& text, bool quoteValid,
                                std::vector<BoardCellChange>& out)
{
    QString& current = m_rows[static_cast<std::size_t>(row)].cells[column];
    if (current == text)
        return;
    // Starts neutral and stays so for a first price, whose old value reads as 0, for an invalid
    // quote, and for a new text with the same number, such as "1.10" after "1.1".
    BoardCellChange change{row, column, text, true, kButtonState, 0};
    const double oldValue = ValueOf(current);
    const double newValue = ValueOf(text);
    if (quoteValid && oldValue > 0 && newValue < oldValue)
        change.state = kFallState, change.picture = kFallPicture;
    else if (quoteValid && oldValue > 0 && newValue > oldValue)
        change.state = kRiseState, change.picture = kRisePicture;
    // Stored only after the comparison, since current is the reference to the old text.
    current = text;
    out.push_back(change);
}

void PriceBoardModel::spreadCell(int row, const QString& bid, const QString& offer,
                                 std::vector<BoardCellChange>& out)
{
    QString& current = m_rows[static_cast<std::size_t>(row)].cells[3];
    const bool valid = ValueOf(bid) > 0 && ValueOf(offer) > 0;
    if (!valid) {
        // Without both prices the spread is emptied, and reported only once. The next valid spread
        // then has nothing to compare with and comes out neutral.
        if (!current.isEmpty()) {
            current.clear();
            out.push_back({row, 3, QString(), true, kButtonState, 0});
        }
        return;
    }
    const double spread = SpreadPips(bid, offer);
    // The comparison works on the rounded text, so a move from 1.42 to 1.44 stays "1.4" and
    // reports no change.
    const QString text = FormatFixed(spread, 1);
    if (text == current)
        return;
    BoardCellChange change{row, 3, text, true, kButtonState, 0};
    if (!current.isEmpty()) {
        const double before = ValueOf(current);
        const double after = ValueOf(text);
        if (after < before)
            change.state = kFallState, change.picture = kFallPicture;
        else if (after > before)
            change.state = kRiseState, change.picture = kRisePicture;
        else
            change.state = kSpreadEqualState;
    }
    current = text;
    out.push_back(change);
}

void PriceBoardModel::textCell(int row, int column, const QString& text, std::vector<BoardCellChange>& out)
{
    QString& current = m_rows[static_cast<std::size_t>(row)].cells[column];
    if (current == text)
        return;
    current = text;
    // Plain columns carry no button state and no picture.
    out.push_back({row, column, text, false, 0, 0});
}

std::vector<BoardCellChange> PriceBoardModel::Apply(const QString& contract, int fid,
                                                    const std::function<QString(int)>& value)
{
    std::vector<BoardCellChange> out;
    const int row = RowOf(contract);
    if (row < 0 || !value)
        return out;
    switch (fid) {
    case 5:
    case 6: {
        // Either side's field re-reads both, since the validity and the spread need the pair. A
        // side whose text is unchanged adds nothing to out.
        const QString bid = value(5);
        const QString offer = value(6);
        const bool valid = ValueOf(bid) > 0 && ValueOf(offer) > 0;
        priceCell(row, 1, bid, valid, out);
        priceCell(row, 2, offer, valid, out);
        spreadCell(row, bid, offer, out);
        break;
    }
    // These fields fill columns 4 to 8, one each; a field without a case returns an empty list.
    case 7: textCell(row, 4, value(7), out); break;
    case 8: textCell(row, 5, value(8), out); break;
    case 13: textCell(row, 6, value(13), out); break;
    case 18: textCell(row, 7, value(18), out); break;
    case 47: textCell(row, 8, value(47), out); break;
    default: break;
    }
    return out;
}

std::optional<OrderRequest> BoardClickAction(int tradeMode, bool doubleClick, int column)
{
    // Mode 2 reacts only to double clicks, the other modes only to single ones, so one gesture
    // does not open two requests.
    if (doubleClick != (tradeMode == 2))
        return std::nullopt;
    switch (column) {
    case 1: return OrderRequest{11, 0};
    case 2: return OrderRequest{11, 1};
    case 3: return OrderRequest{1, 1};
    // The contract in column 0 and the columns after the spread open nothing.
    default: return std::nullopt;
    }
}

std::optional<OrderRequest> TileClickAction(int tradeMode, bool doubleClick, int block)
{
    if (doubleClick != (tradeMode == 2))
        return std::nullopt;
    // Block 1 gives 1 and any other block gives 0; unlike the board, no block is refused.
    return OrderRequest{11, block == 1 ? 1 : 0};
}

MenuCommand ContextMenuCommand(int command)
{
    // Two command ranges share one table: 102 becomes 2 and gives the same action as 2.
    if (command >= 100)
        command -= 100;
    switch (command) {
    case 0: return {MenuAction::OrderDialog, 0};
    // The second value is not the menu position: command 1 carries 2 and command 2 carries 1.
    case 1: return {MenuAction::OrderDialog, 2};
    case 2: return {MenuAction::OrderDialog, 1};
    case 3: return {MenuAction::OrderDialog, 3};
    case 4: return {MenuAction::OrderDialog, 10};
    case 5: return {MenuAction::TradeOption, 0};
    case 6: return {MenuAction::Chart, 0};
    default: return {};
    }
}

QStringList ContextMenuTexts()
{
    // The order must match cases 0 to 6 of ContextMenuCommand: "Option" at index 5 stands for
    // TradeOption, "Charting" at 6 for Chart.
    return {QStringLiteral("Market Order"), QStringLiteral("Stop Order"),  QStringLiteral("Limit Order"),
            QStringLiteral("Trailing Stop Order"), QStringLiteral("OCO Order"), QStringLiteral("Option"),
            QStringLiteral("Charting")};
}

} // namespace panes
