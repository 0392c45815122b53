#pragma once

namespace httplib {
class Server;
}

namespace brokersim {

class Simulator;

// Routes of the loopback admin endpoint: the Simulator's controls as form or query
// parameters, answers in JSON.
void installAdminRoutes(httplib::Server& server, Simulator& simulator);

} // namespace brokersim
