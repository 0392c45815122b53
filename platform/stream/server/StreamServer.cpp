/*
 * Runs a TLS streaming server with one accept thread plus one thread per connection. A connection
 * thread does the handshake and login, then loops in the session, sending queued bytes, reading
 * frames and pinging a quiet client. Subscribe and unsubscribe requests collect in the session
 * until a submit applies them to the shared subscriber map. Publishing looks a path up there,
 * builds one frame and appends it to each subscriber's own queue, waking that connection's thread
 * to send it. The maps and the login state are guarded by one shared mutex, each queue by its own.
 * Callbacks must be set before the server starts.
 */
#include "platform/stream/StreamServer.h"

#include "Frames.h"
#include "Tls.h"
#include "platform/base/Debug.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <list>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <set>
#include <shared_mutex>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <utility>

namespace platform::stream {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr std::size_t kMaxConnections = 1024;
constexpr std::size_t kMaxPendingChanges = 100000;
constexpr std::size_t kChannelBatch = 256 * 1024;
constexpr std::uint32_t kErrorProtocol = 1;
constexpr std::uint32_t kErrorLoginRefused = 2;
constexpr std::uint32_t kErrorTooManyRequests = 3;

// Lets the subscriber map be searched by string_view without building a string.
struct PathHash {
    using is_transparent = void;
    // Stored std::string keys convert to string_view and pass through this same function, so a key
    // and a searched view with equal text hash alike.
    std::size_t operator()(std::string_view path) const { return std::hash<std::string_view>{}(path); }
};

// Truncates to whole milliseconds, so 0.4 ms left already gives 0, which the login code treats as
// expired.
int msUntil(Clock::time_point t)
{
    auto left = std::chrono::duration_cast<milliseconds>(t - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(left);
}

} // namespace

// State shared between a connection's own thread, which runs serve(), and the threads that publish
// to it or end it. The atomics and the queue need no server lock; the login state and paths below
// do.
struct ServerConnection {
    ServerConnection(ConnectionId connectionId, int socket) : id(connectionId), fd(socket) {}

    // Appends a frame to the send queue; false when the queue would pass the cap.
    bool enqueue(std::string_view frame, std::size_t cap)
    {
        bool wasEmpty;
        {
            std::lock_guard lock(outMutex);
            // The cap covers this queue alone, not what the channel already took. With a cap of
            // 100 and 90 bytes queued, a frame of 10 fits and one of 11 is refused whole, so the
            // queue never holds part of a frame.
            if (out.size() + frame.size() > cap) return false;
            wasEmpty = out.empty();
            out.append(frame);
        }
        // Only the first frame in an empty queue needs a wake. The session empties the queue in
        // one move, so later frames travel with the one already announced.
        if (wasEmpty) wake.wake();
        return true;
    }

    void end(bool abrupt)
    {
        // Set before stop, so a thread that leaves its loop on seeing stop also finds drop set
        // when serve() decides about the TLS shutdown.
        if (abrupt) drop = true;
        stop = true;
        wake.wake();
    }

    const ConnectionId id;
    int fd;                          // handed to the channel by the thread
    WakeFd wake;
    std::mutex outMutex;
    std::string out;
    std::atomic<bool> stop{false};
    std::atomic<bool> drop{false};   // end without a TLS goodbye
    std::atomic<bool> stalled{false};
    // Set as the connection thread's last step but one; the accept thread then joins it without a
    // long wait.
    std::atomic<bool> finished{false};

    // Guarded by the server's lock.
    bool loggedIn = false;
    std::string user;
    std::set<std::string> paths;
};

class StreamServer::Impl
{
public:
    explicit Impl(StreamServerOptions options) : m_options(std::move(options)) {}

    bool start(std::string* error);
    void stop();
    std::size_t publish(std::string_view path, std::span<const StreamField> fields, int kind);
    void forConnection(ConnectionId id, const std::function<void(ServerConnection&)>& action);
    void forAll(const std::function<void(ServerConnection&)>& action);
    std::vector<ConnectionInfo> connections() const;

