#pragma once

#include "brokersim/Faults.h"
#include "brokersim/QuoteWalk.h"
#include "brokersim/RequestLog.h"
#include "brokersim/State.h"
#include "brokersim/StreamService.h"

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
    int streamPort = 0;              // streaming listener (TLS, same CA) on 127.0.0.1; 0 picks a free port
    // The login the streaming server accepts. The defaults are the demo's test values;
    // an empty user or password refuses every login.
    std::string streamUser = "TempUser";
    std::string streamPassword = "demo-stream";
    double quoteRate = 1.0;          // random-walk quote updates per second (8 fields each)
    bool quoteWalk = false;          // start the random walk with the simulator
};

// The broker's web service on loopback: the 24 web methods as SOAP 1.1 over HTTPS on
// "/Kendrove/Halvo.asmx", with fault switches and a log of the requests received; and
// its streaming server over the same State, with random-walk quotes.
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
    // "https://127.0.0.1:<port>": the disclaimer pages are served below it (Disclaimer.h).
    std::string disclaimerSite() const;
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

    // ---- streaming server ----
    int streamPort() const;          // -1 before start
    std::string streamAddress() const; // "127.0.0.1:<port>", as the client's server setting
    std::vector<StreamConnection> streamConnections() const;
    StreamCounters streamCounters() const;
    void dropStreamConnection(std::uint64_t id);
    void dropStreamConnections();
    void refuseNextStreamLogin();
    void failNextStreamSubmit();     // see StreamService::failNextSubmit
    std::size_t pushUnknownStreamCode(const std::string& code);       // throws std::invalid_argument
    std::size_t pushOrderToPath(const std::string& key, int orderNo); // throws std::invalid_argument
    // Sets the contract's quote in the State, which publishes it; false for an unknown
    // contract or a bid that is not above 0 or above the offer.
    bool publishQuote(const std::string& contract, double bid, double offer);

    // Random-walk quotes (a thread of the simulator writing into the State).
    bool setQuoteRate(double perSecond);   // 0 < rate <= kMaxQuoteRate
    void startQuoteWalk(std::uint64_t limit = 0);
    void stopQuoteWalk();
    QuoteWalkStatus quoteWalkStatus() const;
    bool waitQuoteWalkFinished(std::chrono::milliseconds timeout) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

} // namespace brokersim
