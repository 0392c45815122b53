// The streaming client: settings, the client object and its receive thread.

#include "Frames.h"
#include "Objects.h"
#include "Tls.h"
#include "platform/stream/HVTClientAPI.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

using namespace HVTCPP;

namespace platform::stream {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Kept in two places: the live values behind SettingsObject's lock and a constant copy in each
// Connection. A change made while a connection runs is therefore seen only by a later Open that
// starts a new one.
struct SettingsValues {
    int option = 0;
    std::string server;
    std::string user;
    std::string password;
    std::string caFile;
    int connectTimeoutMs = 10000;
    int pingIntervalMs = 5000;
    int pingTimeoutMs = 15000;
};

class SettingsObject final : public RefCounted<HVTClientSettings>
{
public:
    void SetOption(int option) override { std::lock_guard lock(m_mutex); m_v.option = option; }
    void SetServer(const char* hostPort) override { set(m_v.server, hostPort); }
    void SetUser(const char* user) override { set(m_v.user, user); }
    void SetPassword(const char* password) override { set(m_v.password, password); }
    void SetCAFile(const char* path) override { set(m_v.caFile, path); }
    void SetConnectTimeout(int ms) override { setPositive(m_v.connectTimeoutMs, ms); }
    void SetPingInterval(int ms) override { setPositive(m_v.pingIntervalMs, ms); }
    void SetPingTimeout(int ms) override { setPositive(m_v.pingTimeoutMs, ms); }

    int GetOption() override { std::lock_guard lock(m_mutex); return m_v.option; }
    const char* GetServer() override { std::lock_guard lock(m_mutex); return m_v.server.c_str(); }
    const char* GetUser() override { std::lock_guard lock(m_mutex); return m_v.user.c_str(); }
    const char* GetCAFile() override { std::lock_guard lock(m_mutex); return m_v.caFile.c_str(); }

    SettingsValues snapshot() { std::lock_guard lock(m_mutex); return m_v; }

private:
    // A null text clears the setting to an empty string.
    void set(std::string& target, const char* text)
    {
        std::lock_guard lock(m_mutex);
        target = text ? text : "";
    }
    // Zero and negative values are ignored and leave the earlier value in place, so the timeouts
    // stay positive.
    void setPositive(int& target, int ms)
    {
        std::lock_guard lock(m_mutex);
        if (ms > 0) target = ms;
    }

    std::mutex m_mutex;
    SettingsValues m_v;
};

class ClientObject;

// One connection attempt and, when it succeeds, the open connection; driven by its own
// receive thread, which alone touches the socket and delivers the events.
struct Connection {
    Connection(ClientObject* owner, HVTClientEvents* ev, SettingsValues values)
        : client(owner), events(ev), settings(std::move(values))
    {
    }

    // Queues frames for the receive thread to send.
    void send(std::string frames)
    {
        {
            // The frames are appended before the wake. The receive thread drains the wake first
            // and takes the buffer afterwards, so frames added at any moment are either taken in
            // that round or leave a wake pending for the next.
            std::lock_guard lock(outMutex);
            out.append(frames);
        }
        wake.wake();
    }

    // Releases the caller waiting in Open. Session calls it once per attempt, from run on success
    // or from failOpen otherwise.
    void setResult(int code, std::string text)
    {
        {
            std::lock_guard lock(resultMutex);
            resultCode = code;
            resultText = std::move(text);
            resultReady = true;
        }
        resultCv.notify_all();
    }

    // Not an owning pointer. The client can be destroyed inside one of its own events, and its
    // destructor then sets stop, so each event call tests stop before using this pointer.
    ClientObject* const client;
    HVTClientEvents* const events;
    const SettingsValues settings;

    std::atomic<bool> stop{false};   // Close: deliver nothing more and end
    std::atomic<bool> open{false};   // logged in and alive
    WakeFd wake;
    std::mutex outMutex;
    std::string out;
    std::thread thread;

    std::mutex resultMutex;
    std::condition_variable resultCv;
    // The wait predicate in Open; it stays true once set, which also guards against spurious
    // wakeups.
    bool resultReady = false;
    int resultCode = 0;   // 0 = logged in
    std::string resultText;
};

// The connection whose receive thread is the calling thread, if any.
thread_local Connection* t_current = nullptr;

// Takes the shared pointer by value so that the Connection lives until its thread ends, even after
// the client has detached the thread and dropped its own reference.
void runConnection(std::shared_ptr<Connection> c);

struct PendingRequest {
    bool add;
    std::string path;
    // No value means the caller passed a null field list, which is kept distinct from an empty
    // one.
    std::optional<std::string> fieldList;
};

// Callers use this object from their own threads while one receive thread per connection delivers
// events. Locks are taken in the order m_controlMutex, m_mutex, then the connection's outMutex.
// The control lock may be held for a whole connection attempt, so methods that events may call on
// the receive thread must not wait for it.
class ClientObject final : public RefCounted<HVTClient>
{
public:
    explicit ClientObject(HVTClientEvents* events) : m_events(events), m_settings(new SettingsObject) {}