    StreamServerOptions m_options;
    LoginCheck m_loginCheck;
    SubmitHandler m_submitHandler;
    std::atomic<bool> m_refuseNext{false};
    std::atomic<std::uint16_t> m_port{0};

private:
    // Keeps the connection object alive until its thread has been joined, even after unregister()
    // has taken it out of the maps.
    struct Running {
        std::shared_ptr<ServerConnection> conn;
        std::thread thread;
    };

    void acceptLoop();
    void reap(bool all);
    void serve(const std::shared_ptr<ServerConnection>& conn);
    bool login(ServerConnection& conn, TlsChannel& channel, FrameReader& reader);
    void session(ServerConnection& conn, TlsChannel& channel, FrameReader& reader);
    void applySubmit(ServerConnection& conn, std::vector<SubscriptionChange>& changes);
    void unregister(ServerConnection& conn);

    SslCtxPtr m_ctx;
    int m_listenFd = -1;
    WakeFd m_acceptWake;
    std::thread m_acceptThread;
    std::atomic<bool> m_stopping{false};
    std::list<Running> m_running;   // accept thread only (and stop after it ended)
    ConnectionId m_nextId = 0;

    mutable std::shared_mutex m_mutex;   // guards the maps and the connections' login state and paths
    std::map<ConnectionId, std::shared_ptr<ServerConnection>> m_connections;
    // Holds &conn under a path exactly when conn.paths contains that path, and never twice. The
    // pointers are raw, so unregister() has to remove them before the connection can be freed. A
    // path without subscribers has no entry.
    std::unordered_map<std::string, std::vector<ServerConnection*>, PathHash, std::equal_to<>> m_subscribers;
};

bool StreamServer::Impl::start(std::string* error)
{
    std::string err;
    auto fail = [&](std::string text) {
        if (error) *error = std::move(text);
        if (m_listenFd >= 0) ::close(m_listenFd);
        m_listenFd = -1;
        return false;
    };
    if (m_listenFd >= 0) return fail("already started");
    m_ctx = makeServerContext({m_options.certificateChainPem, m_options.privateKeyPem,
                               m_options.certificateChainFile, m_options.privateKeyFile}, err);
    if (!m_ctx) return fail(err);

    sockaddr_storage addr{};
    socklen_t addrLen;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&addr);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&addr);
    if (inet_pton(AF_INET, m_options.bindAddress.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(m_options.port);
        addrLen = sizeof *v4;
    } else if (inet_pton(AF_INET6, m_options.bindAddress.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(m_options.port);
        addrLen = sizeof *v6;
    } else {
        return fail("the bind address is not a numeric IP address");
    }
    m_listenFd = ::socket(addr.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0) return fail(std::string("socket: ") + std::strerror(errno));
    int one = 1;
    // Lets a restarted server bind the port again while connections of the previous run are still
    // in TIME_WAIT.
    setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(m_listenFd, reinterpret_cast<sockaddr*>(&addr), addrLen) != 0)
        return fail(std::string("bind: ") + std::strerror(errno));
    if (::listen(m_listenFd, 128) != 0) return fail(std::string("listen: ") + std::strerror(errno));
    // With port 0 the kernel picks the port, so the actual number is read back from the socket.
    sockaddr_storage bound{};
    socklen_t boundLen = sizeof bound;
    getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&bound), &boundLen);
    m_port = ntohs(bound.ss_family == AF_INET ? reinterpret_cast<sockaddr_in*>(&bound)->sin_port
                                              : reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port);
    // Cleared before the thread starts, since a previous stop() leaves it set and the accept loop
    // would end at once.
    m_stopping = false;
    m_acceptThread = std::thread([this] { acceptLoop(); });
    return true;
}

// The accept thread ends and joins the connection threads before it returns, so joining it waits
// for them all. A connection thread calling this would wait for itself, which is why the callbacks
// may not. The listener is closed only after the join because the accept thread still uses it. A
// second call finds nothing to join or close.
void StreamServer::Impl::stop()
{
    m_stopping = true;
    m_acceptWake.wake();
    if (m_acceptThread.joinable()) m_acceptThread.join();
    if (m_listenFd >= 0) ::close(m_listenFd);
    m_listenFd = -1;
}

