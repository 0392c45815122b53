#pragma once

// A scripted in-process stand-in for the streaming client library, for unit tests of
// code that uses HVTClientAPI. Clients made by a FakeStream behave like real ones
// (reference counting, one event thread per client, Close semantics) but talk to the
// FakeStream instead of a server: it records what they were asked to do, delivers the
// data and connection losses the test injects, and fails operations on command.
//
// Use: construct a FakeStream, then create clients with FakeStream::createClient or,
// where a plain factory function is wanted, with HVTFakeCreateClient (which uses the
// FakeStream constructed last and still alive).

#include "platform/stream/HVTClientAPI.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::stream {

struct FakeRecord {
    int kind = HVTCPP::HVT_RECORD_FIELDS;
    std::vector<std::pair<std::string, std::string>> fields;
};

class FakeStream
{
public:
    enum class Operation { Create, Open, AddSubscribeRequest, SubmitRequest };

    struct Request {
        std::string path;
        bool add = true;
        std::optional<std::string> fieldList;
    };
    struct Settings {
        int option = 0;
        std::string server;
        std::string user;
        std::string password;
        std::string caFile;
    };

    FakeStream();
    ~FakeStream();   // closes the clients still alive
    FakeStream(const FakeStream&) = delete;
    FakeStream& operator=(const FakeStream&) = delete;

    // Same contract as HVTDllCreateClient. Clients are numbered from 0 in creation order.
    HVTCPP::HVTClient* createClient(HVTCPP::HVTClientEvents* events, int reserved);

    // The next `count` calls of the operation fail (Create returns null; the others
    // return an error; a failed Open also reports HVT_STATUS_OPEN_FAILED).
    void failNext(Operation operation, int count = 1);

    // What the clients were asked to do.
    int clientCount() const;
    std::vector<std::string> calls(int client) const;     // "Prepare", "Open", "Close", "Submit", ... in order
    std::vector<Request> requests(int client) const;      // every AddSubscribeRequest that was accepted
    // After the submitted requests, sorted; removing "<folder>\ALL" removes the folder,
    // as the server does.
    std::vector<std::string> subscribedPaths(int client) const;
    Settings settingsAtOpen(int client) const;            // the settings of the last Open
    bool isOpen(int client) const;

    // Injection. Events go to the client's event thread and arrive there in order.
    // Data goes to every open client subscribed to `path`; returns how many.
    int injectData(std::string_view path, const std::vector<FakeRecord>& records);
    // Data to one open client, subscribed or not; false when it is not open.
    bool injectDataTo(int client, std::string_view path, const std::vector<FakeRecord>& records);
    // The client loses its connection: it is no longer open and gets OnConnectionLost.
    void injectConnectionLost(int client, std::string_view reason = "connection lost");
    void injectStatus(int client, int status, int code, std::string_view text);

    // Waits until every injected event has been delivered; false on timeout.
    bool waitIdle(std::chrono::milliseconds timeout = std::chrono::seconds(5));

    // Used by the fake clients: true when this call of the operation is to fail.
    bool consumeFailure(Operation operation);

    struct ClientState;

private:
    std::shared_ptr<ClientState> state(int client) const;

    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<ClientState>> m_clients;
    int m_failures[4] = {0, 0, 0, 0};
    FakeStream* m_previous;
};

} // namespace platform::stream

// A factory with HVTDllCreateClient's signature that creates clients of the current
// FakeStream; null when there is none.
HVTCPP::HVTClient* HVTFakeCreateClient(HVTCPP::HVTClientEvents* events, int reserved);
