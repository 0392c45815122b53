#pragma once

#include "FinanceEditRule.h"

#include "core/Order.h"

#include <optional>
#include <string>

// How the order entry dialog follows the market and its side, as pure functions: the
// captions and colour of a side, the relation signs of the legs, the limits that keep the
// legs on the right side of the reference price, the lot-size text, and the face of a
// working order loaded for a change.
namespace order_entry {

struct SideLook
{
    int switchTextId;   // button 1028: 181 "Change To Sell" / 180 "Change To Buy"
    int buttonTextId;   // Buy/Sell button: 182 "Buy" / 183 "Sell"
    int red, green, blue; // dialog background
};
SideLook SideLookOf(bool buy);

// Texts of 1055 (stop leg) and 1056 (limit leg): "<" and ">" when buying a non-OCO order
// or selling an OCO order, else the other way round.
std::pair<std::wstring, std::wstring> RelationSigns(bool buy, int orderType);

// The side's market price: the offer when buying, the bid when selling.
const std::wstring& MarketPriceText(bool buy, const std::wstring& bidText, const std::wstring& offerText);

struct LegLimits
{
    finance_edit::Range stop;   // 1015
    finance_edit::Range limit;  // 1016
};

struct ReferenceOutcome
{
    std::optional<std::wstring> labelText; // text for the reference labels 1047 and 1048
    std::optional<LegLimits> limits;       // new ranges of the legs; nothing leaves them
};

// The reference limits of a limit or stop order (types 1, 2: the rate is the reference)
// and of an OCO order (type 10: the bid or offer that the stop leg's trigger names).
// Other types leave everything as it is. A reference of 0 or below (no quote yet, an
// empty rate box) recomputes no range, so typed legs are not clamped to 0.
ReferenceOutcome ReferenceLimits(int orderType, bool buy, bool stopTriggerOffer, const std::wstring& bidText,
                                 const std::wstring& offerText, const std::wstring& rateText);

// "(%dK):" with the lot size in thousands from 1000 on, else "(%d):".
std::wstring LotSizeText(int lotSize);

// The amount box's text for a quantity: whole lots with "%d"; the metals keep a
// fractional part ("0.5"). A lot size that is not known shows the quantity unchanged.
std::wstring AmountTextOf(int qty, int lotSize, const std::wstring& contract);

// A working order as the dialog's controls show it when it opens to change it.
struct WorkingOrderFace
{
    std::wstring account;
    std::wstring contract;
    std::wstring amount;
    int gtcIndex = 0;
    int buy = 0;
    std::wstring rate;
    bool maxPipsChecked = false;
    std::wstring maxPips;          // "0" when off
    bool triggerOffer = false;
    bool stopChecked = false;
    std::wstring stopPrice;
    bool stopTriggerOffer = false;
    bool stopPipsChecked = false;
    std::wstring stopPips;         // "0" when off
    bool limitChecked = false;
    std::wstring limitPrice;
    bool dynamic = false;
    std::wstring marketMove;       // set only when above 0
    std::wstring orderMove;
};

// For a trailing stop the rate box shows the order's own stop price (its
// `trailing_order_price` less the pip range that the submission added), so that sending
// the order unchanged sends what the broker holds.
WorkingOrderFace FaceOfWorkingOrder(const COrder& order, int lotSize, double pips);

// "%.5f" of a number, as the loaded pip boxes show it.
std::wstring Fixed5(double value);

} // namespace order_entry
