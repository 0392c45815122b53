/*
 * Simulates a streaming client in process, with scripted failures and injected events in place of
 * a server. The FakeStream and a FakeClient meet in a shared ClientState: client calls write their
 * log, requests and subscriptions there, and injections queue closures that runEvents executes on
 * that client's own thread. Open starts the thread, and requests change the subscribed paths only
 * once SubmitRequest succeeds. Events run with no ClientState lock held, so a handler may call
 * back into its client. Threads are joined outside the locks, because a finishing event may still
 * need them.
 */
#include "platform/stream/FakeStream.h"

#include "Frames.h"
#include "Objects.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <set>
#include <thread>

using namespace HVTCPP;

namespace platform::stream {

namespace {

std::mutex g_currentMutex;
FakeStream* g_current = nullptr;

class FakeClient;

} // namespace

// What the FakeStream and one of its clients share. The event thread keeps it alive
// until it ends, so a client released inside its own event does not pull it away.
struct FakeStream::ClientState {
    int index = 0;
    HVTClientEvents* events = nullptr;
    // Written under the mutex by the client's destructor, so code that finds it non-null there can
    // queue an event for it.
    FakeClient* client = nullptr;   // null once released

    mutable std::mutex mutex;
    // Shared by the event loop and waitIdle, hence notify_all throughout: notify_one could wake
    // the waiter that has nothing to do.
    std::condition_variable cv;
    std::vector<std::string> calls;
    // The lasting log of accepted requests; pending holds the same entries only until a successful
    // submit or a close.
    std::vector<Request> requests;
    std::vector<Request> pending;
    // Only SubmitRequest changes this set, so it keeps its content across Close and a lost
    // connection.
    std::set<std::string> paths;
    Settings settings;
    bool open = false;

    // Event thread.
    std::deque<std::function<void()>> queue;
    // True from taking an event off the queue until it has returned; without it waitIdle would
    // take an empty queue for a finished event.
    bool busy = false;
    // Set by stopEvents and cleared only by startEvents; while it is set no event is accepted.
    bool stop = false;
    std::thread thread;
    std::thread::id threadId;

    void record(std::string call)
    {
        std::lock_guard lock(mutex);
        calls.push_back(std::move(call));
    }

    // Queues an event; it is dropped when the thread is stopped or not running.
    bool post(std::function<void()> event)
    {
        {
            std::lock_guard lock(mutex);
            if (stop || !thread.joinable()) return false;
            queue.push_back(std::move(event));
        }
        cv.notify_all();
        return true;
    }

    // False as well when no thread runs or it was detached, since the handle is then not joinable.
    bool onEventThread() const
    {
        std::lock_guard lock(mutex);
        return thread.joinable() && threadId == std::this_thread::get_id();
    }
};

namespace {

// Takes the state by shared_ptr, so a detached thread can still lock the mutex and clear the queue
// after the client is gone.
void runEvents(std::shared_ptr<FakeStream::ClientState> s)
{
    std::unique_lock lock(s->mutex);
    for (;;) {
        s->cv.wait(lock, [&] { return s->stop || !s->queue.empty(); });
        // Stop wins over queued events: with three waiting when Close arrives, none of the three
        // is delivered.
        if (s->stop) break;
        auto event = std::move(s->queue.front());
        s->queue.pop_front();
        s->busy = true;
        // The handler may call Close or IsOpen, which lock this same non-recursive mutex.
        lock.unlock();
        event();   // no lock held while the event runs
        lock.lock();
        s->busy = false;
        s->cv.notify_all();
    }
    s->queue.clear();
    s->busy = false;
    // Wakes a waitIdle that was waiting for events which have now been dropped.
    s->cv.notify_all();
}

class FakeClient final : public RefCounted<HVTClient>
{
public:
    FakeClient(FakeStream& owner, std::shared_ptr<FakeStream::ClientState> state)
        : m_owner(owner), m_state(std::move(state)), m_settings(new SettingsObject)
    {
    }

    ~FakeClient() override
    {
        {
            std::lock_guard lock(m_state->mutex);
            // Cleared before the thread is stopped, so an injection that comes in between finds no
            // client and queues nothing.
            m_state->client = nullptr;
        }
        // Events hold an uncounted pointer to this client. Off the event thread this joins, so a
        // running event ends before the object does.
        stopEvents(true);
    }

