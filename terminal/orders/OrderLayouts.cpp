/*
 * Turns an order type code into the fixed description of the dialog face that shows it. A code is
 * first reduced to one of five kinds, and the kind picks one of the constant tables, handed out by
 * reference. The way back, from a radio button to a type, yields just the plain type, without
 * legs. Nothing here changes state, so the calls need no order.
 */
#include "OrderLayouts.h"

#include "core/Order.h"

namespace order_entry {
namespace {

// The values fill OrderLayout by position. Many neighbouring members are bool, so a swapped pair,
// or a member inserted in the middle of the struct, can compile and still show the wrong rows.
constexpr OrderLayout kMarket{LayoutKind::Market, 158, kRadioMarket, 180, true, false, true,
                              DayRowPlace::Hidden, false, MaxPipsPlace::RightOfSelector, false, false, false,
                              80, 235, 350, false};
constexpr OrderLayout kStop{LayoutKind::Stop, 159, kRadioStop, 210, true, true, false,
                            DayRowPlace::UnderRate, true, MaxPipsPlace::RightOfTrigger, true, true, false,
                            80, 400, 520, true};
constexpr OrderLayout kLimit{LayoutKind::Limit, 160, kRadioLimit, 200, true, true, false,
                             DayRowPlace::UnderRate, false, MaxPipsPlace::Hidden, true, true, false,
                             80, 400, 520, true};
constexpr OrderLayout kTrailing{LayoutKind::TrailingStop, 161, kRadioTrailing, 220, true, true, false,
                                DayRowPlace::UnderRate, true, MaxPipsPlace::RightOfTrigger, false, false, true,
                                80, 400, 520, false};
constexpr OrderLayout kOco{LayoutKind::Oco, 162, kRadioOco, 200, false, false, false,
                           DayRowPlace::UnderAmount, false, MaxPipsPlace::Hidden, true, false, false,
                           80, 400, 520, true};

} // namespace

LayoutKind LayoutKindOf(int orderType)
{
    switch (orderType) {
    case OrderType::Limit:
    case OrderType::LimitStopLoss:
    case OrderType::LimitStopEarn:
    case OrderType::LimitOco:
        return LayoutKind::Limit;
    case OrderType::Stop:
    case OrderType::StopStopLoss:
    case OrderType::StopStopEarn:
    case OrderType::StopOco:
        return LayoutKind::Stop;
    case OrderType::TrailingStop:
        return LayoutKind::TrailingStop;
    case OrderType::Oco:
        return LayoutKind::Oco;
    default:
        return LayoutKind::Market;
    }
}

// The result refers to a constant that lives as long as the program, so a caller may keep the
// reference.
const OrderLayout& LayoutFor(int orderType)
{
    switch (LayoutKindOf(orderType)) {
    case LayoutKind::Stop:
        return kStop;
    case LayoutKind::Limit:
        return kLimit;
    case LayoutKind::TrailingStop:
        return kTrailing;
    case LayoutKind::Oco:
        return kOco;
    case LayoutKind::Market:
        break;
    }
    return kMarket;
}

int OrderTypeOfRadio(int radioId)
{
    switch (radioId) {
    case kRadioMarket:
        return OrderType::Market;
    case kRadioLimit:
        return OrderType::Limit;
    case kRadioOco:
        return OrderType::Oco;
    case kRadioStop:
        return OrderType::Stop;
    case kRadioTrailing:
        return OrderType::TrailingStop;
    // A caller has to catch -1 itself: passed on to LayoutFor it would give the market face, where
    // unknown codes end up.
    default:
        return -1;
    }
}

} // namespace order_entry