void StreamServer::Impl::acceptLoop()
{
    blockSigpipeInThisThread();
    while (!m_stopping) {
        pollfd fds[2] = {{m_listenFd, POLLIN, 0}, {m_acceptWake.fd(), POLLIN, 0}};
        ::poll(fds, 2, 1000);
        // Drained before reap() looks at the finished flags. A thread that finishes after the
        // drain leaves a fresh wake and the next poll returns at once; draining afterwards could
        // swallow that signal.
        m_acceptWake.drain();
        reap(false);
        if (m_stopping) break;
        // The listener is non-blocking, so this takes the waiting clients until accept4 has none
        // left to give.
        for (;;) {
            int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) break;
            // Counts threads not yet joined, whether logged in or not. Reaping first frees the
            // places of connections that have ended.
            if (m_running.size() >= kMaxConnections) {
                ::close(fd);
                continue;
            }
            int one = 1;
            // Turns off Nagle's algorithm, so small frames are not held back until earlier data is
            // acknowledged.
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            auto conn = std::make_shared<ServerConnection>(++m_nextId, fd);
            {
                // Registered before its thread starts, so unregister() in that thread is sure to
                // find the entry, and dropping or stopping reaches a client that is still in its
                // handshake.
                std::unique_lock lock(m_mutex);
                m_connections.emplace(conn->id, conn);
            }
            m_running.push_back({conn, std::thread([this, conn] { serve(conn); })});
        }
    }
    // Signals the registered connections before joining the first, so they wind down side by side
    // instead of one after another.
    forAll([](ServerConnection& c) { c.end(false); });
    reap(true);
}

// Joins the connection threads that ended (all of them when `all`).
void StreamServer::Impl::reap(bool all)
{
    for (auto it = m_running.begin(); it != m_running.end();) {
        if (all || it->conn->finished) {
            if (all) it->conn->end(false);
            it->thread.join();
            it = m_running.erase(it);
        } else {
            ++it;
        }
    }
}

void StreamServer::Impl::serve(const std::shared_ptr<ServerConnection>& conn)
{
    // Writing to a socket the peer has closed raises SIGPIPE, whose default action would end the
    // whole process.
    blockSigpipeInThisThread();
    {
        TlsChannel channel(m_ctx.get(), conn->fd, true, {});
        FrameReader reader(kMaxLoginFrameSize);
        if (channel.valid() && login(*conn, channel, reader)) session(*conn, channel, reader);
        // Runs after a failed login too, since the connection was registered on accept. Once it
        // returns, no publisher can reach this connection, and the TLS goodbye that follows
        // happens without the server lock.
        unregister(*conn);
        if (!conn->drop) channel.shutdown();
    }   // the channel closes the socket
    // The flag goes first and the wake second, so the accept thread sees the flag when the wake
    // brings it round to reap().
    conn->finished = true;
    m_acceptWake.wake();
}

// Handshake, login frame and the sending of a refusal share one deadline, so a slow client cannot
// get the full timeout for each step. Returns true only with the accepting reply queued and the
// login state set.
bool StreamServer::Impl::login(ServerConnection& conn, TlsChannel& channel, FrameReader& reader)
{
    auto deadline = Clock::now() + m_options.loginTimeout;
    auto wait = [&] {
        int left = msUntil(deadline);
        if (left == 0 || conn.stop) return false;
        pollChannel(channel, conn.wake, milliseconds(left));
        conn.wake.drain();
        return !conn.stop;
    };
    for (;;) {
        auto io = channel.handshake();
        if (io == TlsChannel::Io::Done) break;
        if (io != TlsChannel::Io::Again || !wait()) return false;
    }
    std::optional<LoginFrame> frame;
    for (;;) {
        auto io = channel.read(reader, kMaxLoginFrameSize * 2);
        FrameReader::Frame f;
        // The reader is asked before io is judged, so a complete login frame that arrived together
        // with the end of the stream still counts.
        auto r = reader.next(f);
        if (r == FrameReader::Result::Frame) {
            if (f.type == FrameType::Login) frame = decodeLogin(f.payload);
            break;
        }
        if (r != FrameReader::Result::NeedMore) break;
        if (io != TlsChannel::Io::Done || !wait()) return false;
    }
    std::string reply;
    bool accepted = false;
    if (!frame) {
        encodeError(reply, {kErrorProtocol, "expected a login"});
    } else if (frame->version != kProtocolVersion) {
        encodeLoginReply(reply, {false, kErrorProtocol, "unsupported protocol version"});
    } else {
        // Takes the request and clears it in one step, so of several logins at the same time just
        // one is refused by it. A malformed login or a wrong version does not use it up, and the
        // login check is not called for the refused one.
        bool refuse = m_refuseNext.exchange(false);
        try {
            accepted = !refuse && m_loginCheck && m_loginCheck(frame->user, frame->password);
        } catch (...) {
            accepted = false;   // a failing check refuses
        }
        if (accepted)
            encodeLoginReply(reply, {true, 0, {}});
        else
            encodeLoginReply(reply, {false, kErrorLoginRefused, "login refused"});
    }
    // An accepting reply is only queued here; the first flush in session() sends it. It precedes
    // all published data because the connection has no subscriptions yet.
    channel.queue(std::move(reply));
    if (!accepted) {
        // Best effort to let the client read why, bounded by the login deadline.
        while (channel.flush() == TlsChannel::Io::Again && wait()) {}
        return false;
    }
    {
        std::unique_lock lock(m_mutex);
        conn.loggedIn = true;
        conn.user = frame->user;
    }
    // Until here the smaller login limit bounds what a client can make the server buffer. The same
    // reader goes on to session(), as it may already hold bytes that followed the login.
    reader.setMaxFrameSize(kMaxFrameSize);
    return true;
}

