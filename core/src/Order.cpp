/*
 * Reads delimited order records into COrder objects and answers questions about their status and
 * type. ParseOrderList cuts the text into records, and Initialize sends each field through the
 * table of fieldSlots, which ties a position in the record to a member and a way to store it.
 * Prices are kept as text, rewritten by SetPrice with the number of decimals of the contract. The
 * contract must therefore be set before a price is.
 */
#include "core/Order.h"

#include "SplitPieces.h"
#include "WideNumbers.h"

#include "core/BrokerText.h"
#include "platform/base/Numbers.h"

#include <array>

namespace {

// How field i of an order record is stored in member i.
struct FieldSlot
{
    // The kind tells which member pointer is set; Text and Price both use the text pointer, and
    // the unused ones are null.
    enum Kind { Text, Int, Double, Price } kind;
    std::wstring COrderBase::*text = nullptr;
    int COrderBase::*integer = nullptr;
    double COrderBase::*real = nullptr;
};

FieldSlot text(std::wstring COrderBase::*m) { return {FieldSlot::Text, m, nullptr, nullptr}; }
FieldSlot price(std::wstring COrderBase::*m) { return {FieldSlot::Price, m, nullptr, nullptr}; }
FieldSlot integer(int COrderBase::*m) { return {FieldSlot::Int, nullptr, m, nullptr}; }
FieldSlot real(double COrderBase::*m) { return {FieldSlot::Double, nullptr, nullptr, m}; }

const std::array<FieldSlot, COrderBase::kFieldCount>& fieldSlots()
{
    // The order of the entries is the order of the fields in a record, and contract has to stay
    // ahead of the first price. If kFieldCount grows without a new entry here, the extra slot
    // becomes Text with a null member pointer, which Initialize would then use.
    static const std::array<FieldSlot, COrderBase::kFieldCount> slots = {
        text(&COrderBase::order_code),
        integer(&COrderBase::order_no),
        text(&COrderBase::accode),
        text(&COrderBase::contract),
        text(&COrderBase::info4),
        integer(&COrderBase::order_type),
        text(&COrderBase::info6),
        integer(&COrderBase::buy),
        price(&COrderBase::price),
        integer(&COrderBase::qty),
        integer(&COrderBase::info10),
        text(&COrderBase::order_trigger_side),
        real(&COrderBase::order_pips),
        price(&COrderBase::stop_loss_price),
        price(&COrderBase::stop_earn_price),
        price(&COrderBase::current_stop_price),
        price(&COrderBase::trailing_order_price),
        real(&COrderBase::trailing_market_move),
        real(&COrderBase::trailing_order_move),
        text(&COrderBase::stop_trigger_side),
        real(&COrderBase::stop_pips),
        price(&COrderBase::done_price),
        price(&COrderBase::leg_done_price),
        text(&COrderBase::status),
        text(&COrderBase::sub_status),
        integer(&COrderBase::info25),
        integer(&COrderBase::isGTC),
        text(&COrderBase::info27),
        text(&COrderBase::AE),
        text(&COrderBase::done_time),
        text(&COrderBase::leg_done_time),
        text(&COrderBase::info31),
        text(&COrderBase::info32),
        text(&COrderBase::info33),
        text(&COrderBase::reject_reason),
        text(&COrderBase::created_by),
        text(&COrderBase::withdrawn_by),
        text(&COrderBase::margin_deficit),
    };
    return slots;
}

// Chooses the decimals that SetPrice writes. The two metals are tested by their full names first;
// the rest depends on JPY.
int priceDecimals(const std::wstring& contract)
{
    if (contract == L"XAG/USD")
        return 4;
    if (contract == L"XAU/USD")
        return 2;
    // The search starts at position 1, so JPY at the very start does not count: "USD/JPY" gets 3
    // decimals, while "JPY/USD" gets 5.
    if (contract.find(L"JPY", 1) != std::wstring::npos)
        return 3;
    return 5;
}

} // namespace

// These values stay for the fields that a short record does not reach.
COrder::COrder()
{
    price = L"0.0";
    order_pips = -1.0;
    stop_loss_price = L"0.0";
    stop_earn_price = L"0.0";
    current_stop_price = L"0.0";
    trailing_order_price = L"0.0";
    trailing_market_move = -1.0;
    trailing_order_move = -1.0;
    stop_pips = 0.0;
    done_price = L"0.0";
    leg_done_price = L"0.0";
}

