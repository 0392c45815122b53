/*
 * Checks what the dialog's controls hold and turns it into an order, or into the message that says
 * why not. BuildOrder runs the steps in sequence: account, lot size, quantity, then the fields of
 * a copy of the base order, and the leg prices once they are written into that copy. The first
 * refusal ends the run. Quick orders use the account checks alone, through CheckQuickOrderAccount.
 * No state is kept between calls; the account map is borrowed from the caller and just read.
 */
#include "OrderSubmission.h"

#include "FinanceEditRule.h"
#include "OrderPrices.h"

#include "platform/base/Numbers.h"

#include <climits>
#include <cstdint>

namespace order_entry {
namespace {

bool isDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// Characters beyond ASCII become "?" instead of being cut to a byte, because a cut could produce a
// digit: U+0131 would turn into "1" and be read as part of the number.
std::string narrow(const std::wstring& t)
{
    std::string out;
    for (wchar_t c : t)
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

// The metal amount as an exact decimal: sign, whole part and fraction digits, read as
// far as the text is a number (leading blanks skipped, like the other amount readings).
std::optional<long long> metalQuantity(const std::wstring& amount, int lotSize)
{
    std::size_t i = 0;
    while (i < amount.size() && (amount[i] == L' ' || amount[i] == L'\t'))
        ++i;
    bool negative = false;
    if (i < amount.size() && (amount[i] == L'+' || amount[i] == L'-'))
        negative = amount[i++] == L'-';
    // Integers keep the result exact: "0.29" with a lot size of 100 becomes 29 * 100 / 100 = 29,
    // while 0.29 * 100 in double falls just below 29 and would be cut to 28. Testing the bound
    // after each digit keeps a long digit string from overflowing.
    long long whole = 0;
    for (; i < amount.size() && isDigit(amount[i]); ++i) {
        whole = whole * 10 + (amount[i] - L'0');
        if (whole > INT_MAX)
            return std::nullopt;
    }
    long long fraction = 0;
    long long scale = 1;
    if (i < amount.size() && amount[i] == L'.') {
        for (++i; i < amount.size() && isDigit(amount[i]); ++i) {
            // Digits after the ninth are still consumed but no longer counted, so they can only
            // lower the result by being cut off.
            if (scale < 1000000000LL) { // nine places are more than any lot size needs
                fraction = fraction * 10 + (amount[i] - L'0');
                scale *= 10;
            }
        }
    }
    // whole <= INT_MAX and fraction < 1e9: the products stay within 64 bits.
    const long long q = whole * lotSize + fraction * lotSize / scale;
    if (q > INT_MAX)
        return std::nullopt;
    return static_cast<long long>(negative ? -q : q);
}

// SetPrice works on the order and writes in its contract's precision, so the order's contract has
// to be filled before this is called.
std::wstring priceText(const COrder& order, const std::wstring& text)
{
    std::wstring out;
    order.SetPrice(out, finance_edit::RemoveSeparators(text));
    return out;
}

} // namespace

bool AccountMatchesContract(const std::wstring& account, const std::wstring& contract)
{
    const bool metal = IsMetal(contract);
    if (account.size() >= 2 && isDigit(account[1])) {
        if (account[0] == L'X')
            return !metal;
        if (account[0] == L'B')
            return metal;
    }
    return true;
}

std::wstring UpperAscii(const std::wstring& text)
{
    std::wstring out = text;
    for (auto& c : out)
        if (c >= L'a' && c <= L'z')
            c = static_cast<wchar_t>(c - L'a' + L'A');
    return out;
}

std::optional<std::wstring> CheckAccount(int userType, const std::wstring& accountText,
                                         const std::map<std::wstring, CAccount>& accounts,
                                         const std::wstring& contract)
{
    // Tested before the lookup so that a supervisor is asked to choose an account instead of being
    // told that "ALL" is a wrong one.
    if (userType == 0 && accountText == L"ALL")
        return kSelectAccount;
    // The map is searched with the upper-case text, so its keys must be upper case.
    // AccountMatchesContract gets the same form, since it is case-sensitive: "x12" is judged as
    // "X12".
    const std::wstring account = UpperAscii(accountText);
    if (accounts.find(account) == accounts.end())
        return kWrongAccount;
    if (!AccountMatchesContract(account, contract))
        return kAccountContractMismatch;
    return std::nullopt;
}

std::optional<std::wstring> CheckQuickOrderAccount(int userType, const std::wstring& userId,
                                                   const std::wstring& account,
                                                   const std::map<std::wstring, CAccount>& accounts,
                                                   const std::wstring& contract)
{
    if (account.empty() || account == L"ALL")
        return kSelectAccount;
    // An empty optional means that the rule does not concern this user type, so only a definite
    // false refuses. The account is compared with the user id exactly as given, before
    // CheckAccount converts it to upper case.
    if (const auto enabled = BuySellEnabledFor(userType, userId, account); enabled && !*enabled)
        return kOwnAccountOnly;
    return CheckAccount(userType, account, accounts, contract);
}

int RefineOrderType(int type, bool stopLeg, bool limitLeg)
{
    // The sums below rely on the numeric order of the type codes: a stop order (2) with a limit
    // leg gives 2 + 4 + 2 = 8. Types that already carry legs pass through unchanged.
    const int legs = (stopLeg ? 1 : 0) + (limitLeg ? 2 : 0); // 0 none, 1 stop, 2 limit, 3 both
    if (type == OrderType::Limit && legs != 0)
        return OrderType::Limit + 2 + legs;  // 4, 5, 6
    if (type == OrderType::Stop && legs != 0)
        return OrderType::Stop + 4 + legs;   // 7, 8, 9
    return type;
}

bool IsMetal(const std::wstring& contract)
{
    return contract == L"XAU/USD" || contract == L"XAG/USD";
}

std::optional<long long> QuantityOf(const std::wstring& amount, const std::wstring& contract, int lotSize)
{
    if (IsMetal(contract))
        return metalQuantity(amount, lotSize);
    const long long lots = platform::parseLeadingInt(narrow(amount));
    // Bounding the lots first keeps the 64-bit product from overflowing. The product is then
    // tested again: 30000 lots of 100000 make 3000000000, which exceeds a 32-bit quantity and
    // gives nothing.
    if (lots > INT_MAX || lots < -INT_MAX)
        return std::nullopt;
    const long long q = lots * static_cast<long long>(lotSize);
    if (q > INT_MAX || q < -INT_MAX)
        return std::nullopt;
    return q;
}

std::optional<bool> BuySellEnabledFor(int userType, const std::wstring& userId, const std::wstring& accountText)
{
    if (userType != 2)
        return std::nullopt;
    return accountText == userId;
}

std::optional<std::wstring> CheckLegPrices(const COrder& order, int orderType, bool stopLeg, bool limitLeg,
                                           bool stopTriggerOffer, const std::wstring& bidText,
                                           const std::wstring& offerText, const std::wstring& rateText)
{
    if (!stopLeg && !limitLeg)
        return std::nullopt;
    const ReferenceOutcome reference =
        ReferenceLimits(orderType, order.buy != 0, stopTriggerOffer, bidText, offerText, rateText);
    if (!reference.limits)
        return std::nullopt; // no reference to judge by (another type, no quote, no rate)
    const auto outside = [&](const wchar_t* leg, const std::wstring& price,
                             const finance_edit::Range& range) -> std::optional<std::wstring> {
        // Both sides as they would be sent, so that digits beyond the contract's
        // precision neither refuse nor let through what the broker would see.
        const auto sent = [&](double value) {
            std::wstring text;
            order.SetPrice(text, value);
            return text;
        };
        // The leg price and the bound pass through the same formatting before they are compared.
        // The comparisons are strict, so a leg exactly at the reference is accepted. Buying a
        // limit order at 1.25, a stop leg of 1.26 is refused as above the bound.
        const double value = finance_edit::ValueOf(sent(finance_edit::ValueOf(price)));
        if (value > finance_edit::ValueOf(sent(range.high)))
            return std::wstring(L"The ") + leg + L" price must not be above " + sent(range.high) +
                   L". The order was not sent.";
        if (value < finance_edit::ValueOf(sent(range.low)))
            return std::wstring(L"The ") + leg + L" price must not be below " + sent(range.low) +
                   L". The order was not sent.";
        return std::nullopt;
    };
    if (stopLeg)
        if (auto refusal = outside(L"stop", order.stop_loss_price, reference.limits->stop))
            return refusal;
    if (limitLeg)
        if (auto refusal = outside(L"limit", order.stop_earn_price, reference.limits->limit))
            return refusal;
    return std::nullopt;
}

SubmitResult BuildOrder(const OrderEntryForm& form, const COrder& base)
{
    SubmitResult result;
    // Stands in for a null account pointer, so that a form without accounts is refused as a wrong
    // account instead of dereferencing null.
    static const std::map<std::wstring, CAccount> none;
    if (auto refusal = CheckAccount(form.userType, form.accountText, form.accounts ? *form.accounts : none,
                                    form.contract)) {
        result.message = *refusal;
        return result;
    }
    // Comes before the quantity, since a lot size of 0 would make each amount 0 and the message
    // would blame the amount.
    if (form.lotSize <= 0) {
        result.message = kLotSizeUnknown;
        return result;
    }
    const auto qty = QuantityOf(form.amountText, form.contract, form.lotSize);
    if (!qty) {
        result.message = kAmountTooLarge;
        return result;
    }
    // Catches negative amounts and fractions too small for one unit, such as 0.001 of a metal lot
    // of 100, which is cut to 0.
    if (*qty <= 0) {
        result.message = kNoQuantity;
        return result;
    }

    COrder o = base;
    o.contract = form.contract;
    o.buy = form.buy ? 1 : 0;
    const bool stopLeg = form.stopVisible && form.stopChecked;
    const bool limitLeg = form.limitVisible && form.limitChecked;
    o.order_type = RefineOrderType(base.order_type, form.stopChecked, form.limitChecked);
    o.accode = UpperAscii(form.accountText);
    o.AE = form.aeCode;
    // The cast loses nothing: QuantityOf has limited the value to the int range.
    o.qty = static_cast<int>(*qty);
    o.isGTC = form.gtcIndex;
    o.order_trigger_side = form.triggerVisible ? (form.triggerOffer ? L"O" : L"B") : L"";

    const bool trailing = o.order_type == OrderType::TrailingStop;
    if (trailing) {
        // For a trailing stop the rate box holds the stop, so the price comes from the market on
        // the trigger's side, and the offer is used unless that side is "B". The trigger side must
        // therefore be set before this line.
        o.price = priceText(o, o.order_trigger_side == L"B" ? form.bidText : form.offerText);
        o.trailing_order_price = priceText(o, form.rateText);
    } else {
        o.price = priceText(o, form.rateText);
    }

    if (form.maxPipsVisible && form.maxPipsChecked) {
        // Just the leading whole number counts, so "20.00000", as a loaded order shows its range,
        // is read back as 20.
        const long long n = platform::parseLeadingInt(narrow(finance_edit::RemoveSeparators(form.maxPipsText)));
        o.order_pips = static_cast<double>(n);
        // The range is added to the trailing stop's rate; other types carry the range
        // alone, so that a changed order is not raised a second time.
        const double from = trailing ? finance_edit::ValueOf(form.rateText) : 0.0;
        // For a trailing stop this replaces the plain rate written above: 1.2500 with 20 pips of
        // 0.0001 becomes 1.2520. FaceOfWorkingOrder subtracts the same amount on loading.
        o.SetPrice(o.trailing_order_price, from + form.pips * static_cast<double>(n));
    } else {
        o.order_pips = -1.0;
    }

    if (stopLeg) {
        o.stop_loss_price = priceText(o, form.stopText);
        o.stop_trigger_side = form.stopTriggerOffer ? L"O" : L"B";
        o.stop_pips = form.stopPipsChecked ? finance_edit::ValueOf(form.stopPipsText) : -1.0;
    } else {
        // The copy may still carry a stop leg from the base order, so switching the leg off has to
        // overwrite all three members. A price of "0.0" is what FaceOfWorkingOrder reads as an
        // unchecked leg.
        o.stop_loss_price = L"0.0";
        o.stop_trigger_side = L"";
        o.stop_pips = -1.0;
    }
    o.stop_earn_price = limitLeg ? priceText(o, form.limitText) : L"0.0";
    // Runs after both leg prices are written, because it reads them from the order. It gets the
    // base type since ReferenceLimits knows a reference for types 1, 2 and 10 alone; a refined
    // code such as 4 would skip the check.
    if (auto refusal = CheckLegPrices(o, base.order_type, stopLeg, limitLeg, form.stopTriggerOffer, form.bidText,
                                      form.offerText, form.rateText)) {
        result.message = *refusal;
        return result;
    }

    if (form.trailingVisible && form.trailingDynamic) {
        o.trailing_market_move = finance_edit::ValueOf(form.marketMoveText);
        o.trailing_order_move = finance_edit::ValueOf(form.orderMoveText);
    } else {
        // Negative values overwrite moves inherited from the base order; FaceOfWorkingOrder takes
        // just moves above 0 as dynamic.
        o.trailing_market_move = -1.0;
        o.trailing_order_move = -1.0;
    }
    o.info4 = form.timeText;

    // Set last, so each earlier return leaves ok false and the result's order at its defaults.
    result.ok = true;
    result.order = std::move(o);
    return result;
}

} // namespace order_entry
