#pragma once

// The trading core's settings for a client of a running simulator: its web service,
// namespace and CA file, and its streaming server with the given streaming login.
// Header-only: the simulator does not link the core; the tests and benchmarks that use
// this link both.

#include "brokersim/Simulator.h"
#include "core/CoreSettings.h"
#include "platform/base/Text.h"

#include <string>

namespace brokersim {

inline CoreSettings coreSettingsFor(const Simulator& sim, const std::string& streamUser,
                                    const std::string& streamPassword)
{
    CoreSettings s;
    s.endpointUrl = platform::utf8ToWide(sim.baseUrl());
    s.soapNamespace = platform::utf8ToWide(sim.serviceNamespace());
    s.http.caFile = sim.caFile().string();
    s.stream.server = sim.streamAddress();
    s.stream.user = streamUser;
    s.stream.password = streamPassword;
    s.stream.caFile = sim.caFile().string();
    return s;
}

} // namespace brokersim