void StreamServer::Impl::session(ServerConnection& conn, TlsChannel& channel, FrameReader& reader)
{
    const auto interval = m_options.pingInterval;
    const auto timeout = m_options.pingTimeout;
    auto lastReceived = Clock::now();
    bool pingOutstanding = false;
    std::vector<SubscriptionChange> pending;

    // Tries one flush without waiting; the callers then return, which ends the connection.
    auto protocolError = [&](const char* text) {
        std::string frame;
        encodeError(frame, {kErrorProtocol, text});
        channel.queue(std::move(frame));
        channel.flush();
    };

    while (!conn.stop) {
        // Waits on the wake alone and leaves the socket untouched, while end() can still get
        // through.
        if (conn.stalled) {
            pollfd wakeOnly{conn.wake.fd(), POLLIN, 0};
            ::poll(&wakeOnly, 1, 1000);
            conn.wake.drain();
            continue;
        }
        // Send until the socket is full or the queue is empty. More is taken from the
        // queue only when the socket has taken most of the last batch: what a slow client
        // leaves unsent stays in the capped queue, where publish notices it.
        for (;;) {
            bool queueEmpty;
            {
                std::lock_guard lock(conn.outMutex);
                // This is a threshold, not a batch limit: below it the whole queue moves over.
                // With 300 KiB still pending in the channel the queue stays put; if the flush then
                // sends all of it, another round takes the queue.
                if (channel.pendingBytes() < kChannelBatch && !conn.out.empty())
                    channel.queue(std::exchange(conn.out, {}));
                queueEmpty = conn.out.empty();
            }
            if (channel.flush() == TlsChannel::Io::Failed) return;
            if (channel.hasPending() || queueEmpty) break;
        }
        // Both waits count from the last byte received. With the default options a ping goes out
        // after 5 s of silence and the connection ends after 15 s, so 10 s after the ping. If the
        // interval is not below the timeout, the connection ends without a ping.
        auto next = lastReceived + (pingOutstanding ? timeout : std::min(interval, timeout));
        // The cast rounds down, so without the extra millisecond the poll could end just short of
        // the deadline and the loop would spin until it passed.
        pollChannel(channel, conn.wake, std::chrono::duration_cast<milliseconds>(next - Clock::now()) + milliseconds(1));
        conn.wake.drain();
        // Either flag may have been set during the poll, and a stalled connection must not read
        // any more.
        if (conn.stop || conn.stalled) continue;

        std::size_t got = 0;
        auto io = channel.read(reader, 1 << 20, &got);
        // Any bytes prove the client alive, not just a ping reply, so a busy client is not pinged.
        if (got > 0) {
            lastReceived = Clock::now();
            pingOutstanding = false;
        }
        FrameReader::Frame f;
        for (;;) {
            auto r = reader.next(f);
            if (r == FrameReader::Result::NeedMore) break;
            if (r != FrameReader::Result::Frame) return protocolError("frame over the size limit");
            switch (f.type) {
            case FrameType::Subscribe:
            case FrameType::Unsubscribe: {
                auto s = decodeSubscribe(f.payload);
                if (!s) return protocolError("malformed subscribe frame");
                // The whole unsubmitted batch is dropped together with the request that hit the
                // limit, but the connection stays open. Requests after that start a new batch.
                if (pending.size() >= kMaxPendingChanges) {
                    pending.clear();
                    std::string frame;
                    encodeError(frame, {kErrorTooManyRequests, "too many requests before a submit"});
                    channel.queue(std::move(frame));
                    break;
                }
                pending.push_back({f.type == FrameType::Subscribe, std::move(s->path), std::move(s->fieldList)});
                break;
            }
            case FrameType::Submit:
                if (!decodeSubmit(f.payload)) return protocolError("malformed submit frame");
                applySubmit(conn, pending);
                pending.clear();
                break;
            case FrameType::Ping: {
                auto isReply = decodePing(f.payload);
                if (!isReply) return protocolError("malformed ping frame");
                if (!*isReply) {
                    std::string pong;
                    encodePing(pong, true);
                    channel.queue(std::move(pong));
                }
                break;
            }
            default:
                return protocolError("unexpected frame");
            }
        }
        // Checked after the frames are handled, so a submit that arrived just before the stream
        // ended is still applied.
        if (io != TlsChannel::Io::Done) return;
        auto now = Clock::now();
        if (now - lastReceived >= timeout) return;   // the client went silent
        if (!pingOutstanding && now - lastReceived >= interval) {
            std::string ping;
            encodePing(ping, false);
            channel.queue(std::move(ping));
            pingOutstanding = true;
        }
    }
}

