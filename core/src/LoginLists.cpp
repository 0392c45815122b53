/*
 * Turns three delimited lists into maps keyed by the first field of each record. Each parser walks
 * one flat field sequence in steps of its record size, so every record must have exactly that many
 * fields or the later ones shift.
 */
#include "core/LoginLists.h"

#include "core/BrokerText.h"
#include "ListFields.h"
#include "WideNumbers.h"

#include <vector>

using core_detail::flatFields;

std::map<std::wstring, CAccount> ParseAccountList(std::wstring_view text)
{
    const std::vector<std::wstring> fields = flatFields(text);
    std::map<std::wstring, CAccount> accounts;
    // An incomplete tail is dropped: with 9 fields, i takes 0 and 4 and the ninth field is left
    // out.
    for (std::size_t i = 0; i + 4 <= fields.size(); i += 4) {
        CAccount a{fields[i], fields[i + 1], fields[i + 2], fields[i + 3]};
        // For a repeated code the first account stays.
        accounts.try_emplace(a.code, std::move(a));
    }
    return accounts;
}

std::map<std::wstring, CContract> ParseContractList(std::wstring_view text)
{
    const std::vector<std::wstring> fields = flatFields(text);
    std::map<std::wstring, CContract> contracts;
    for (std::size_t i = 0; i + 5 <= fields.size(); i += 5) {
        CContract c;
        c.code = fields[i];
        c.info = fields[i + 1];
        c.pips = core_detail::leadingDouble(fields[i + 2]);
        c.feed_symbol = fields[i + 3];
        c.lot_size = core_detail::leadingInt32(fields[i + 4]);
        // The key is copied before the contract is moved into the map.
        contracts.try_emplace(c.code, std::move(c));
    }
    return contracts;
}

std::map<std::wstring, double> ParseRateList(std::wstring_view text)
{
    const std::vector<std::wstring> fields = flatFields(text);
    std::map<std::wstring, double> rates;
    for (std::size_t i = 0; i + 2 <= fields.size(); i += 2)
        rates.try_emplace(fields[i], core_detail::leadingDouble(fields[i + 1]));
    return rates;
}