    // There is nothing to set up here, so the call is just logged.
    void Prepare() override { m_state->record("Prepare"); }

    void Close() override
    {
        m_state->record("Close");
        stopEvents(false);
    }

    bool IsOpen() override
    {
        std::lock_guard lock(m_state->mutex);
        return m_state->open;
    }

    HVTClientSettings* GetSettings() override
    {
        // The caller gets a reference of its own to release, as for other returned objects.
        m_settings->AddRef();
        return m_settings.get();
    }

    HVTError* Open() override;

    HVTError* AddSubscribeRequest(const char* path, int add, const char* fieldList) override;

    HVTError* SubmitRequest() override;

    // Called by the FakeStream's destructor for clients still alive.
    void shutdown() { stopEvents(false); }

    // The settings object of the fake: it only keeps the values.
    class SettingsObject final : public RefCounted<HVTClientSettings>
    {
    public:
        void SetOption(int option) override { std::lock_guard l(m); v.option = option; }
        // A null text is stored as an empty string, here and in the setters below.
        void SetServer(const char* t) override { std::lock_guard l(m); v.server = t ? t : ""; }
        void SetUser(const char* t) override { std::lock_guard l(m); v.user = t ? t : ""; }
        void SetPassword(const char* t) override { std::lock_guard l(m); v.password = t ? t : ""; }
        void SetCAFile(const char* t) override { std::lock_guard l(m); v.caFile = t ? t : ""; }
        // The three timing setters discard their values, so those do not show up in
        // settingsAtOpen.
        void SetConnectTimeout(int) override {}
        void SetPingInterval(int) override {}
        void SetPingTimeout(int) override {}
        int GetOption() override { std::lock_guard l(m); return v.option; }
        const char* GetServer() override { std::lock_guard l(m); return v.server.c_str(); }
        const char* GetUser() override { std::lock_guard l(m); return v.user.c_str(); }
        const char* GetCAFile() override { std::lock_guard l(m); return v.caFile.c_str(); }

        // Copies all values under one lock, so a setter running at the same time cannot leave a
        // mix of old and new within a field.
        FakeStream::Settings snapshot() { std::lock_guard l(m); return v; }

    private:
        std::mutex m;
        FakeStream::Settings v;
    };

private:
    void startEvents()
    {
        std::lock_guard lock(m_state->mutex);
        // A thread outlives a failed Open or a lost connection, and the next Open goes on using
        // it.
        if (m_state->thread.joinable()) return;
        m_state->stop = false;
        m_state->thread = std::thread(runEvents, m_state);
        // Still under the mutex that runEvents locks first, so no event can run before threadId is
        // set.
        m_state->threadId = m_state->thread.get_id();
    }

    // Ends the event thread: joins it, or, on the thread itself, lets it end after the
    // current event (detached when the client is going away).
    void stopEvents(bool destroying)
    {
        std::thread thread;
        {
            std::lock_guard lock(m_state->mutex);
            m_state->open = false;
            m_state->stop = true;
            // Closing discards requests that were not submitted; after a reopen they have to be
            // added again.
            m_state->pending.clear();
            if (!m_state->thread.joinable()) return;
            // A thread cannot join itself. After a Close the handle stays joinable, for the next
            // Open or the destructor to join; during destruction nobody is left to do that, so it
            // is detached.
            if (m_state->threadId == std::this_thread::get_id()) {
                if (destroying) m_state->thread.detach();
                m_state->cv.notify_all();
                return;
            }
            // Moving the handle out under the lock makes a second Close return early, and lets the
            // join happen unlocked: the loop needs the mutex to finish.
            thread = std::move(m_state->thread);
        }
        m_state->cv.notify_all();
        thread.join();
    }

