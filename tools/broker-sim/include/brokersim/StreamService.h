#pragma once

#include "brokersim/State.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brokersim {

inline constexpr std::string_view kQuotePathPrefix = "\\RealTime\\VUKAFeed\\";
inline constexpr std::string_view kOrderPathPrefix = "\\RealTime\\Wendamo\\";
inline constexpr std::string_view kOrderField = "P1";
// The fields of every quote update, in the order they are sent: symbol, bid, offer,
// high, low, open, close, quote time.
inline constexpr std::string_view kQuoteFields[] = {"FID03", "FID05", "FID06", "FID07",
                                                     "FID08", "FID13", "FID18", "FID47"};

// The stream code of a feed symbol: its last five characters (all of it when shorter).
std::string streamCodeOf(const std::string& feedSymbol);
std::string quotePathOf(const Contract& contract);
std::string orderPathOf(const std::string& key);

struct StreamServiceOptions
{
    int port = 0;                         // on 127.0.0.1; 0 picks a free port
    std::filesystem::path certFile, keyFile;
    // The one login the server accepts; an empty user or password refuses every login.
    std::string user, password;
    std::chrono::milliseconds loginTimeout{10000};
};

struct StreamConnection
{
    std::uint64_t id = 0;
    std::string user;
    std::vector<std::string> paths;       // subscribed, sorted
};

struct StreamCounters
{
    std::uint64_t quoteUpdates = 0;       // quote records published (each with the 8 fields)
    std::uint64_t orderPushes = 0;        // order records published, one per stream key
};

// The broker's streaming server over a shared State: every quote change of the State is
// published on the contract's quote path with the eight quote fields, every order change
// on the order path of each of the order's stream keys with the record in "P1". A new
// quote subscription gets the contract's current quote at once. Fault controls let tests
// drop connections, refuse a login, fail a submit and push what a broker should not.
class StreamService
{
public:
    StreamService(std::shared_ptr<State> state, StreamServiceOptions options);
    ~StreamService();
    StreamService(const StreamService&) = delete;
    StreamService& operator=(const StreamService&) = delete;

    // Starts listening; throws std::runtime_error.
    void start();
    void stop();
    int port() const;                     // -1 when not listening

    std::vector<StreamConnection> connections() const;
    StreamCounters counters() const;

    // Publishes the contract's current quote from the State on its quote path; false for
    // an unknown contract.
    bool publishCurrentQuote(const std::string& contract);

    // ---- fault controls ----
    void dropConnection(std::uint64_t id);
    void dropAllConnections();
    void refuseNextLogin();
    // The next submit that reaches the server is refused: the connection is closed
    // without keeping its subscriptions, so the client loses it and its next
    // SubmitRequest fails until it opens again.
    void failNextSubmit();
    // Sends a quote for a stream code that no contract has to every connection that
    // subscribes quotes, though none subscribed that path. Returns the connections
    // reached; throws std::invalid_argument when a contract has that code or the code is
    // not 1 to 64 printable ASCII characters without a backslash.
    std::size_t pushUnknownStreamCode(const std::string& code);
    // Publishes an order's record on the order path of `key` (upper-cased), whoever the
    // key belongs to; only connections subscribed to that path get it. Returns the
    // connections reached; throws std::invalid_argument for an unknown order or a key
    // that is not 1 to 64 printable ASCII characters without a backslash.
    std::size_t pushOrderToPath(const std::string& key, int orderNo);

private:
    struct Core;
    std::shared_ptr<Core> m;
};

} // namespace brokersim
