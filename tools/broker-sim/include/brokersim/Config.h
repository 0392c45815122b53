#pragma once

#include "brokersim/State.h"

#include <filesystem>
#include <optional>
#include <string>

namespace brokersim {

struct ConfigResult
{
    bool ok = false;
    std::string error;
    Seed seed;
    std::optional<std::string> serviceNamespace;
};

// Reads the program's ini file over a base seed. Sections:
//   [service]        namespace=URI, stream_address=TEXT
//   [user:ID]        password=, type=0|1|2, ae=, accounts=A,B, suspended=0|1, order_keys=K,L
//   [account:CODE]   name=, ae=, info=, approval=0|1, balance.CUR=balance_cf,forward,adjustment
//   [contract:CODE]  info=, pips=, feed=, lot=, bid=, offer=
//   [rates]          CUR=rate
//   [margins]        XAG/USD=, XAU/USD=
// Users, accounts or contracts named in the file replace all the base's entries of
// that kind; rates and margins are merged.
ConfigResult loadConfig(const std::filesystem::path& file, Seed base);

// "ID:TYPE:PASSWORD" (the password may contain ':'); nullopt when malformed.
std::optional<User> parseUserOption(const std::string& text);

} // namespace brokersim