    ~ClientObject() override
    {
        if (onOwnThread()) {
            // The last reference went away inside one of our events: the thread cannot
            // join itself, so it is left to end on its own once the event returns.
            t_current->stop = true;
            t_current->open = false;
            std::lock_guard lock(m_mutex);
            if (m_conn && m_conn->thread.joinable()) m_conn->thread.detach();
            return;
        }
        Close();
    }

    void Prepare() override { initTls(); }

    void Close() override
    {
        // Called from an event, Close can only ask the thread to stop, as joining would wait for
        // itself. The ended connection stays in m_conn until a later Open, Close or destructor on
        // another thread joins it.
        if (onOwnThread()) {
            t_current->stop = true;
            t_current->open = false;
            return;
        }
        {
            // Stop a connection attempt at once rather than waiting for its timeout.
            std::lock_guard lock(m_mutex);
            if (m_conn) {
                m_conn->stop = true;
                m_conn->wake.wake();
            }
        }
        // Open holds this lock while it waits for its result, so the stop request above has to
        // come first; it makes that wait end early.
        std::lock_guard control(m_controlMutex);
        retireConnection();
        std::lock_guard lock(m_mutex);
        // Requests that were added but not submitted are dropped, so they do not reach the next
        // connection.
        m_pending.clear();
    }

    bool IsOpen() override
    {
        std::lock_guard lock(m_mutex);
        return m_conn && m_conn->open && !m_conn->stop;
    }

    HVTClientSettings* GetSettings() override
    {
        // The extra reference belongs to the caller, who has to release it.
        m_settings->AddRef();
        return m_settings.get();
    }

    HVTError* Open() override
    {
        // Open may have to join the previous receive thread, which is impossible from that same
        // thread.
        if (onOwnThread())
            return ErrorObject::create(HVT_E_WRONG_THREAD, "Open cannot be called from an event of the same client");
        std::lock_guard control(m_controlMutex);
        // Opening an open client succeeds without doing anything, so changed settings are not
        // applied until it has been closed.
        if (IsOpen()) return nullptr;
        // A lost connection has ended by itself but its thread is still joinable, and destroying a
        // joinable std::thread would terminate the process.
        retireConnection();
        auto conn = std::make_shared<Connection>(this, m_events, m_settings->snapshot());
        {
            std::lock_guard lock(m_mutex);
            m_conn = conn;
        }
        // The thread is stored under the result lock, which the new thread needs before
        // it can report anything: its events can never see the thread object unset.
        std::unique_lock wait(conn->resultMutex);
        conn->thread = std::thread(runConnection, conn);
        // Waiting releases resultMutex, which lets the new thread report. The wait has no timeout
        // of its own; it relies on connectAndLogin reporting a result on each of its paths.
        conn->resultCv.wait(wait, [&] { return conn->resultReady; });
        if (conn->resultCode == 0) return nullptr;
        return ErrorObject::create(conn->resultCode, conn->resultText);
    }

    HVTError* AddSubscribeRequest(const char* path, int add, const char* fieldList) override
    {
        // Requests are checked here and only stored, so they can be added before the client is
        // open; nothing is sent until SubmitRequest.
        if (!path || !*path || std::strlen(path) > kMaxPathLength || !isValidUtf8(path))
            return ErrorObject::create(HVT_E_INVALID_ARGUMENT, "the path is empty, too long or not UTF-8");
        if (add != 0 && add != 1) return ErrorObject::create(HVT_E_INVALID_ARGUMENT, "add must be 1 or 0");
        if (fieldList && (std::strlen(fieldList) > kMaxFieldListLength || !isValidUtf8(fieldList)))
            return ErrorObject::create(HVT_E_INVALID_ARGUMENT, "the field list is too long or not UTF-8");
        PendingRequest request{add == 1, path, std::nullopt};
        if (fieldList) request.fieldList = std::string(fieldList);
        std::lock_guard lock(m_mutex);
        m_pending.push_back(std::move(request));
        return nullptr;
    }