COrder::COrder(const COrder& other) = default;
COrder& COrder::operator=(const COrder& other) = default;
// With noexcept, a growing std::vector moves the orders instead of copying all their strings.
COrder::COrder(COrder&& other) noexcept = default;
COrder& COrder::operator=(COrder&& other) noexcept = default;
COrder::~COrder() = default;

// Fills the members from one record, in field order, and always returns 0. Members beyond the end
// of a short record keep what they held before, so a reused order can carry old values.
int COrder::Initialize(std::wstring_view record)
{
    const auto& slots = fieldSlots();
    // The callback returns false after the last slot, which ends the walk before the index could
    // run past the table.
    std::size_t index = 0;
    core_detail::forEachPiece(record, kFieldSeparator, [&](std::wstring_view field) {
        const FieldSlot& slot = slots[index];
        switch (slot.kind) {
        case FieldSlot::Text:
            (this->*slot.text).assign(field);
            break;
        case FieldSlot::Price:
            // The contract (field 3) is already set when the prices come.
            SetPrice(this->*slot.text, core_detail::leadingDouble(field));
            break;
        case FieldSlot::Int:
            this->*slot.integer = core_detail::leadingInt32(field);
            break;
        case FieldSlot::Double:
            this->*slot.real = core_detail::leadingDouble(field);
            break;
        }
        return ++index < slots.size(); // fields past the last member are ignored
    });
    return 0;
}

// The first code decides, and sub_status refines only WD and DN. For example DN with OS gives
// DoneLegOpen. An unknown status, or DN with an unknown second code, falls through to None.
int COrder::GetOrderStatus() const
{
    if (status == L"OP")
        return OrderStatus::Open;
    if (status == L"OS")
        return OrderStatus::OpenSent;
    if (status == L"PA")
        return OrderStatus::PendingApproval;
    if (status == L"PD")
        return OrderStatus::Pending;
    if (status == L"WD")
        return sub_status == L"WD" ? OrderStatus::WithdrawnBoth : OrderStatus::Withdrawn;
    if (status == L"RJ")
        return OrderStatus::Rejected;
    if (status == L"DN") {
        if (sub_status == L"XX")
            return OrderStatus::Done;
        if (sub_status == L"OS")
            return OrderStatus::DoneLegOpen;
        if (sub_status == L"WD")
            return OrderStatus::DoneLegWithdrawn;
        if (sub_status == L"DN")
            return OrderStatus::DoneLegDone;
        if (sub_status == L"RJ")
            return OrderStatus::DoneLegRejected;
    }
    return OrderStatus::None;
}

// Gives the Limit or Stop type that a combined order is built on; any other value comes back
// unchanged.
int COrder::GetMainType(int type)
{
    switch (type) {
    case OrderType::LimitStopLoss:
    case OrderType::LimitStopEarn:
    case OrderType::LimitOco:
        return OrderType::Limit;
    case OrderType::StopStopLoss:
    case OrderType::StopStopEarn:
    case OrderType::StopOco:
        return OrderType::Stop;
    default:
        return type;
    }
}

// A range test: every value from LimitStopLoss to StopOco counts as a combo, so a new type
// numbered in between would count too.
int COrder::IsComboOrder(int type)
{
    return type >= OrderType::LimitStopLoss && type <= OrderType::StopOco ? 1 : 0;
}

// The text is parsed and written anew, so its own number of decimals is not kept.
void COrder::SetPrice(std::wstring& target, const std::wstring& text) const
{
    SetPrice(target, core_detail::leadingDouble(text));
}

// Uses the contract set at the time of the call; changing the contract later does not rewrite the
// price. 1.1 becomes "1.10000" for EUR/USD and 110.5 becomes "110.500" for USD/JPY.
void COrder::SetPrice(std::wstring& target, double value) const
{
    const std::string formatted = platform::formatFixed(value, priceDecimals(contract));
    target.assign(formatted.begin(), formatted.end());
}

void COrder::SetOrder(const COrder& other)
{
    *this = other;
}

int COrder::CheckOrder() const
{
    return 0;
}

// Appends to the vector and leaves the orders already in it, so a caller who wants only the new
// list clears it first.
void ParseOrderList(std::wstring_view text, std::vector<COrder>& orders)
{
    core_detail::forEachPiece(text, kRecordSeparator, [&orders](std::wstring_view record) {
        // The order is built in place at the end of the vector and then filled.
        orders.emplace_back().Initialize(record);
        return true;
    });
}
