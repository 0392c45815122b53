#pragma once

#include "brokersim/Faults.h"
#include "brokersim/RequestLog.h"
#include "brokersim/State.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace brokersim {

struct SimulatorOptions
{
    int port = 0;                    // main HTTPS listener on 127.0.0.1; 0 picks a free port
    int adminPort = -1;              // plain-HTTP admin endpoint on 127.0.0.1; -1 none, 0 any port
    bool extraListeners = true;      // listeners with an expired and with a wrong-host certificate
    std::filesystem::path stateDir;  // CA and certificates; empty: a private temporary folder
    std::string serviceNamespace = "http://127.0.0.1/Kendrove/";
    // A given server certificate and key (PEM) for the main listener, with the CA file
    // that the client should trust; empty: issued by the simulator's own authority.
    std::filesystem::path certFile, keyFile, caFile;
    std::shared_ptr<State> state;    // shared with other servers; null: a new State(seed)
    Seed seed = defaultSeed();
};

// The broker's web service on loopback: the 24 web methods as SOAP 1.1 over HTTPS on
// "/Kendrove/Halvo.asmx", with fault switches and a log of the requests received.
// Tests drive it in-process; the program exposes the same controls on the admin endpoint.
class Simulator
{
public:
    explicit Simulator(SimulatorOptions options = {});
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Creates the certificates and starts the listeners; throws std::runtime_error.
    void start();
    void stop();

    int port() const;
    int expiredPort() const;         // -1 without extra listeners
    int wrongHostPort() const;
    int adminPort() const;           // -1 without admin endpoint
    std::string baseUrl() const;     // "https://127.0.0.1:<port>/Kendrove/Halvo.asmx"
    std::string urlOf(Listener listener) const;
    std::filesystem::path caFile() const;
    const std::string& serviceNamespace() const;

    State& state();
    std::shared_ptr<State> sharedState();

    // Fault switches per method ("*" for every method).
    void setFault(const std::string& method, const Fault& fault);
    void clearFault(const std::string& method);
    void clearFaults();
    // Closes the main listener so that connections are refused; false opens it again
    // on the same port.
    void setRefuseConnections(bool refuse);
    bool refusingConnections() const;

    // Requests received on every listener, oldest first; exact values (secrets included).
    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> requests(const std::string& method) const;
    void clearRequests();

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

} // namespace brokersim