    HVTError* SubmitRequest() override
    {
        // The lock is held from the check to the clearing, so a request added meanwhile lands
        // wholly in this batch or the next. When the client is not open the pending list is kept
        // for a later attempt.
        std::lock_guard lock(m_mutex);
        if (!m_conn || !m_conn->open || m_conn->stop)
            return ErrorObject::create(HVT_E_NOT_CONNECTED, "the client is not open");
        std::string frames;
        for (const auto& r : m_pending)
            encodeSubscribe(frames, r.add ? FrameType::Subscribe : FrameType::Unsubscribe, {r.path, r.fieldList});
        // The submit frame follows the requests it closes and is sent even when there are none.
        // The sequence number starts at 1 and carries on across reconnects.
        encodeSubmit(frames, ++m_sequence);
        m_conn->send(std::move(frames));
        m_pending.clear();
        return nullptr;
    }

private:
    bool onOwnThread() const { return t_current && t_current->client == this; }

    // Stops the current connection and waits for its thread. Called with the control
    // lock held, never on the connection's own thread, and without m_mutex, so that the
    // thread's events may still call the client while it is being joined.
    void retireConnection()
    {
        std::shared_ptr<Connection> old;
        {
            std::lock_guard lock(m_mutex);
            // Once moved out, IsOpen and SubmitRequest see no connection, while the local pointer
            // keeps the object alive for the join.
            old = std::move(m_conn);
        }
        if (!old) return;
        old->stop = true;
        // The flags are set before the wake, so a thread that leaves its poll sees stop at its
        // next check.
        old->open = false;
        old->wake.wake();
        if (old->thread.joinable()) old->thread.join();
    }