    FakeStream& m_owner;
    std::shared_ptr<FakeStream::ClientState> m_state;
    HVTRef<SettingsObject> m_settings;
};

} // namespace

HVTError* FakeClient::Open()
{
    // Logged before the checks, so refused and failed calls appear in calls() too; the other
    // operations do the same.
    m_state->record("Open");
    if (m_state->onEventThread())
        return ErrorObject::create(HVT_E_WRONG_THREAD, "Open cannot be called from an event of the same client");
    {
        // A closed client's thread has ended (or is ending): join it before a new one.
        std::thread old;
        {
            std::lock_guard lock(m_state->mutex);
            // This is the case of a Close made inside an event. Clearing stop while the old thread
            // still ran would revive its loop, and assigning over a joinable std::thread
            // terminates the program.
            if (m_state->stop && m_state->thread.joinable()) old = std::move(m_state->thread);
        }
        if (old.joinable()) old.join();
    }
    {
        std::lock_guard lock(m_state->mutex);
        // Later changes to the settings object do not affect this copy until the next Open.
        m_state->settings = m_settings->snapshot();
    }
    startEvents();
    HVTClient* self = this;
    HVTClientEvents* events = m_state->events;
    // Checked after startEvents, because the failure is also reported through OnStatus and that
    // needs a running thread.
    if (m_owner.consumeFailure(FakeStream::Operation::Open)) {
        m_state->post([events, self] {
            if (events) events->OnStatus(self, HVT_STATUS_OPEN_FAILED, HVT_E_CONNECT_FAILED, "open failed (scripted)");
        });
        return ErrorObject::create(HVT_E_CONNECT_FAILED, "open failed (scripted)");
    }
    {
        std::lock_guard lock(m_state->mutex);
        // Set before the event is queued, so a handler of HVT_STATUS_CONNECTED already sees IsOpen
        // as true.
        m_state->open = true;
    }
    m_state->post([events, self] {
        if (events) events->OnStatus(self, HVT_STATUS_CONNECTED, 0, "");
    });
    return nullptr;
}

HVTError* FakeClient::AddSubscribeRequest(const char* path, int add, const char* fieldList)
{
    m_state->record("AddSubscribeRequest");
    if (!path || !*path || std::strlen(path) > kMaxPathLength)
        return ErrorObject::create(HVT_E_INVALID_ARGUMENT, "the path is empty or too long");
    if (add != 0 && add != 1) return ErrorObject::create(HVT_E_INVALID_ARGUMENT, "add must be 1 or 0");
    // Invalid arguments are turned away above without using up a scripted failure, and a request
    // failed here is neither logged nor queued.
    if (m_owner.consumeFailure(FakeStream::Operation::AddSubscribeRequest))
        return ErrorObject::create(HVT_E_INTERNAL, "add subscribe request failed (scripted)");
    // A null field list becomes nullopt, which keeps it distinct from an empty one.
    FakeStream::Request r{path, add == 1, fieldList ? std::optional<std::string>(fieldList) : std::nullopt};
    std::lock_guard lock(m_state->mutex);
    m_state->requests.push_back(r);
    m_state->pending.push_back(std::move(r));
    return nullptr;
}

HVTError* FakeClient::SubmitRequest()
{
    m_state->record("Submit");
    {
        std::lock_guard lock(m_state->mutex);
        // Tested before the scripted failure, so a submit on a closed client leaves the failure
        // count untouched. Both error returns keep the pending requests for a retry.
        if (!m_state->open) return ErrorObject::create(HVT_E_NOT_CONNECTED, "the client is not open");
    }
    if (m_owner.consumeFailure(FakeStream::Operation::SubmitRequest))
        return ErrorObject::create(HVT_E_SERVER, "submit failed (scripted)");
    std::lock_guard lock(m_state->mutex);
    // Applied in the order they were added: adding a path and then removing it leaves it
    // unsubscribed, and the reverse order leaves it subscribed.
    for (const auto& r : m_state->pending) {
        if (r.add) {
            m_state->paths.insert(r.path);
        } else if (auto folder = folderOfRemoveAll(r.path)) {
            // Erases each path that begins with the returned folder text; a plain remove below
            // needs an exact match and does nothing for an unknown path.
            std::erase_if(m_state->paths, [&](const std::string& p) { return p.starts_with(*folder); });
        } else {
            m_state->paths.erase(r.path);
        }
    }
    m_state->pending.clear();
    return nullptr;
}

FakeStream::FakeStream()
{
    std::lock_guard lock(g_currentMutex);
    // Fakes nest: with A constructed and then B, B is current and remembers A, and destroying B
    // makes A current again.
    m_previous = g_current;
    g_current = this;
}

FakeStream::~FakeStream()
{
    {
        std::lock_guard lock(g_currentMutex);
        if (g_current == this) g_current = m_previous;
    }
    std::vector<std::shared_ptr<ClientState>> clients;
    {
        std::lock_guard lock(m_mutex);
        // Works on a copy so that m_mutex is free during the joins: a running event may be in
        // consumeFailure, which needs it.
        clients = m_clients;
    }
    // Clients the test still holds must not call back into a destroyed FakeStream.
    for (auto& s : clients) {
        FakeClient* client = nullptr;
        {
            std::lock_guard lock(s->mutex);
            client = s->client;
            // Keeps the client alive through shutdown even if its holder releases it meanwhile.
            // The matching Release comes after the lock is dropped, since the destructor takes the
            // same mutex.
            if (client) client->AddRef();
        }
        if (client) {
            client->shutdown();
            client->Release();
        }
    }
}

HVTClient* FakeStream::createClient(HVTClientEvents* events, int reserved)
{
    // A nonzero reserved returns first and does not use up a scripted Create failure.
    if (reserved != 0 || consumeFailure(Operation::Create)) return nullptr;
    auto s = std::make_shared<ClientState>();
    s->events = events;
    auto* client = new FakeClient(*this, s);
    s->client = client;
    std::lock_guard lock(m_mutex);
    // The size before the push is the client's number: 0 for the first, 1 for the second. Entries
    // are not removed, so numbers stay valid and the logs readable after a client is released.
    s->index = static_cast<int>(m_clients.size());
    m_clients.push_back(std::move(s));
    return client;
}

void FakeStream::failNext(Operation operation, int count)
{
    std::lock_guard lock(m_mutex);
    // Replaces the count instead of adding to it: a call with 2 followed by a call with 1 leaves
    // one failure. Negative counts become 0.
    m_failures[static_cast<int>(operation)] = std::max(0, count);
}

bool FakeStream::consumeFailure(Operation operation)
{
    std::lock_guard lock(m_mutex);
    // Each true result uses up one failure, so after failNext(operation, 2) two calls get true and
    // the third gets false.
    int& left = m_failures[static_cast<int>(operation)];
    if (left <= 0) return false;
    --left;
    return true;
}

// Returns null for a number out of range, which the accessors turn into an empty or false result
// and the injections into no action.
std::shared_ptr<FakeStream::ClientState> FakeStream::state(int client) const
{
    std::lock_guard lock(m_mutex);
    if (client < 0 || client >= static_cast<int>(m_clients.size())) return nullptr;
    return m_clients[static_cast<std::size_t>(client)];
}

int FakeStream::clientCount() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_clients.size());
}

