#pragma once

// TLS and socket plumbing shared by the streaming client and server: contexts with
// certificate verification, a non-blocking TLS channel that one thread drives, and a
// wake-up descriptor for poll loops.

#include "Frames.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

namespace platform::stream {

struct SslCtxDeleter { void operator()(SSL_CTX* ctx) const; };
using SslCtxPtr = std::unique_ptr<SSL_CTX, SslCtxDeleter>;

void initTls();

// The text of OpenSSL's error queue (emptied), or `fallback` when it is empty.
std::string takeTlsErrors(std::string_view fallback);

// Client context: TLS 1.2 or later, peer verification on, the system's trusted CAs plus
// `caFile` when it is not empty. Null with `error` set on failure.
SslCtxPtr makeClientContext(const std::string& caFile, std::string& error);

// The same, shared: loading the system's CAs takes tens of milliseconds, so one context
// per CA file (and its modification time) serves every connection of the process.
std::shared_ptr<SSL_CTX> sharedClientContext(const std::string& caFile, std::string& error);

// Server context from a PEM certificate chain (leaf first) and a PEM private key, each
// given as text or as a file name.
struct ServerCredentials {
    std::string certificateChainPem;
    std::string privateKeyPem;
    std::string certificateChainFile;
    std::string privateKeyFile;
};
SslCtxPtr makeServerContext(const ServerCredentials& credentials, std::string& error);

// Splits "host:port" or "[v6]:port". False when malformed or the port is not 1..65535.
bool parseHostPort(std::string_view text, std::string& host, std::uint16_t& port);

// Keeps a broken connection from raising SIGPIPE on the calling thread: the write then
// fails with EPIPE instead. Called at the start of every I/O thread.
void blockSigpipeInThisThread();

// An eventfd that wakes a poll loop.
class WakeFd
{
public:
    WakeFd();
    ~WakeFd();
    WakeFd(const WakeFd&) = delete;
    WakeFd& operator=(const WakeFd&) = delete;
    int fd() const { return m_fd; }
    void wake();
    void drain();

private:
    int m_fd;
};

// Opens a non-blocking TCP connection to host:port within the deadline; gives up early
// when `wake` fires. Returns the socket or -1 with `error` set.
int connectTcp(const std::string& host, std::uint16_t port,
               std::chrono::steady_clock::time_point deadline, WakeFd& wake, std::string& error);

// One TLS connection over a non-blocking socket, driven by one thread.
class TlsChannel
{
public:
    enum class Io { Done, Again, Closed, Failed };

    // Takes the socket. `serverName` (client side only) is verified against the
    // certificate as a DNS name or an IP address and sent as SNI for names.
    TlsChannel(SSL_CTX* ctx, int fd, bool isServer, const std::string& serverName);
    ~TlsChannel();
    TlsChannel(const TlsChannel&) = delete;
    TlsChannel& operator=(const TlsChannel&) = delete;

    bool valid() const { return m_ssl != nullptr; }
    int fd() const { return m_fd; }

    // One step of the handshake: Done, Again (poll pollEvents() and call again) or Failed.
    Io handshake();
    // Reads what is there (at most `maxBytes`) into `reader`: Done when something or
    // nothing was read, Closed at the peer's end of stream, Failed on an error.
    Io read(FrameReader& reader, std::size_t maxBytes, std::size_t* bytesRead = nullptr);
    // Queues bytes to send.
    void queue(std::string_view bytes) { m_out.append(bytes); }
    void queue(std::string&& bytes);
    bool hasPending() const { return m_outPos < m_out.size(); }
    std::size_t pendingBytes() const { return m_out.size() - m_outPos; }
    // Writes what it can of the queued bytes: Done when all went out, Again when some
    // remain, Failed on an error.
    Io flush();
    // The poll events the channel is waiting for.
    short pollEvents() const;
    // Sends a close_notify, best effort (no waiting).
    void shutdown();
    const std::string& lastError() const { return m_error; }

private:
    Io classify(int ret, bool reading);

    SSL* m_ssl = nullptr;
    int m_fd;
    std::string m_out;
    std::size_t m_outPos = 0;
    bool m_readWantsWrite = false;   // a read (or the handshake) waits for the socket to take data
    bool m_writeWantsRead = false;   // a write waits for data from the peer
    std::string m_error;
};

// Waits on the channel's events and the wake fd for at most `timeout`; returns false on
// a poll failure other than an interrupt.
bool pollChannel(const TlsChannel& channel, const WakeFd& wake, std::chrono::milliseconds timeout);

} // namespace platform::stream
