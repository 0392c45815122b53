#pragma once

#include "core/Order.h"
#include "core/Records.h"

#include <map>
#include <optional>
#include <string>

// The checks of the order entry dialog and the building of its order, as pure functions
// of the dialog's state (the texts and states of its controls), so that every order type
// is tested without a window. The dialog reads its controls into `OrderEntryForm`,
// calls `BuildOrder` and either shows the message or hands the order over.
namespace order_entry {

inline const std::wstring kSelectAccount = L"Please select user account.";
inline const std::wstring kWrongAccount = L"Please input correct user account.";
inline const std::wstring kAccountContractMismatch = L"User account and contract are not matching.";
inline const std::wstring kLotSizeUnknown =
    L"The lot size of this contract is not known, so no quantity can be computed. The order was not sent.";
inline const std::wstring kNoQuantity =
    L"The amount gives no quantity to trade. Please enter a larger amount; the order was not sent.";
inline const std::wstring kAmountTooLarge = L"The amount is too large. The order was not sent.";
inline const std::wstring kOwnAccountOnly = L"An account executive can trade only on his own account.";

// "X<digit>..." accounts trade everything but the metals, "B<digit>..." only the metals,
// any other account everything. Case-sensitive.
bool AccountMatchesContract(const std::wstring& account, const std::wstring& contract);

// The account checks in their order: "ALL" for a supervisor, an account that is not
// cached (compared in upper case), an account that may not trade the contract. The
// refusal message, or nothing when the order may go. Quick orders sent without the
// dialog go through the same checks.
std::optional<std::wstring> CheckAccount(int userType, const std::wstring& accountText,
                                         const std::map<std::wstring, CAccount>& accounts,
                                         const std::wstring& contract);

// The account checks of a quick order, which the hub sends without the dialog, on the
// account the panes show: "ALL" or no account asks for one; an account executive trades
// only on his own id, as the dialog's Buy/Sell rule lets him; then CheckAccount.
std::optional<std::wstring> CheckQuickOrderAccount(int userType, const std::wstring& userId,
                                                   const std::wstring& account,
                                                   const std::map<std::wstring, CAccount>& accounts,
                                                   const std::wstring& contract);

// Upper case of ASCII letters (the account box shows its text in upper case).
std::wstring UpperAscii(const std::wstring& text);

// The type from the leg boxes: a limit order with a stop leg is 4, with a limit leg 5,
// with both 6; a stop order 7, 8, 9; every other type stays.
int RefineOrderType(int type, bool stopLeg, bool limitLeg);

// The contracts whose amounts may be fractional.
bool IsMetal(const std::wstring& contract);

// Quantity of an amount: for the metals the amount is a decimal number, multiplied by
// the lot size exactly and cut toward zero ("0.29" lots of 100 give 29); for other
// contracts its leading whole number times the lot size. Nothing when it does not fit a
// 32-bit quantity.
std::optional<long long> QuantityOf(const std::wstring& amount, const std::wstring& contract, int lotSize);

// The account rule of an account executive: Buy/Sell is enabled only while the account
// box shows the user's own id. Nothing for other user types (the button stays as it is).
std::optional<bool> BuySellEnabledFor(int userType, const std::wstring& userId, const std::wstring& accountText);

// What the dialog's controls hold when the Buy/Sell button is pressed.
struct OrderEntryForm
{
    int userType = 1;
    std::wstring accountText;             // 718
    const std::map<std::wstring, CAccount>* accounts = nullptr; // the dialog's copy
    std::wstring aeCode;                  // the core's AE code of the account (upper case)
    std::wstring contract;
    int buy = 0;
    std::wstring amountText;              // 721
    int lotSize = 0;
    double pips = 0.0;
    std::wstring bidText, offerText;
    std::wstring rateText;                // 720, separators allowed
    int gtcIndex = 0;                     // 1007: 0 DAY, 1 GTC
    bool triggerVisible = false;          // 1009
    bool triggerOffer = false;
    bool maxPipsVisible = false;          // 1037
    bool maxPipsChecked = false;
    std::wstring maxPipsText;             // 1010
    bool stopVisible = false;             // 1013
    bool stopChecked = false;
    std::wstring stopText;                // 1015
    bool stopTriggerOffer = false;        // 1017
    bool stopPipsChecked = false;         // 1018
    std::wstring stopPipsText;            // 1019
    bool limitVisible = false;            // 1014
    bool limitChecked = false;
    std::wstring limitText;               // 1016
    bool trailingVisible = false;         // 1021
    bool trailingDynamic = false;
    std::wstring marketMoveText;          // 1022
    std::wstring orderMoveText;           // 1023
    std::wstring timeText;                // "%d/%m/%Y %H:%M:%S" of now
};

struct SubmitResult
{
    bool ok = false;
    std::wstring message;                 // the refusal, when not ok
    COrder order;                         // the order to send, when ok
};

// The legs on their side of the reference price (the rate of a limit or stop order, the
// bid or offer that the stop leg's trigger names for an OCO order): buying a limit or
// stop order the stop leg lies at or below the rate and the limit leg at or above it;
// selling, the other way round; an OCO order the mirror of that. Prices are compared as
// they are sent (in the contract's precision). The refusal names the leg and its bound;
// nothing when the legs may go. Other types, and legs that are off, are not checked.
std::optional<std::wstring> CheckLegPrices(const COrder& order, int orderType, bool stopLeg, bool limitLeg,
                                           bool stopTriggerOffer, const std::wstring& bidText,
                                           const std::wstring& offerText, const std::wstring& rateText);

// Runs the checks and fills the order. `base` is the order the dialog was opened with
// (a new order's contract, type, side, price and amount, or the whole working order);
// members the dialog does not fill keep their values. Prices are written in the
// contract's precision.
SubmitResult BuildOrder(const OrderEntryForm& form, const COrder& base);

} // namespace order_entry