// Applies a batch in order under one exclusive lock, so a publisher sees the subscriptions either
// before or after the whole batch, never in between.
void StreamServer::Impl::applySubmit(ServerConnection& conn, std::vector<SubscriptionChange>& changes)
{
    {
        std::unique_lock lock(m_mutex);
        auto remove = [&](const std::string& path) {
            auto it = m_subscribers.find(path);
            if (it == m_subscribers.end()) return;
            std::erase(it->second, &conn);
            if (it->second.empty()) m_subscribers.erase(it);
        };
        for (const auto& c : changes) {
            if (c.add) {
                // Adding a path twice inserts it once, which keeps a published record from being
                // queued twice for this connection. An added path ending in "ALL" is taken
                // literally.
                if (conn.paths.insert(c.path).second) m_subscribers[c.path].push_back(&conn);
                continue;
            }
            if (auto folderView = folderOfRemoveAll(c.path)) {
                std::string folder(*folderView);
                // Paths with a common prefix are neighbours in the sorted set, so the walk starts
                // at the folder and stops at the first path outside it. Removing "A\B\ALL" takes
                // "A\B\x" and "A\B\C\y" but leaves "A\BC\z", as the folder keeps its trailing
                // backslash.
                for (auto it = conn.paths.lower_bound(folder); it != conn.paths.end() && it->starts_with(folder);) {
                    remove(*it);
                    it = conn.paths.erase(it);
                }
            } else if (conn.paths.erase(c.path)) {
                remove(c.path);
            }
        }
    }
    // The lock is released by now; publish() takes the same non-recursive mutex and would deadlock
    // if the handler called it under the lock. As the subscriptions are already in place, records
    // published by the handler reach this client. The handler gets the full list, including
    // changes that altered nothing.
    if (!m_submitHandler) return;
    // An exception leaving a thread's function would terminate the process.
    try {
        m_submitHandler(conn.id, changes);
    } catch (const std::exception& e) {
        platform::debugOutput(std::string("stream server: submit handler failed: ") + e.what());
    } catch (...) {
        platform::debugOutput("stream server: submit handler failed");
    }
}

void StreamServer::Impl::unregister(ServerConnection& conn)
{
    std::unique_lock lock(m_mutex);
    for (const auto& path : conn.paths) {
        auto it = m_subscribers.find(path);
        if (it == m_subscribers.end()) continue;
        std::erase(it->second, &conn);
        if (it->second.empty()) m_subscribers.erase(it);
    }
    conn.paths.clear();
    conn.loggedIn = false;
    m_connections.erase(conn.id);
}

