#pragma once

// The five faces of the order entry dialog, one per kind of order type, as data: which
// rows are shown, where the Buy/Sell button sits and how high the dialog is. Positions
// and sizes are pixels of the dialog's client area.
namespace order_entry {

enum class LayoutKind { Market, Stop, Limit, TrailingStop, Oco };

// Where the Max Pips box and its check box sit.
enum class MaxPipsPlace { Hidden, RightOfSelector, RightOfTrigger };
// Where the DAY/GTC row sits.
enum class DayRowPlace { Hidden, UnderRate, UnderAmount };

struct OrderLayout
{
    LayoutKind kind;
    int titleId;          // window title, a string id
    int radioId;          // the radio button that is checked
    int groupHeight;      // height of the "Order" group box 1044
    bool rateShown;       // rate row 1041, 720, spin 1006
    bool rateEnabled;
    bool orderTypeRow;    // "Order Type:" 1059 with selector 1058
    DayRowPlace dayRow;   // 1042, 1007
    bool triggerRow;      // 1043, 1009
    MaxPipsPlace maxPips; // 1037, 1010, spin 1012
    bool legs;            // group 1045 with both legs
    bool clearLegs;       // 1013 and 1014 unchecked by the layout
    bool trailing;        // group 1046 with the trailing rows
    int buttonX, buttonY; // top-left of the Buy/Sell button
    int dialogHeight;
    bool sideAfter;       // SetSide and the leg rules run after the layout
};

// 0 market; 1, 4, 5, 6 limit; 2, 7, 8, 9 stop; 3 trailing stop; 10 OCO. Unknown codes
// get the market face.
LayoutKind LayoutKindOf(int orderType);
const OrderLayout& LayoutFor(int orderType);

// The radio button ids and the order types they set.
inline constexpr int kRadioMarket = 1029;
inline constexpr int kRadioLimit = 1031;
inline constexpr int kRadioOco = 1033;
inline constexpr int kRadioStop = 1030;
inline constexpr int kRadioTrailing = 1032;
int OrderTypeOfRadio(int radioId); // -1 for other ids

} // namespace order_entry
