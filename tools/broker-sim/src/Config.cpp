/*
 * Reads the simulator's start data from an INI file, or one user from an option text. loadConfig
 * changes its own copy of the base seed as it goes, but gathers users, accounts and contracts in
 * separate lists that replace those of the base only at the end. The first invalid user or
 * contract stops the read with an error, before the seed is handed over and ok is set.
 */
#include "brokersim/Config.h"

#include "platform/base/IniFile.h"
#include "platform/base/Numbers.h"
#include "platform/base/Text.h"

#include <sstream>

namespace brokersim {
namespace {

// Items are trimmed and blank ones dropped, so later items move up: "a, ,b" gives "a" and "b".
std::vector<std::string> commaList(const std::string& text)
{
    std::vector<std::string> out;
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, ',');) {
        const auto trimmed = std::string(platform::trimView(item));
        if (!trimmed.empty())
            out.push_back(trimmed);
    }
    return out;
}

// The text must be longer than the prefix, so a section named just "user:" does not match and the
// substr calls below leave at least one character.
bool startsWithNoCase(const std::string& text, std::string_view prefix)
{
    return text.size() > prefix.size() && platform::equalsNoCase(std::string_view(text).substr(0, prefix.size()), prefix);
}

} // namespace

ConfigResult loadConfig(const std::filesystem::path& file, Seed base)
{
    ConfigResult out;
    std::error_code ec;
    // The error_code form reports a missing or unreadable path as false instead of throwing; a
    // directory is refused too.
    if (!std::filesystem::is_regular_file(file, ec)) {
        out.error = "config file not found: " + file.string();
        return out;
    }
    const platform::IniFile ini(file);
    std::vector<User> users;
    std::vector<Account> accounts;
    std::vector<Contract> contracts;
    for (const auto& section : ini.sections()) {
        if (platform::equalsNoCase(section, "service")) {
            if (ini.valueExists(section, "namespace"))
                out.serviceNamespace = ini.readString(section, "namespace");
            if (ini.valueExists(section, "stream_address"))
                base.streamAddress = ini.readString(section, "stream_address");
        } else if (startsWithNoCase(section, "user:")) {
            User u;
            u.id = section.substr(5);
            u.password = ini.readString(section, "password");
            // The default of -1 makes a missing type fail the range test below.
            u.type = ini.readInt(section, "type", -1);
            u.aeCode = ini.readString(section, "ae");
            u.accounts = commaList(ini.readString(section, "accounts"));
            u.suspended = ini.readBool(section, "suspended", false);
            u.orderKeys = commaList(ini.readString(section, "order_keys"));
            if (u.password.empty() || u.type < 0 || u.type > 2) {
                out.error = "[" + section + "] needs a password and type 0, 1 or 2";
                return out;
            }
            users.push_back(u);
        } else if (startsWithNoCase(section, "account:")) {
            Account a;
            a.code = section.substr(8);
            a.name = ini.readString(section, "name");
            a.aeCode = ini.readString(section, "ae");
            a.info = ini.readString(section, "info");
            a.needsApproval = ini.readBool(section, "approval", false);
            for (const auto& [key, value] : ini.sectionValues(section)) {
                if (!startsWithNoCase(key, "balance."))
                    continue;
                // The figures go by position: balance, forward value, adjustment. Since commaList
                // drops blanks, a figure in the middle has to be written as 0, not left empty. One
                // that cannot be parsed counts as 0.
                const auto parts = commaList(value);
                Balance b;
                if (!parts.empty())
                    b.balanceCf = platform::parseDouble(parts[0]).value_or(0.0);
                if (parts.size() > 1)
                    b.forwardValue = platform::parseDouble(parts[1]).value_or(0.0);
                if (parts.size() > 2)
                    b.adjustment = platform::parseDouble(parts[2]).value_or(0.0);
                // The part after "balance." is the key, so "balance.USD" fills the entry "USD".
                a.balances[key.substr(8)] = b;
            }
            accounts.push_back(a);
        } else if (startsWithNoCase(section, "contract:")) {
            Contract c;
            c.code = section.substr(9);
            c.info = ini.readString(section, "info");
            c.pips = ini.readDouble(section, "pips", 0.0001);
            c.feedSymbol = ini.readString(section, "feed");
            c.lotSize = ini.readInt(section, "lot", 100000);
            c.bid = ini.readDouble(section, "bid", 0.0);
            c.offer = ini.readDouble(section, "offer", 0.0);
            // The defaults of 0 make missing prices fail: no bid is not above 0, and no offer lies
            // below a positive bid. An offer equal to the bid passes.
            if (c.feedSymbol.empty() || c.bid <= 0.0 || c.offer < c.bid) {
                out.error = "[" + section + "] needs feed, bid and offer (offer not below bid)";
                return out;
            }
            contracts.push_back(c);
        } else if (platform::equalsNoCase(section, "rates")) {
            // Rates are merged into the base: a listed key replaces its old value, other keys
            // stay, and a value that is not a number is skipped.
            for (const auto& [key, value] : ini.sectionValues(section))
                if (auto r = platform::parseDouble(value))
                    base.rates[key] = *r;
        } else if (platform::equalsNoCase(section, "margins")) {
            // The present margin serves as the default, so a key that is not in the file changes
            // nothing.
            base.marginXag = ini.readDouble(section, "XAG/USD", base.marginXag);
            base.marginXau = ini.readDouble(section, "XAU/USD", base.marginXau);
        }
    }
    // Each list replaces the base list as a whole or not at all. A file with only user sections
    // keeps the accounts and contracts of the base.
    if (!users.empty())
        base.users = users;
    if (!accounts.empty())
        base.accounts = accounts;
    if (!contracts.empty())
        base.contracts = contracts;
    out.seed = std::move(base);
    out.ok = true;
    return out;
}

// Reads id, type and password separated by the first two colons, so the password may hold colons
// itself: "u1:2:a:b" gives id "u1", type 2 and password "a:b". An empty id or password is refused.
std::optional<User> parseUserOption(const std::string& text)
{
    const auto first = text.find(':');
    if (first == std::string::npos || first == 0)
        return std::nullopt;
    const auto second = text.find(':', first + 1);
    if (second == std::string::npos || second + 1 >= text.size())
        return std::nullopt;
    const auto type = platform::parseInt(text.substr(first + 1, second - first - 1));
    if (!type || *type < 0 || *type > 2)
        return std::nullopt;
    User u;
    u.id = text.substr(0, first);
    u.type = static_cast<int>(*type);
    u.password = text.substr(second + 1);
    return u;
}

} // namespace brokersim
