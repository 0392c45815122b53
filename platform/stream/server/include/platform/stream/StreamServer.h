#pragma once

// The server side of the streaming protocol: a TLS listener that logs clients in,
// keeps each connection's subscriptions and pushes published records to every
// connection subscribed to the record's path. It knows nothing of what is published.

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::stream {

struct StreamServerOptions {
    std::string bindAddress = "127.0.0.1";   // numeric IPv4 or IPv6 address
    std::uint16_t port = 0;                  // 0: any free port (see StreamServer::port)
    // The certificate chain (leaf first) and private key, PEM text or files.
    std::string certificateChainPem;
    std::string privateKeyPem;
    std::string certificateChainFile;
    std::string privateKeyFile;
    std::chrono::milliseconds loginTimeout{10000};   // TLS handshake + login frame
    std::chrono::milliseconds pingInterval{5000};    // silence before the server pings
    std::chrono::milliseconds pingTimeout{15000};    // silence that ends a connection
    // Bytes queued for one connection beyond which it is dropped as too slow.
    std::size_t maxQueuedBytes = 64u * 1024 * 1024;
};

using ConnectionId = std::uint64_t;

struct StreamField {
    std::string_view name;
    std::string_view value;
};

// One subscription request of a submit, in the order the client sent them. Removing a
// path whose last part is "ALL" (a folder, a backslash, "ALL") removes every
// subscription in that folder.
struct SubscriptionChange {
    bool add = true;
    std::string path;
    std::optional<std::string> fieldList;
};

struct ConnectionInfo {
    ConnectionId id = 0;
    std::string user;
    std::vector<std::string> paths;   // subscribed, sorted
};

class StreamServer
{
public:
    // Called on the connection's thread, no server lock held. True accepts the login.
    using LoginCheck = std::function<bool(std::string_view user, std::string_view password)>;
    // Called after a client's submit has been applied to its subscriptions, on the
    // connection's thread, no server lock held; publishing from it is allowed.
    using SubmitHandler = std::function<void(ConnectionId id, const std::vector<SubscriptionChange>& changes)>;

    explicit StreamServer(StreamServerOptions options);
    ~StreamServer();   // stop()
    StreamServer(const StreamServer&) = delete;
    StreamServer& operator=(const StreamServer&) = delete;

    // Set both before start(). Without a login check every login is refused; a check
    // that throws refuses; an exception from the submit handler is reported and dropped.
    // Neither may call stop().
    void setLoginCheck(LoginCheck check);
    void setSubmitHandler(SubmitHandler handler);

    // Loads the credentials and starts listening; false with `error` set on failure.
    bool start(std::string* error = nullptr);
    // The port listened on (the chosen one when the options said 0); 0 before start.
    std::uint16_t port() const;
    // Closes the listener and every connection and waits for their threads.
    void stop();

    // Sends one record to every connection subscribed to exactly `path`, after
    // everything published before it. Returns the number of connections reached.
    std::size_t publish(std::string_view path, std::span<const StreamField> fields, int kind = 2);
    std::size_t publish(std::string_view path, std::initializer_list<StreamField> fields, int kind = 2)
    {
        return publish(path, std::span<const StreamField>(fields.begin(), fields.size()), kind);
    }

    // Fault controls.
    void dropConnection(ConnectionId id);   // closes it at once, without a TLS goodbye
    void dropAllConnections();
    void refuseNextLogin();                 // the next login is refused whatever the check says
    // Leaves the connection open but stops reading, writing and pinging on it, as a
    // hung peer would; only stop() or dropConnection ends it.
    void stallConnection(ConnectionId id);

    // Logged-in connections, by id.
    std::vector<ConnectionInfo> connections() const;

    class Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace platform::stream