    HVTClientEvents* const m_events;
    HVTRef<SettingsObject> m_settings;
    std::mutex m_controlMutex;   // serializes Open and Close
    std::mutex m_mutex;          // guards m_conn, m_pending, m_sequence
    std::shared_ptr<Connection> m_conn;
    std::vector<PendingRequest> m_pending;
    std::uint32_t m_sequence = 0;
};

// Rounds down and never returns a negative number: 0.4 ms left counts as 0, which callers treat as
// expired.
int msUntil(Clock::time_point t)
{
    auto left = std::chrono::duration_cast<milliseconds>(t - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(left);
}

// The receive thread's work on one connection.
class Session
{
public:
    explicit Session(Connection& c) : m_c(c) {}

    void run()
    {
        if (!connectAndLogin()) return;
        // Set before the result and the event, so IsOpen is already true when Open returns and the
        // CONNECTED handler can submit requests.
        m_c.open = true;
        m_c.setResult(0, {});
        if (!m_c.stop && m_c.events) m_c.events->OnStatus(m_c.client, HVT_STATUS_CONNECTED, 0, "");
        loop();
        m_c.open = false;
        // The channel is shut down in order only when Close ended the loop, not when the
        // connection was lost.
        if (m_channel && m_c.stop) m_channel->shutdown();
    }

private:
    // Reports a failed Open to the waiting caller and as a status event.
    bool failOpen(int code, const std::string& text)
    {
        // The waiting caller is released before the event, so a slow handler does not hold up
        // Open. After Close the event is suppressed, but the result is still delivered.
        m_c.setResult(code, text);
        if (!m_c.stop && m_c.events) m_c.events->OnStatus(m_c.client, HVT_STATUS_OPEN_FAILED, code, text.c_str());
        return false;
    }

    bool connectAndLogin()
    {
        const SettingsValues& s = m_c.settings;
        std::string host;
        std::uint16_t port = 0;
        if (!parseHostPort(s.server, host, port))
            return failOpen(HVT_E_INVALID_SETTING, "the server setting is not host:port");
        if (s.option != 0) return failOpen(HVT_E_INVALID_SETTING, "unknown client option");
        std::string error;
        std::shared_ptr<SSL_CTX> ctx = sharedClientContext(s.caFile, error);
        if (!ctx) return failOpen(HVT_E_TLS, error);
        // One deadline covers the TCP connection, the TLS handshake and the login together: with
        // 10000 ms, a connect that takes 4 s leaves 6 s for the rest.
        auto deadline = Clock::now() + milliseconds(s.connectTimeoutMs);
        int fd = connectTcp(host, port, deadline, m_c.wake, error);
        if (fd < 0) {
            // Stop is tested first because Close also interrupts the connect; otherwise it would
            // be reported as a network failure.
            if (m_c.stop) return failOpen(HVT_E_CONNECT_FAILED, "closed while connecting");
            return failOpen(msUntil(deadline) == 0 ? HVT_E_TIMEOUT : HVT_E_CONNECT_FAILED, error);
        }
        m_channel = std::make_unique<TlsChannel>(ctx.get(), fd, false, host);
        if (!m_channel->valid()) return failOpen(HVT_E_TLS, m_channel->lastError());

        for (;;) {
            auto io = m_channel->handshake();
            if (io == TlsChannel::Io::Done) break;
            if (io != TlsChannel::Io::Again) return failOpen(HVT_E_TLS, m_channel->lastError());
            if (!waitStep(deadline)) return failOpen(m_c.stop ? HVT_E_CONNECT_FAILED : HVT_E_TIMEOUT,
                                                      m_c.stop ? "closed while connecting" : "TLS handshake timed out");
        }

        std::string login;
        encodeLogin(login, {kProtocolVersion, static_cast<std::uint32_t>(s.option), s.user, s.password});
        m_channel->queue(std::move(login));
        // Until the login is accepted, the server's frames are held to the login limit; the
        // general limit applies only afterwards.
        m_reader.setMaxFrameSize(kMaxLoginFrameSize);
        for (;;) {
            if (m_channel->flush() == TlsChannel::Io::Failed)
                return failOpen(HVT_E_CONNECTION_LOST, m_channel->lastError());
            auto io = m_channel->read(m_reader, 1 << 20);
            FrameReader::Frame f;
            auto r = m_reader.next(f);
            // A complete frame is handled before the channel state, so a refusal sent just before
            // the server closes is reported as a refusal, not as a lost connection.
            if (r == FrameReader::Result::Frame) {
                if (f.type == FrameType::Error) {
                    auto e = decodeError(f.payload);
                    return failOpen(HVT_E_SERVER, e ? e->text : "malformed error frame");
                }
                auto reply = f.type == FrameType::LoginReply ? decodeLoginReply(f.payload) : std::nullopt;
                if (!reply) return failOpen(HVT_E_PROTOCOL, "unexpected answer to the login");
                if (!reply->accepted)
                    return failOpen(HVT_E_LOGIN_REFUSED, reply->text.empty() ? "login refused" : reply->text);
                break;
            }
            if (r != FrameReader::Result::NeedMore) return failOpen(HVT_E_PROTOCOL, "malformed frame from the server");
            if (io == TlsChannel::Io::Closed || io == TlsChannel::Io::Failed)
                return failOpen(HVT_E_CONNECTION_LOST, m_channel->lastError());
            if (!waitStep(deadline)) return failOpen(m_c.stop ? HVT_E_CONNECT_FAILED : HVT_E_TIMEOUT,
                                                      m_c.stop ? "closed while connecting" : "login timed out");
        }
        m_reader.setMaxFrameSize(kMaxFrameSize);
        return true;
    }

    // Waits for the channel until the deadline; false when it passed or Close was called.
    bool waitStep(Clock::time_point deadline)
    {
        int left = msUntil(deadline);
        if (left == 0 || m_c.stop) return false;
        pollChannel(*m_channel, m_c.wake, milliseconds(left));
        // Close sets stop before it wakes, so draining first and testing stop afterwards cannot
        // miss it.
        m_c.wake.drain();
        return !m_c.stop;
    }

    // Detects a silent server by the time since the last received bytes. With the defaults, a ping
    // goes out after 5 s of silence and the connection is given up at 15 s, counted from the last
    // bytes and not from the ping.
    void loop()
    {
        const milliseconds interval(m_c.settings.pingIntervalMs);
        const milliseconds timeout(m_c.settings.pingTimeoutMs);
        auto lastReceived = Clock::now();
        bool pingOutstanding = false;
        while (!m_c.stop) {
            {
                std::lock_guard lock(m_c.outMutex);
                // The lock is held only to swap the buffer out, so senders do not wait for network
                // writes.
                if (!m_c.out.empty()) m_channel->queue(std::exchange(m_c.out, {}));
            }
            if (m_channel->flush() == TlsChannel::Io::Failed) return lost(HVT_E_CONNECTION_LOST, m_channel->lastError());

            auto now = Clock::now();
            // Before a ping is sent the next event is the ping or the timeout, whichever is
            // sooner; afterwards only the timeout is left.
            auto next = lastReceived + (pingOutstanding ? timeout : std::min(interval, timeout));
            // The cast drops fractions, so 1 ms is added: 4999.6 ms becomes 5000 and the poll does
            // not return just short of the due time.
            pollChannel(*m_channel, m_c.wake, std::chrono::duration_cast<milliseconds>(next - now) + milliseconds(1));
            m_c.wake.drain();
            if (m_c.stop) return;

            std::size_t got = 0;
            auto io = m_channel->read(m_reader, 1 << 20, &got);
            // Bytes of any kind count as a sign of life, even part of a frame, so a long transfer
            // needs no ping reply to stay up.
            if (got > 0) {
                lastReceived = Clock::now();
                pingOutstanding = false;
            }
            // Frames that arrived ahead of a close are delivered before the loss is reported.
            if (!handleFrames()) return;
            if (io == TlsChannel::Io::Closed || io == TlsChannel::Io::Failed)
                return lost(HVT_E_CONNECTION_LOST, m_channel->lastError());

            now = Clock::now();
            if (now - lastReceived >= timeout) return lost(HVT_E_TIMEOUT, "the server stopped answering");
            // Checked after the timeout, so an interval at or above the timeout never leads to a
            // ping. The ping is written by the flush at the top of the next round.
            if (!pingOutstanding && now - lastReceived >= interval) {
                std::string ping;
                encodePing(ping, false);
                m_channel->queue(std::move(ping));
                pingOutstanding = true;
            }
        }
    }

    // Delivers the whole frames read so far; false when the connection ended.
    bool handleFrames()
    {
        FrameReader::Frame f;
        for (;;) {
            // Tested before each frame because the previous event may have closed or destroyed the
            // client; frames still buffered are then dropped.
            if (m_c.stop) return false;
            auto r = m_reader.next(f);
            if (r == FrameReader::Result::NeedMore) return true;
            if (r != FrameReader::Result::Frame) {
                lost(HVT_E_PROTOCOL, r == FrameReader::Result::TooLarge ? "frame over the size limit" : "empty frame");
                return false;
            }
            switch (f.type) {
            case FrameType::Data: {
                MessageObject* message = MessageObject::create(f.payload);
                if (!message) {
                    lost(HVT_E_PROTOCOL, "malformed data frame");
                    return false;
                }
                if (!m_c.stop && m_c.events) m_c.events->OnData(m_c.client, message);
                // Our reference ends here, so a handler that wants to keep the message needs a
                // reference of its own.
                message->Release();
                break;
            }
            case FrameType::Error: {
                auto e = decodeError(f.payload);
                if (!e) {
                    lost(HVT_E_PROTOCOL, "malformed error frame");
                    return false;
                }
                // An error frame after the login is passed on as a status and the connection
                // carries on, whereas during the login it ends the attempt.
                if (!m_c.stop && m_c.events)
                    m_c.events->OnStatus(m_c.client, HVT_STATUS_SERVER_ERROR, static_cast<int>(e->code), e->text.c_str());
                break;
            }
            case FrameType::Ping: {
                auto isReply = decodePing(f.payload);
                if (!isReply) {
                    lost(HVT_E_PROTOCOL, "malformed ping frame");
                    return false;
                }
                // Only a request is answered. A reply needs no work, as its bytes have already
                // reset the silence timer.
                if (!*isReply) {
                    std::string pong;
                    encodePing(pong, true);
                    m_channel->queue(std::move(pong));
                }
                break;
            }
            default:
                lost(HVT_E_PROTOCOL, "unexpected frame from the server");
                return false;
            }
        }
    }

    void lost(int code, const std::string& text)
    {
        // Cleared before the event, so a handler that calls IsOpen or SubmitRequest finds the
        // client not open. No event is sent after Close.
        m_c.open = false;
        if (m_c.stop || !m_c.events) return;
        HVTRef<HVTError> reason(ErrorObject::create(code, text));
        m_c.events->OnConnectionLost(m_c.client, reason.get());
    }

    Connection& m_c;
    std::unique_ptr<TlsChannel> m_channel;
    FrameReader m_reader;
};

void runConnection(std::shared_ptr<Connection> c)
{
    blockSigpipeInThisThread();
    // Set before the session starts, so calls made from events are recognised as coming from the
    // client's own thread.
    t_current = c.get();
    Session(*c).run();
    t_current = nullptr;
}

} // namespace
} // namespace platform::stream

HVTClient* HVTDllCreateClient(HVTClientEvents* events, int reserved)
{
    // Nonzero values of reserved are rejected. Exceptions thrown while creating the client also
    // become a null result, so callers need only one check.
    if (reserved != 0) return nullptr;
    try {
        return new platform::stream::ClientObject(events);
    } catch (...) {
        return nullptr;
    }
}
