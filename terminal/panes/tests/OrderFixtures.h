/*
 * Supplies a COrder with fixed defaults that a test then overwrites where its case differs.
 */
#pragma once

#include "core/Order.h"

#include <string>

// Orders for the pane tests, built field by field.
inline COrder MakeOrder(const std::wstring& code, int type, int buy, const std::wstring& price = L"1.23450")
{
    COrder o;
    o.order_code = code;
    // stoi throws unless the code starts with a number; "0077" gives 77.
    o.order_no = std::stoi(code.empty() ? std::wstring(L"0") : code);
    o.accode = L"A100";
    o.contract = L"EUR/USD";
    o.info4 = L"17/12/2026 10:00:00";
    o.order_type = type;
    o.buy = buy;
    o.price = price;
    o.qty = 20000;
    o.status = L"OS";
    o.sub_status = L"XX";
    // Minus one shows no pips, whereas 0.0 already means "At Best".
    o.order_pips = -1.0;
    o.stop_pips = -1.0;
    o.trailing_market_move = -1.0;
    o.created_by = L"T1";
    o.margin_deficit = L"1234.50";
    return o;
}
