/*
 * Publishes quotes and order records from the shared State to clients of a streaming server. State
 * changes reach it through two listeners that start registers; each goes to every subscriber of
 * the matching path. A new quote subscription arrives through the submit handler instead, and its
 * first quote goes to that connection alone. Core holds what the callbacks share, so it can be
 * checked for life apart from the service object. The push and fail methods let a caller send
 * unusual messages or break a connection on purpose.
 */
#include "brokersim/StreamService.h"

#include "brokersim/BrokerText.h"

#include "platform/base/Numbers.h"
#include "platform/stream/StreamServer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <map>
#include <mutex>
#include <stdexcept>

namespace brokersim {
namespace {

using platform::stream::ConnectionId;
using platform::stream::StreamField;

// The cast to unsigned char is needed because toupper is undefined for negative values, which a
// plain char can hold.
std::string upperCase(std::string text)
{
    for (auto& ch : text)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return text;
}

// Compares without stopping at the first difference, so the time taken does not tell
// how much of a guess was right.
bool sameSecret(std::string_view a, std::string_view b)
{
    // Unequal lengths count as a difference from the outset. Without this, "ab" and "ab" followed
    // by a zero byte would compare equal, because missing characters are read as 0 below.
    unsigned diff = a.size() == b.size() ? 0u : 1u;
    const std::size_t n = std::max(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(i < a.size() ? a[i] : 0);
        const auto y = static_cast<unsigned char>(i < b.size() ? b[i] : 0);
        diff |= static_cast<unsigned>(x ^ y);
    }
    return diff == 0;
}

// A key or stream code that can stand as the last part of a path: 1 to 64 printable
// ASCII characters without a backslash.
bool isPathPart(std::string_view text)
{
    if (text.empty() || text.size() > 64)
        return false;
    // Bytes above 0x7f fail whether char is signed or not: as negative values they are not above
    // the space, as positive ones they are not below 0x7f.
    return std::all_of(text.begin(), text.end(), [](char ch) { return ch > ' ' && ch < 0x7f && ch != '\\'; });
}

// The first contract in code order whose feed symbol gives the stream code, as the
// terminal maps a quote path to a contract.
std::optional<Contract> contractOfStreamCode(const State& state, std::string_view code)
{
    // Two feed symbols that share their last five characters give the same stream code; the
    // earlier contract then wins and the later one is not reachable by this lookup.
    for (auto& c : state.contracts())
        if (streamCodeOf(c.feedSymbol) == code)
            return c;
    return std::nullopt;
}

} // namespace

std::string streamCodeOf(const std::string& feedSymbol)
{
    // A symbol of up to five characters is its own code; a longer one keeps its last five.
    // FX.NZDUSD has nine characters, so the cut starts at index 4 and gives ZDUSD.
    return feedSymbol.size() <= 5 ? feedSymbol : feedSymbol.substr(feedSymbol.size() - 5);
}

std::string quotePathOf(const Contract& contract)
{
    return std::string(kQuotePathPrefix) + streamCodeOf(contract.feedSymbol);
}

std::string orderPathOf(const std::string& key)
{
    return std::string(kOrderPathPrefix) + key;
}

// Held by shared_ptr so that the State listeners can keep weak references to it, while the
// server's handlers use a plain pointer to it.
struct StreamService::Core
{
    std::shared_ptr<State> state;
    StreamServiceOptions options;
    std::unique_ptr<platform::stream::StreamServer> server;
    // -1 except between a successful start and stop.
    std::atomic<int> port{-1};
    std::atomic<bool> failSubmit{false};
    std::atomic<std::uint64_t> quoteUpdates{0};
    std::atomic<std::uint64_t> orderPushes{0};
    // The ids State gave for the two listeners; stop needs them to unregister.
    int quoteListener = 0;
    int orderListener = 0;

    // Day figures of a contract's bid since the server started.
    struct Day
    {
        double open = 0.0, high = 0.0, low = 0.0, close = 0.0;
    };
    // Quote publishing is serialised and reads the State's quote inside the lock, so the
    // last quote a client receives is the State's latest whatever thread changed it.
    std::mutex quoteMutex;
    // Keyed by contract code, not stream code, and touched only under quoteMutex.
    std::map<std::string, Day> days;

