#pragma once

#include "core/Export.h"

#include <cstdint>
#include <string>

// Quote field ids of the price stream, and the id of a pushed order list.
namespace FieldId {
inline constexpr std::int16_t OrderPush = 1;
inline constexpr std::int16_t Symbol = 3;
inline constexpr std::int16_t Bid = 5;
inline constexpr std::int16_t Offer = 6;
inline constexpr std::int16_t High = 7;
inline constexpr std::int16_t Low = 8;
inline constexpr std::int16_t Open = 13;
inline constexpr std::int16_t Close = 18;
inline constexpr std::int16_t QuoteTime = 47;
} // namespace FieldId

// One pushed value: a quote field of a contract, or an order list from the order stream.
class VUKA_CORE_API CFidData
{
public:
    std::wstring key;     // contract code, or the stream path of an order push
    std::int16_t fid = 0; // field id
    std::wstring value;
};

// An account of the logged-in user (key: code).
class VUKA_CORE_API CAccount
{
public:
    std::wstring code;
    std::wstring name;
    std::wstring ae_code; // the account executive's code
    std::wstring info;    // fourth field of the account list, kept unchanged
};

// A tradable contract (key: code).
class VUKA_CORE_API CContract
{
public:
    std::wstring code;        // e.g. "USD/JPY"
    std::wstring info;        // second field of the contract list, kept unchanged
    double pips = 0.0;        // pip size
    std::wstring feed_symbol; // symbol on the price stream
    int lot_size = 0;         // units per lot
};

// The open position of one contract (key: contract).
class VUKA_CORE_API CPosition
{
public:
    std::wstring contract;
    std::wstring currency; // quote currency: the contract's last three characters
    int buy_qty = 0;
    int sell_qty = 0;
    int net_qty = 0; // positive long, negative short
    double avg_buy = 0.0;
    double avg_sell = 0.0;
    double market_price = 0.0; // mid quote of the last computation
    double profit_loss = 0.0;
    int changed = 0; // non-zero: a new quote arrived, recompute the profit
};

// The summary of one currency (key: currency; "BASE_HKD" is the consolidated one).
class VUKA_CORE_API CSummary
{
public:
    std::wstring currency;
    double balance_cf = 0.0; // balance carried forward
    double forward_value = 0.0;
    double adjustment = 0.0;
    double profit_loss = 0.0;
    double equity = 0.0;
    double initial_margin = 0.0;
    double maintenance_margin = 0.0;
    double margin_excess = 0.0; // excess (positive) or deficit (negative)
    double rate = 0.0;          // exchange rate to the base currency
};
