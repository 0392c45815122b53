#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace panes {

// Cell states and pictures of the board's flashing cells.
inline constexpr int kFallState = 1;
inline constexpr int kRiseState = 2;
inline constexpr int kButtonState = 3;
inline constexpr int kSpreadEqualState = 0;
inline constexpr int kFallPicture = 311;
inline constexpr int kRisePicture = 312;
inline constexpr int kFlashMilliseconds = 3000;

// Caption string ids of the board's nine columns (108..116).
std::vector<int> PriceBoardColumns();

// One change of a board cell: its text and, for the flashing cells, the state.
struct BoardCellChange {
    int row = -1;
    int column = -1;
    QString text;
    bool hasState = false;
    int state = 0;
    int picture = 0;
};

// The price board's rows and the rules that turn quotes into cell changes.
class PriceBoardModel
{
public:
    // Adds a row for the contract (exact key); false for an empty or known contract.
    bool Insert(const QString& contract);
    // The removed row's index, or -1; rows below move up.
    int Remove(const QString& contract);
    void Clear();
    int RowOf(const QString& contract) const;
    QString ContractAt(int row) const;
    int Count() const { return static_cast<int>(m_rows.size()); }
    const QStringList& Cells(int row) const { return m_rows[static_cast<std::size_t>(row)].cells; }

    // A quote field of the contract changed; value(fid) reads the current text of any
    // field. The changes to apply to the list, in order.
    std::vector<BoardCellChange> Apply(const QString& contract, int fid,
                                       const std::function<QString(int fid)>& value);

private:
    struct Row {
        QString contract;
        QStringList cells;
    };
    void priceCell(int row, int column, const QString& text, bool quoteValid, std::vector<BoardCellChange>& out);
    void spreadCell(int row, const QString& bid, const QString& offer, std::vector<BoardCellChange>& out);
    void textCell(int row, int column, const QString& text, std::vector<BoardCellChange>& out);

    std::vector<Row> m_rows;
};

// The spread in pips of one decimal place below the bid's last digit: |offer - bid| x
// 10^(d - 1), d the bid's decimals.
double SpreadPips(const QString& bid, const QString& offer);

// An order dialog request from the board or a tile: order kind and side.
struct OrderRequest {
    int kind = 0;
    int side = 0;
    bool operator==(const OrderRequest&) const = default;
};
// A click on the board's cell (double: a double click) under the trade mode
// (0 click and confirm, 1 one click, 2 double click).
std::optional<OrderRequest> BoardClickAction(int tradeMode, bool doubleClick, int column);
// A click on a tile's block (1 the block that buys).
std::optional<OrderRequest> TileClickAction(int tradeMode, bool doubleClick, int block);

// Context-menu commands of the board (0..6) and the tiles (100..106).
enum class MenuAction { None, OrderDialog, TradeOption, Chart };
struct MenuCommand {
    MenuAction action = MenuAction::None;
    int kind = 0; // order kind for OrderDialog
};
MenuCommand ContextMenuCommand(int command);
// Menu texts in command order.
QStringList ContextMenuTexts();

} // namespace panes