    // With a connection id the quote goes to that client only and the server's answer is returned.
    // Without one it goes to all subscribers and the result is true, unless the contract or the
    // server is missing.
    bool publishQuote(const std::string& code, std::optional<ConnectionId> to);
    void publishOrder(const OrderEvent& event);
    void onSubmit(ConnectionId id, const std::vector<platform::stream::SubscriptionChange>& changes);
};

bool StreamService::Core::publishQuote(const std::string& code, std::optional<ConnectionId> to)
{
    std::lock_guard lock(quoteMutex);
    const auto c = state->contract(code);
    if (!c || !server)
        return false;
    // The first publish of a code creates its entry; later ones only widen the range. Bids of
    // 1.10, 1.12 and 1.09 leave open and close at 1.10, high at 1.12 and low at 1.09.
    auto [it, added] = days.try_emplace(code);
    Day& day = it->second;
    if (added) {
        // The quote the server starts from stands for the open and the previous close.
        day = {c->bid, c->bid, c->bid, c->bid};
    } else {
        day.high = std::max(day.high, c->bid);
        day.low = std::min(day.low, c->bid);
    }
    const int d = priceDecimals(code);
    // The order must match kQuoteFields, because the loop below pairs names and values by index.
    const std::array<std::string, 8> values = {
        code,
        platform::formatFixed(c->bid, d),
        platform::formatFixed(c->offer, d),
        platform::formatFixed(day.high, d),
        platform::formatFixed(day.low, d),
        platform::formatFixed(day.open, d),
        platform::formatFixed(day.close, d),
        nowText(),
    };
    std::array<StreamField, 8> fields;
    for (std::size_t i = 0; i < fields.size(); ++i)
        fields[i] = {kQuoteFields[i], values[i]};
    const std::string path = quotePathOf(*c);
    // A first quote for one client is not counted in quoteUpdates, which covers only quotes sent
    // to all subscribers.
    if (to)
        return server->publishTo(*to, path, fields);
    server->publish(path, fields);
    ++quoteUpdates;
    return true;
}

void StreamService::Core::publishOrder(const OrderEvent& event)
{
    if (!server)
        return;
    const std::string record = event.order.recordText();
    // One order can belong to several streams, so the same record goes out once per key. The
    // counter rises for each key, whatever number of clients the publish reached.
    for (const auto& key : event.streamKeys) {
        server->publish(orderPathOf(key), {{kOrderField, record}});
        ++orderPushes;
    }
}

void StreamService::Core::onSubmit(ConnectionId id, const std::vector<platform::stream::SubscriptionChange>& changes)
{
    // exchange reads and clears the switch in one step, so exactly one submit fails even when
    // several arrive together.
    if (failSubmit.exchange(false)) {
        // Closing the connection throws its subscriptions away with it.
        server->dropConnection(id);
        return;
    }
    // A new quote subscription starts with the contract's current quote.
    for (const auto& change : changes) {
        // Removals and order paths need no first message; only added quote paths go on.
        if (!change.add || !change.path.starts_with(kQuotePathPrefix))
            continue;
        const auto c = contractOfStreamCode(*state, std::string_view(change.path).substr(kQuotePathPrefix.size()));
        if (c)
            publishQuote(c->code, id);
    }
}

StreamService::StreamService(std::shared_ptr<State> state, StreamServiceOptions options)
    : m(std::make_shared<Core>())
{
    m->state = std::move(state);
    m->options = std::move(options);
}

StreamService::~StreamService()
{
    stop();
}

void StreamService::start()
{
    if (m->server)
        return;
    platform::stream::StreamServerOptions o;
    o.bindAddress = "127.0.0.1";
    // Checked before the cast below, which would turn 65536 into 0 without complaint.
    if (m->options.port < 0 || m->options.port > 65535)
        throw std::runtime_error("broker-sim: the stream port must be 0-65535");
    o.port = static_cast<std::uint16_t>(m->options.port);
    o.certificateChainFile = m->options.certFile.string();
    o.privateKeyFile = m->options.keyFile.string();
    o.loginTimeout = m->options.loginTimeout;
    auto server = std::make_unique<platform::stream::StreamServer>(o);
    // A plain pointer is enough because the core owns the server and so the handlers. A shared_ptr
    // here would form a cycle and the core would never be freed.
    Core* core = m.get();
    server->setLoginCheck([core](std::string_view user, std::string_view password) {
        const auto& want = core->options;
        // With no user or no password configured every login is refused, so an empty login cannot
        // match empty options.
        if (want.user.empty() || want.password.empty())
            return false;
        // Both compared always, so a wrong user takes as long as a wrong password.
        const bool userOk = sameSecret(user, want.user);
        const bool passwordOk = sameSecret(password, want.password);
        return userOk && passwordOk;
    });
    server->setSubmitHandler([core](ConnectionId id, const std::vector<platform::stream::SubscriptionChange>& changes) {
        core->onSubmit(id, changes);
    });
    std::string error;
    // On failure the local server is destroyed and the member stays empty, so start can be tried
    // again.
    if (!server->start(&error))
        throw std::runtime_error("broker-sim: cannot start the streaming server: " + error);
    {
        // publishQuote tests the server under this same lock, so it sees either none or one that
        // has started.
        std::lock_guard lock(m->quoteMutex);
        m->server = std::move(server);
    }
    // Read back from the server, since the configured port may be 0.
    m->port = m->server->port();
    // The listeners hold the core weakly: a call already under way when the service goes
    // finds it gone and does nothing.
    std::weak_ptr<Core> weak = m;
    m->quoteListener = m->state->addQuoteListener([weak](const QuoteEvent& e) {
        if (auto alive = weak.lock())
            alive->publishQuote(e.contract, std::nullopt);
    });
    m->orderListener = m->state->addOrderListener([weak](const OrderEvent& e) {
        if (auto alive = weak.lock())
            alive->publishOrder(e);
    });
}

void StreamService::stop()
{
    if (!m->server)
        return;
    // The listeners go first, so that State changes no longer lead to new publishes while the
    // server shuts down.
    m->state->removeListener(m->quoteListener);
    m->state->removeListener(m->orderListener);
    m->server->stop();
    m->port = -1;
}

int StreamService::port() const
{
    return m->port;
}

std::vector<StreamConnection> StreamService::connections() const
{
    std::vector<StreamConnection> out;
    if (!m->server)
        return out;
    for (auto& c : m->server->connections())
        out.push_back({c.id, std::move(c.user), std::move(c.paths)});
    return out;
}

StreamCounters StreamService::counters() const
{
    // Two separate reads, so the pair need not belong to the same instant.
    return {m->quoteUpdates.load(), m->orderPushes.load()};
}

bool StreamService::publishCurrentQuote(const std::string& contract)
{
    // Takes the same way as a changed quote: it updates the day figures and counts as a quote
    // update.
    return m->publishQuote(contract, std::nullopt);
}

void StreamService::dropConnection(std::uint64_t id)
{
    if (m->server)
        m->server->dropConnection(id);
}

void StreamService::dropAllConnections()
{
    if (m->server)
        m->server->dropAllConnections();
}

void StreamService::refuseNextLogin()
{
    if (m->server)
        m->server->refuseNextLogin();
}

void StreamService::failNextSubmit()
{
    // Stays set until a submit arrives from whichever connection is next; onSubmit then clears it.
    m->failSubmit = true;
}

std::size_t StreamService::pushUnknownStreamCode(const std::string& code)
{
    // A code that belongs to a contract is refused, since a client could then take the made-up
    // prices below for a real quote.
    if (!isPathPart(code) || contractOfStreamCode(*m->state, code))
        throw std::invalid_argument("not an unknown stream code: " + code);
    if (!m->server)
        return 0;
    const std::string time = nowText();
    const StreamField fields[] = {{"FID03", code}, {"FID05", "1.00000"}, {"FID06", "1.00020"}, {"FID47", time}};
    const std::string path = std::string(kQuotePathPrefix) + code;
    std::size_t reached = 0;
    // Sent to each connection directly, because nobody need be subscribed to this path. Clients
    // with at least one quote path get it; those with order paths only are passed over.
    for (const auto& c : m->server->connections()) {
        const bool quotes = std::any_of(c.paths.begin(), c.paths.end(),
                                        [](const std::string& p) { return p.starts_with(kQuotePathPrefix); });
        if (quotes && m->server->publishTo(c.id, path, fields))
            ++reached;
    }
    return reached;
}

std::size_t StreamService::pushOrderToPath(const std::string& key, int orderNo)
{
    if (!isPathPart(key))
        throw std::invalid_argument("not an order-stream key: " + key);
    const auto order = m->state->order(orderNo);
    if (!order)
        throw std::invalid_argument("no order " + std::to_string(orderNo));
    if (!m->server)
        return 0;
    // The key is put in upper case first, so abc and ABC name the same path. The record is the
    // order's present one, and State is not changed.
    return m->server->publish(orderPathOf(upperCase(key)), {{kOrderField, order->recordText()}});
}

} // namespace brokersim
