#pragma once

#include "core/Export.h"
#include "core/Records.h"

#include <map>
#include <string>
#include <string_view>

// The lists the login reads from the web service, in the broker's list text. Their
// fields are taken in order across records, a group of fields at a time: an account is
// four fields (code, name, account executive, info), a contract five (code, info, pip
// size, feed symbol, lot size) and an exchange rate two (currency, rate). Fields left
// over after the last whole group are dropped, and of two entries with one code the
// first is kept. Numbers read as their leading digits (none: 0).
VUKA_CORE_API std::map<std::wstring, CAccount> ParseAccountList(std::wstring_view text);
VUKA_CORE_API std::map<std::wstring, CContract> ParseContractList(std::wstring_view text);
VUKA_CORE_API std::map<std::wstring, double> ParseRateList(std::wstring_view text);