std::vector<std::string> FakeStream::calls(int client) const
{
    auto s = state(client);
    if (!s) return {};
    std::lock_guard lock(s->mutex);
    return s->calls;
}

std::vector<FakeStream::Request> FakeStream::requests(int client) const
{
    auto s = state(client);
    if (!s) return {};
    std::lock_guard lock(s->mutex);
    return s->requests;
}

std::vector<std::string> FakeStream::subscribedPaths(int client) const
{
    auto s = state(client);
    if (!s) return {};
    std::lock_guard lock(s->mutex);
    return {s->paths.begin(), s->paths.end()};
}

FakeStream::Settings FakeStream::settingsAtOpen(int client) const
{
    auto s = state(client);
    if (!s) return {};
    std::lock_guard lock(s->mutex);
    return s->settings;
}

bool FakeStream::isOpen(int client) const
{
    auto s = state(client);
    if (!s) return false;
    std::lock_guard lock(s->mutex);
    return s->open;
}

namespace {

// One message over the wire format's payload, so cursors behave as the real ones do.
HVTRef<HVTMessage> makeMessage(std::string_view path, const std::vector<FakeRecord>& records)
{
    DataFrameBuilder builder(path);
    for (const auto& r : records) {
        builder.beginRecord(r.kind);
        for (const auto& [name, value] : r.fields) builder.addField(name, value);
    }
    return HVTRef<HVTMessage>(MessageObject::create(builder.finishPayload()));
}

bool postData(const std::shared_ptr<FakeStream::ClientState>& s, const HVTRef<HVTMessage>& message)
{
    std::lock_guard lock(s->mutex);
    // Checks and push share one lock, so a Close cannot slip in between. For the same reason
    // post() is not used here: it would lock the mutex again.
    if (!s->open || !s->client || s->stop || !s->thread.joinable()) return false;
    HVTClient* client = s->client;
    HVTClientEvents* events = s->events;
    // The captured reference keeps the message alive until the event has run or the queue is
    // cleared.
    s->queue.push_back([events, client, message] {
        if (events) events->OnData(client, message.get());
    });
    s->cv.notify_all();
    return true;
}

} // namespace

