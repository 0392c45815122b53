#pragma once

#include "core/Export.h"

#include <string>
#include <string_view>
#include <vector>

// Order type codes (`COrderBase::order_type`).
namespace OrderType {
inline constexpr int Market = 0;
inline constexpr int Limit = 1;
inline constexpr int Stop = 2;
inline constexpr int TrailingStop = 3;
inline constexpr int LimitStopLoss = 4;
inline constexpr int LimitStopEarn = 5;
inline constexpr int LimitOco = 6;
inline constexpr int StopStopLoss = 7;
inline constexpr int StopStopEarn = 8;
inline constexpr int StopOco = 9;
inline constexpr int Oco = 10;
} // namespace OrderType

// Order status codes. 1 to 13 are derived from the broker's status and sub-status
// (`COrder::GetOrderStatus`); 14 to 17 are set by the order thread when a request fails
// or its outcome is unknown.
namespace OrderStatus {
inline constexpr int None = 0;
inline constexpr int Open = 1;            // "OP"
inline constexpr int OpenSent = 2;        // "OS"
inline constexpr int PendingApproval = 3; // "PA"
inline constexpr int Pending = 4;         // "PD"
inline constexpr int Withdrawn = 5;       // "WD", sub-status other than "WD"
inline constexpr int Rejected = 6;        // "RJ"
inline constexpr int Done = 7;            // "DN" / "XX"
inline constexpr int DoneLegOpen = 8;     // "DN" / "OS"
inline constexpr int WithdrawnBoth = 10;  // "WD" / "WD"
inline constexpr int DoneLegWithdrawn = 11; // "DN" / "WD"
inline constexpr int DoneLegRejected = 12;  // "DN" / "RJ"
inline constexpr int DoneLegDone = 13;      // "DN" / "DN"
inline constexpr int SendFailed = 14;
inline constexpr int CancelFailed = 15;
inline constexpr int ModifyFailed = 16;
// No reply to the send came, though the broker may have received it: whether the order
// went in shows when the order list is next reconciled with the broker.
inline constexpr int SendUnknown = 17;
} // namespace OrderStatus

// What the order queue does with an order (`COrder::action`).
namespace OrderAction {
inline constexpr int None = 0;
inline constexpr int Send = 1;
inline constexpr int Cancel = 2;
inline constexpr int Modify = 3;
} // namespace OrderAction

// The order record exchanged with the broker. Member i holds field i of a broker order
// record. Prices are text in the contract's precision.
class VUKA_CORE_API COrderBase
{
public:
    static constexpr int kFieldCount = 38;

    COrderBase() = default;
    COrderBase(const COrderBase&) = default;
    COrderBase& operator=(const COrderBase&) = default;
    COrderBase(COrderBase&&) noexcept = default;
    COrderBase& operator=(COrderBase&&) noexcept = default;
    ~COrderBase() = default;

    std::wstring order_code;           // 0
    int order_no = 0;                  // 1
    std::wstring accode;               // 2
    std::wstring contract;             // 3
    std::wstring info4;                // 4 order time
    int order_type = 0;                // 5
    std::wstring info6;                // 6
    int buy = 0;                       // 7
    std::wstring price;                // 8
    int qty = 0;                       // 9
    int info10 = 0;                    // 10
    std::wstring order_trigger_side;   // 11
    double order_pips = 0.0;           // 12
    std::wstring stop_loss_price;      // 13
    std::wstring stop_earn_price;      // 14
    std::wstring current_stop_price;   // 15
    std::wstring trailing_order_price; // 16
    double trailing_market_move = 0.0; // 17
    double trailing_order_move = 0.0;  // 18
    std::wstring stop_trigger_side;    // 19
    double stop_pips = 0.0;            // 20
    std::wstring done_price;           // 21
    std::wstring leg_done_price;       // 22
    std::wstring status;               // 23
    std::wstring sub_status;           // 24
    int info25 = 0;                    // 25
    int isGTC = 0;                     // 26
    std::wstring info27;               // 27
    std::wstring AE;                   // 28
    std::wstring done_time;            // 29
    std::wstring leg_done_time;        // 30
    std::wstring info31;               // 31
    std::wstring info32;               // 32
    std::wstring info33;               // 33
    std::wstring reject_reason;        // 34
    std::wstring created_by;           // 35
    std::wstring withdrawn_by;         // 36
    std::wstring margin_deficit;       // 37
};

// An order with what the order queue is to do with it.
class VUKA_CORE_API COrder : public COrderBase
{
public:
    COrder();
    COrder(const COrder& other);
    COrder& operator=(const COrder& other);
    COrder(COrder&& other) noexcept;
    COrder& operator=(COrder&& other) noexcept;
    ~COrder();

    // Fills the members from one order record (fields ended by "~:~", without the
    // record separator). Missing fields leave their members as they are; fields past
    // the 38th are ignored; `action` is not touched. Always returns 0.
    int Initialize(std::wstring_view record);

    // Status 0..13 from `status` and `sub_status`.
    int GetOrderStatus() const;

    // Main type of an order type code; combination orders give their base type.
    static int GetMainType(int type);
    // 1 for the combination types 4 to 9, else 0.
    static int IsComboOrder(int type);

    // Stores a price in the precision of this order's contract: four decimals for
    // "XAG/USD", two for "XAU/USD", three when "JPY" follows the first character,
    // five otherwise. Text that is not a number counts as 0.
    void SetPrice(std::wstring& target, const std::wstring& text) const;
    void SetPrice(std::wstring& target, double value) const;

    void SetOrder(const COrder& other);
    int CheckOrder() const;

    int action = OrderAction::None;
};

// Parses a broker list of order records into default orders appended to `orders` in
// the order of the text.
VUKA_CORE_API void ParseOrderList(std::wstring_view text, std::vector<COrder>& orders);