// Holds the shared lock until the last enqueue, which keeps the raw pointers valid because
// unregister() needs the lock exclusively. The result counts connections whose queue took the
// frame, not clients that received it.
std::size_t StreamServer::Impl::publish(std::string_view path, std::span<const StreamField> fields, int kind)
{
    std::shared_lock lock(m_mutex);
    auto it = m_subscribers.find(path);
    if (it == m_subscribers.end()) return 0;
    // Adds up the exact frame: header, type, path length and path, record count, then kind and
    // field count. Each field adds two 4-byte lengths. Path "abc" with field "bid" = "1.5" gives
    // kFrameHeaderSize + 20 + 14.
    std::size_t size = kFrameHeaderSize + 1 + 4 + path.size() + 4 + 8;
    for (const auto& f : fields) size += 8 + f.name.size() + f.value.size();
    DataFrameBuilder builder(path, size);
    builder.beginRecord(kind);
    for (const auto& f : fields) builder.addField(f.name, f.value);
    std::string frame = builder.finish();
    std::size_t reached = 0;
    for (ServerConnection* conn : it->second) {
        if (conn->enqueue(frame, m_options.maxQueuedBytes)) {
            // A refused frame would leave a gap in the client's data, so the connection is ended.
            // The stop check keeps later publishes from reporting it again while its thread winds
            // down.
            ++reached;
        } else if (!conn->stop) {
            platform::debugOutput("stream server: dropping connection " + std::to_string(conn->id) +
                                  ": the client does not keep up");
            conn->end(true);
        }
    }
    return reached;
}

// The action runs under the shared lock, so it must be brief and must not call anything that takes
// this mutex. An unknown id does nothing.
void StreamServer::Impl::forConnection(ConnectionId id, const std::function<void(ServerConnection&)>& action)
{
    std::shared_lock lock(m_mutex);
    auto it = m_connections.find(id);
    if (it != m_connections.end()) action(*it->second);
}

void StreamServer::Impl::forAll(const std::function<void(ServerConnection&)>& action)
{
    std::shared_lock lock(m_mutex);
    for (auto& [id, conn] : m_connections) action(*conn);
}

std::vector<ConnectionInfo> StreamServer::Impl::connections() const
{
    std::shared_lock lock(m_mutex);
    std::vector<ConnectionInfo> out;
    for (const auto& [id, conn] : m_connections) {
        // Clients still in the handshake or login are registered too, but have no user to show
        // yet.
        if (!conn->loggedIn) continue;
        out.push_back({id, conn->user, {conn->paths.begin(), conn->paths.end()}});
    }
    return out;
}

StreamServer::StreamServer(StreamServerOptions options) : m_impl(std::make_unique<Impl>(std::move(options))) {}

// The threads use the Impl object, so they have to be joined before m_impl is destroyed.
StreamServer::~StreamServer() { stop(); }

// Connection threads read the callback without a lock, so replacing it while the server runs would
// be a data race.
void StreamServer::setLoginCheck(LoginCheck check) { m_impl->m_loginCheck = std::move(check); }

void StreamServer::setSubmitHandler(SubmitHandler handler) { m_impl->m_submitHandler = std::move(handler); }

bool StreamServer::start(std::string* error) { return m_impl->start(error); }

std::uint16_t StreamServer::port() const { return m_impl->m_port; }

void StreamServer::stop() { m_impl->stop(); }

std::size_t StreamServer::publish(std::string_view path, std::span<const StreamField> fields, int kind)
{
    return m_impl->publish(path, fields, kind);
}

void StreamServer::dropConnection(ConnectionId id)
{
    m_impl->forConnection(id, [](ServerConnection& c) { c.end(true); });
}

void StreamServer::dropAllConnections()
{
    m_impl->forAll([](ServerConnection& c) { c.end(true); });
}

void StreamServer::refuseNextLogin() { m_impl->m_refuseNext = true; }

void StreamServer::stallConnection(ConnectionId id)
{
    m_impl->forConnection(id, [](ServerConnection& c) {
        c.stalled = true;
        c.wake.wake();
    });
}

std::vector<ConnectionInfo> StreamServer::connections() const { return m_impl->connections(); }

} // namespace platform::stream