int FakeStream::injectData(std::string_view path, const std::vector<FakeRecord>& records)
{
    auto message = makeMessage(path, records);
    if (!message) return 0;
    std::vector<std::shared_ptr<ClientState>> clients;
    {
        std::lock_guard lock(m_mutex);
        clients = m_clients;
    }
    int reached = 0;
    // The set is searched by std::string, and only the exact path matches, not a folder above it.
    std::string key(path);
    for (auto& s : clients) {
        bool subscribed;
        {
            std::lock_guard lock(s->mutex);
            subscribed = s->paths.count(key) > 0;
        }
        // Counts queued deliveries, not finished ones: with three subscribed clients of which one
        // is closed, the result is 2. A client without an events object still counts.
        if (subscribed && postData(s, message)) ++reached;
    }
    return reached;
}

bool FakeStream::injectDataTo(int client, std::string_view path, const std::vector<FakeRecord>& records)
{
    auto s = state(client);
    auto message = makeMessage(path, records);
    return s && message && postData(s, message);
}

void FakeStream::injectConnectionLost(int client, std::string_view reason)
{
    auto s = state(client);
    if (!s) return;
    std::lock_guard lock(s->mutex);
    if (!s->open || !s->client || s->stop || !s->thread.joinable()) return;
    // Changed at once, ahead of the event, so data injected afterwards is refused while data
    // queued earlier still arrives before OnConnectionLost. The thread keeps running to deliver
    // it.
    s->open = false;
    HVTClient* c = s->client;
    HVTClientEvents* events = s->events;
    HVTRef<HVTError> error(ErrorObject::create(HVT_E_CONNECTION_LOST, std::string(reason)));
    s->queue.push_back([events, c, error] {
        if (events) events->OnConnectionLost(c, error.get());
    });
    s->cv.notify_all();
}

void FakeStream::injectStatus(int client, int status, int code, std::string_view text)
{
    auto s = state(client);
    if (!s) return;
    std::lock_guard lock(s->mutex);
    // Unlike data, a status does not need an open client, only a running thread, so it can follow
    // a failed Open or a lost connection.
    if (!s->client || s->stop || !s->thread.joinable()) return;
    HVTClient* c = s->client;
    HVTClientEvents* events = s->events;
    // The text is copied because the view may be gone when the event runs and need not be
    // NUL-terminated.
    s->queue.push_back([events, c, status, code, t = std::string(text)] {
        if (events) events->OnStatus(c, status, code, t.c_str());
    });
    s->cv.notify_all();
}

bool FakeStream::waitIdle(std::chrono::milliseconds timeout)
{
    // One deadline covers all clients together, so the timeout does not grow with their number.
    auto deadline = std::chrono::steady_clock::now() + timeout;
    std::vector<std::shared_ptr<ClientState>> clients;
    {
        std::lock_guard lock(m_mutex);
        clients = m_clients;
    }
    for (auto& s : clients) {
        std::unique_lock lock(s->mutex);
        bool idle = s->cv.wait_until(lock, deadline, [&] {
            // A stopped or never started client counts as idle, as it will deliver nothing. A call
            // from inside an event sees its own client as busy and normally waits until the
            // deadline.
            return (s->queue.empty() && !s->busy) || s->stop || !s->thread.joinable();
        });
        if (!idle) return false;
    }
    return true;
}

} // namespace platform::stream

HVTClient* HVTFakeCreateClient(HVTClientEvents* events, int reserved)
{
    // Held through createClient, so the current FakeStream cannot get past the start of its
    // destructor while it is making a client.
    std::lock_guard lock(platform::stream::g_currentMutex);
    auto* fake = platform::stream::g_current;
    return fake ? fake->createClient(events, reserved) : nullptr;
}
