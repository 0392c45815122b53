/*
 * Computes, from texts and numbers alone, what the dialog shows for a side, a quote and a loaded
 * order. ReferenceLimits sets the span each leg may take around the reference price, and
 * CheckLegPrices applies the same spans before an order is sent. FaceOfWorkingOrder reverses what
 * BuildOrder writes, so the markers for absent values, -1 and "0.0", must agree in both.
 */
#include "OrderPrices.h"

#include "OrderSubmission.h"

#include "platform/base/Numbers.h"

#include <cstdlib>

namespace order_entry {
namespace {

constexpr double kLegBound = 10000.0;

std::wstring widen(const std::string& t) { return std::wstring(t.begin(), t.end()); }

double priceValue(const std::wstring& text) { return finance_edit::ValueOf(text); }

} // namespace

SideLook SideLookOf(bool buy)
{
    if (buy)
        return SideLook{181, 182, 169, 219, 246};
    return SideLook{180, 183, 253, 221, 238};
}

std::pair<std::wstring, std::wstring> RelationSigns(bool buy, int orderType)
{
    const bool oco = orderType == OrderType::Oco;
    if (buy != oco)
        return {L"<", L">"};
    return {L">", L"<"};
}

const std::wstring& MarketPriceText(bool buy, const std::wstring& bidText, const std::wstring& offerText)
{
    return buy ? offerText : bidText;
}

ReferenceOutcome ReferenceLimits(int orderType, bool buy, bool stopTriggerOffer, const std::wstring& bidText,
                                 const std::wstring& offerText, const std::wstring& rateText)
{
    ReferenceOutcome out;
    double v = 0.0;
    const bool limitOrStop = orderType == OrderType::Limit || orderType == OrderType::Stop;
    if (limitOrStop) {
        out.labelText = rateText;
        v = priceValue(rateText);
    } else if (orderType == OrderType::Oco) {
        const std::wstring& reference = stopTriggerOffer ? offerText : bidText;
        out.labelText = reference;
        v = priceValue(reference);
    } else {
        return out;
    }
    // Written as a negation so that NaN is turned away too. The label text is already set by now,
    // so the label follows the quote or rate even when no range is computed.
    if (!(v > 0.0))
        return out;
    // make yields nothing when the low bound exceeds the high one, and its result is dereferenced
    // at once, so max and min keep the bounds in order. A reference of 1.25 gives -10000 to 1.25
    // below and 1.25 to 10000 above.
    const auto below = *finance_edit::Range::make(-kLegBound, std::max(v, -kLegBound));
    const auto above = *finance_edit::Range::make(std::min(v, kLegBound), kLegBound);
    // Buying a limit or stop order, or selling an OCO order: the stop leg lies below the
    // reference and the limit leg above it; otherwise the other way round.
    if (limitOrStop == buy)
        out.limits = LegLimits{below, above};
    else
        out.limits = LegLimits{above, below};
    return out;
}

std::wstring LotSizeText(int lotSize)
{
    if (lotSize >= 1000)
        return L"(" + std::to_wstring(lotSize / 1000) + L"K):";
    return L"(" + std::to_wstring(lotSize) + L"):";
}

std::wstring AmountTextOf(int qty, int lotSize, const std::wstring& contract)
{
    if (lotSize <= 0)
        return std::to_wstring(qty);
    if (IsMetal(contract) && qty % lotSize != 0) {
        // Exact decimal of qty / lotSize, as many places as needed (at most 9).
        std::string text = platform::formatFixed(static_cast<double>(qty) / lotSize, 9);
        // A quantity of 50 with a lot size of 100 starts as "0.500000000" and ends as "0.5", which
        // QuantityOf reads back as 50.
        while (!text.empty() && text.back() == '0')
            text.pop_back();
        if (!text.empty() && text.back() == '.')
            text.pop_back();
        return widen(text);
    }
    return std::to_wstring(qty / lotSize);
}

std::wstring Fixed5(double value)
{
    return widen(platform::formatFixed(value, 5));
}

WorkingOrderFace FaceOfWorkingOrder(const COrder& order, int lotSize, double pips)
{
    WorkingOrderFace f;
    f.account = order.accode;
    f.contract = order.contract;
    f.amount = AmountTextOf(order.qty, lotSize, order.contract);
    f.gtcIndex = order.isGTC == 1 ? 1 : 0;
    f.buy = order.buy;
    f.rate = order.price;
    if (order.order_type == OrderType::TrailingStop) {
        // BuildOrder stored the rate plus the range. With pips of 0.0001 and a range of 20, a
        // stored 1.2520 shows as 1.2500 again; shown as 1.2520, each resend would add another
        // 0.0020.
        double stop = priceValue(order.trailing_order_price);
        if (order.order_pips > 0)
            stop -= pips * order.order_pips;
        order.SetPrice(f.rate, stop);
    }
    f.maxPipsChecked = order.order_pips > 0;
    f.maxPips = f.maxPipsChecked ? Fixed5(order.order_pips) : L"0";
    f.triggerOffer = order.order_trigger_side == L"O";
    f.stopChecked = priceValue(order.stop_loss_price) > 0;
    if (f.stopChecked) {
        f.stopPrice = order.stop_loss_price;
        f.stopTriggerOffer = order.stop_trigger_side == L"O";
        // Off is stored as -1, so 0 pips counts as switched on here, unlike the Max Pips range
        // above, where 0 means off.
        f.stopPipsChecked = order.stop_pips >= 0;
        f.stopPips = f.stopPipsChecked ? Fixed5(order.stop_pips) : L"0";
    }
    f.limitChecked = priceValue(order.stop_earn_price) > 0;
    if (f.limitChecked)
        f.limitPrice = order.stop_earn_price;
    // Either move alone turns the dynamic mode on; a move that is not above 0 leaves its text
    // empty.
    if (order.trailing_market_move > 0) {
        f.dynamic = true;
        f.marketMove = Fixed5(order.trailing_market_move);
    }
    if (order.trailing_order_move > 0) {
        f.dynamic = true;
        f.orderMove = Fixed5(order.trailing_order_move);
    }
    return f;
}

} // namespace order_entry
