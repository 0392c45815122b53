/*
 * Runs a simulated broker on the local machine: HTTPS listeners for the SOAP service and the
 * disclaimer pages, an optional admin endpoint, a stream service and a quote walk, all over one
 * shared State. start() prepares the certificates and brings the parts up in turn; stop() takes
 * them down in an order that avoids joining a thread that waits for a lock the caller holds.
 * handleSoap() logs each request, looks for a planned fault, calls SoapService and shapes the
 * reply. listenerMutex guards starting and stopping, while stopMutex serves to wake delayed
 * replies.
 */
#include "brokersim/Simulator.h"
#include "brokersim/Disclaimer.h"

#include "AdminApi.h"
#include "brokersim/Certificates.h"
#include "brokersim/SoapService.h"

#include "platform/base/Debug.h"

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include <sys/socket.h>

namespace brokersim {
namespace {

// The loopback address: the HTTP listeners bound to it cannot be reached from other machines.
constexpr const char* kHost = "127.0.0.1";

// One server with its accept thread.
struct Running
{
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int port = -1;

    // Keeps to this order because the thread uses the server through a raw pointer: end the loop,
    // join the thread, then destroy the server. On a Running that was never started, or is already
    // stopped, it does nothing.
    void stop()
    {
        if (server)
            server->stop();
        if (thread.joinable())
            thread.join();
        server.reset();
    }
};

// Starts the accept loop and waits until it runs: a stop() that came before would be
// lost and leave the loop running for ever.
void runServer(Running& r, std::unique_ptr<httplib::Server> server)
{
    // The thread gets the server's own address, which stays the same when the unique_ptr moves.
    // That lets startHttps() return its Running by value while the loop is already going.
    httplib::Server* raw = server.get();
    r.server = std::move(server);
    r.thread = std::thread([raw] { raw->listen_after_bind(); });
    // The limit keeps a loop that never comes up from blocking the caller for ever; after 10 s it
    // ends in an exception.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!raw->is_running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!raw->is_running()) {
        r.stop();
        throw std::runtime_error("broker-sim: a listener did not start");
    }
}

struct CertPaths
{
    std::filesystem::path cert, key;
};

} // namespace

// The service is built on a reference to the State, so `state` is declared before it and destroyed
// after it.
struct Simulator::Impl
{
    SimulatorOptions options;
    std::shared_ptr<State> state;
    std::unique_ptr<SoapService> service;
    FaultTable faults;
    RequestLog log;

    std::filesystem::path stateDir;
    // True only for a temporary folder that start() made. stop() deletes such a folder and leaves
    // one named in the options alone.
    bool ownsStateDir = false;
    std::filesystem::path caFile;
    CertPaths mainCert, expiredCert, wrongHostCert;

    mutable std::mutex listenerMutex;   // guards the listeners' start and stop, and `stream`
    Running main, expired, wrongHost, admin;
    std::unique_ptr<StreamService> stream;
    std::unique_ptr<QuoteWalk> walk;
    CertPaths streamCert;
    // Ports as the getters report them; admin handlers read them while stop() holds the lock.
    std::atomic<int> mainPort{-1}, expiredPort{-1}, wrongHostPort{-1}, adminPort{-1}, streamPort{-1};
    // True while the main listener is down on request. `started` stays true meanwhile, and the
    // other listeners keep running.
    bool refusing = false;
    bool started = false;

    std::mutex stopMutex;
    std::condition_variable stopCv;
    bool stopping = false;
    unsigned interruptions = 0;       // bumped whenever a listener stops

    Simulator* owner = nullptr;

    void handleSoap(Listener which, const httplib::Request& req, httplib::Response& res);
    Running startHttps(const CertPaths& paths, int wantedPort, Listener which);
    // Waits for the delay; true when the simulator or a listener stops meanwhile, so
    // that stopping never waits for a delayed reply.
    bool waitOrStop(std::chrono::milliseconds delay)
    {
        std::unique_lock lock(stopMutex);
        // A count is compared, not a flag, so each waiting reply notices an interruption since its
        // own start and nobody has to reset anything afterwards.
        const unsigned seen = interruptions;
        return stopCv.wait_for(lock, delay, [&] { return stopping || interruptions != seen; });
    }
    // Ends the delays running now without setting `stopping`, so the simulator goes on and later
    // delays run their full time.
    void interruptDelays()
    {
        {
            std::lock_guard lock(stopMutex);
            ++interruptions;
        }
        stopCv.notify_all();
    }
};

// Answers one SOAP request. The server may run this on several threads at once, so what it shares
// with other requests needs its own locking.
void Simulator::Impl::handleSoap(Listener which, const httplib::Request& req, httplib::Response& res)
{
    const ParsedRequest parsed = parseSoapRequest(req.body);
    const std::string soapAction = req.get_header_value("SOAPAction");
    RecordedRequest record;
    record.listener = which;
    record.method = parsed.method;
    record.namespaceUri = parsed.namespaceUri;
    record.soapAction = soapAction;
    record.contentType = req.get_header_value("Content-Type");
    record.params = parsed.params;
    record.body = req.body;
    // Logged before any fault or call, so a request that is then delayed, dropped or refused still
    // appears in the log, and so does one that could not be parsed.
    log.add(std::move(record));

    // A request that could not be parsed is not matched with a planned fault; it goes on to
    // service->call(), which answers it with a client fault.
    const auto fault = parsed.ok ? faults.take(parsed.method) : std::nullopt;
    ReplyOptions reply;
    std::string contentType = "text/xml; charset=utf-8";
    if (fault) {
        switch (fault->kind) {
        case FaultKind::Delay:
            // A delay that is cut short gives a 503 and the method does not run. After a full
            // delay the request goes on as usual.
            if (waitOrStop(fault->delay)) {
                res.status = 503;
                return;
            }
            break;
        case FaultKind::CloseAfterRead:
            // With runMethod the call takes effect although the client gets no answer, as when an
            // order is placed and the connection then breaks. Without it the State stays as it
            // was.
            if (fault->runMethod)
                service->call(parsed, soapAction);
            // Drop the connection under the server: its reply then has nowhere to go.
            if (req.ssl)
                ::shutdown(SSL_get_fd(req.ssl), SHUT_RDWR);
            res.status = 500;
            return;
        // Returns before the service is called, so the method has no effect on the State.
        case FaultKind::ServerError:
            res.status = 500;
            res.set_content(SoapService::faultEnvelope("soap:Server", "Simulated server error."), contentType);
            return;
        // This case and the ones after it leave the switch and let the method run; the first four
        // only prepare how its reply is written.
        case FaultKind::NoCharset: contentType = "text/xml"; break;
        case FaultKind::UnclosedResult: reply.shape = ResultShape::Unclosed; break;
        case FaultKind::SelfClosingResult: reply.shape = ResultShape::SelfClosing; break;
        case FaultKind::BigBody: reply.padTo = fault->size; break;
        // These two change the method's result, so they have to wait until after the call.
        case FaultKind::MarkupInResult:
        case FaultKind::ReplyText: break;
        }
    }

    auto outcome = service->call(parsed, soapAction);
    // A refused call is answered with a plain fault envelope, so a planned change of shape, size
    // or character set does not show in it.
    if (outcome.fault) {
        res.status = 500;
        res.set_content(SoapService::faultEnvelope(outcome.faultCode, outcome.faultString), "text/xml; charset=utf-8");
        return;
    }
    // Added before responseEnvelope() escapes the result, so in a normal reply the markup arrives
    // as escaped text that the client has to decode.
    if (fault && fault->kind == FaultKind::MarkupInResult)
        outcome.result += fault->text.empty() ? " & <tag>" : fault->text;
    // Replaces the whole result, but the method has run and its effect on the State remains.
    if (fault && fault->kind == FaultKind::ReplyText)
        outcome.result = fault->text;
    res.status = 200;
    res.set_content(service->responseEnvelope(parsed.method, outcome.result, reply), contentType);
}

// Returns a listener that is already accepting, or throws when the certificate, the port or the
// accept loop fails. A wanted port of 0 takes any free one. `which` is copied into the handler, so
// the log can tell which listener a request came through.
Running Simulator::Impl::startHttps(const CertPaths& paths, int wantedPort, Listener which)
{
    Running r;
    auto server = std::make_unique<httplib::SSLServer>(paths.cert.c_str(), paths.key.c_str());
    if (!server->is_valid())
        throw std::runtime_error("broker-sim: cannot load the server certificate " + paths.cert.string());
    // An idle connection that a client keeps open holds a server thread for no more than about 2
    // seconds.
    server->set_keep_alive_timeout(2);
    // Replies go out in several writes (headers, body); without this each one after the
    // first waits for the peer's delayed acknowledgement, some 40 ms per call.
    server->set_tcp_nodelay(true);
    server->set_read_timeout(10, 0);
    // 16 shifted left by 20 bits is 16777216 bytes, or 16 MiB; larger bodies are refused by the
    // server before the handler sees them.
    server->set_payload_max_length(16u << 20);
    server->Post(std::string(kServicePath), [this, which](const httplib::Request& req, httplib::Response& res) {
        handleSoap(which, req, res);
    });
    // The broker's disclaimer pages, which the terminal shows before a login.
    server->Get(std::string(kDisclaimerPath) + R"(([A-Za-z]+\.asp))",
                [](const httplib::Request& req, httplib::Response& res) {
                    // The first group of the route's pattern is the page's file name: letters,
                    // then .asp. A name that disclaimerPage() does not know gives a 404.
                    const auto page = disclaimerPage(req.matches[1], req.get_param_value("Lang"));
                    if (!page) {
                        res.status = 404;
                        return;
                    }
                    res.status = 200;
                    res.set_content(*page, "text/html; charset=utf-8");
                });
    // Bound here, before the thread starts, so that the chosen port is known and a port already in
    // use is reported to the caller as an exception.
    r.port = wantedPort == 0 ? server->bind_to_any_port(kHost) : (server->bind_to_port(kHost, wantedPort) ? wantedPort : -1);
    if (r.port <= 0)
        throw std::runtime_error("broker-sim: cannot listen on " + std::string(kHost) + ":" + std::to_string(wantedPort));
    runServer(r, std::move(server));
    return r;
}

// Opens no listener yet; that is left to start(). A State given in the options is shared with the
// caller, otherwise a new one is made from the seed.
Simulator::Simulator(SimulatorOptions options) : m(std::make_unique<Impl>())
{
    m->owner = this;
    m->options = std::move(options);
    m->state = m->options.state ? m->options.state : std::make_shared<State>(m->options.seed);
    m->service = std::make_unique<SoapService>(*m->state, m->options.serviceNamespace);
    m->walk = std::make_unique<QuoteWalk>(m->state);
    // Checked even when the walk is not to start by itself, since startQuoteWalk() can start it
    // later at this rate.
    if (!m->walk->setRate(m->options.quoteRate))
        throw std::invalid_argument("broker-sim: the quote rate must be above 0 and at most " +
                                    std::to_string(static_cast<long>(kMaxQuoteRate)) + " per second");
}

Simulator::~Simulator()
{
    stop();
}

// Does nothing when already started. `started` is set last, so it is true only once each part has
// come up; a failure on the way leaves as an exception.
void Simulator::start()
{
    std::lock_guard lock(m->listenerMutex);
    if (m->started)
        return;
    {
        std::lock_guard stopLock(m->stopMutex);
        // An earlier stop() leaves this true, and every delayed reply would then be cut short at
        // once.
        m->stopping = false;
    }
    if (m->options.stateDir.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "broker-sim-XXXXXX").string();
        // mkdtemp() makes the folder and writes its real name over the X characters, so `pattern`
        // holds the finished path afterwards.
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("broker-sim: cannot create a temporary folder");
        m->stateDir = pattern;
        m->ownsStateDir = true;
    } else {
        m->stateDir = m->options.stateDir;
    }

    auto authority = TestAuthority::loadOrCreate(m->stateDir);
    // With a certificate from the options, clients need the authority that signed it. The
    // simulator's own authority is named only if no CA file is given.
    if (!m->options.certFile.empty()) {
        m->mainCert = {m->options.certFile, m->options.keyFile};
        m->caFile = m->options.caFile.empty() ? authority.caFile() : m->options.caFile;
    } else {
        auto [cert, key] = authority.issue({"localhost", {"localhost"}, {"127.0.0.1"}}, "server");
        m->mainCert = {cert, key};
        m->caFile = authority.caFile();
    }
    m->main = m->startHttps(m->mainCert, m->options.port, Listener::Main);
    m->mainPort = m->main.port;
    if (m->options.extraListeners) {
        // The two offsets are in seconds: valid from 60 days ago until one day ago, so the host
        // name is right and only the dates fail.
        CertificateRequest expired{"localhost", {"localhost"}, {"127.0.0.1"}, -60L * 86400, -86400};
        auto [ec, ek] = authority.issue(expired, "expired");
        m->expiredCert = {ec, ek};
        // Here the dates are good, from an hour ago to 30 days ahead, and the name is the part
        // that does not match the host.
        CertificateRequest wrong{"wrong-host.invalid", {"wrong-host.invalid"}, {}, -3600, 30L * 86400};
        auto [wc, wk] = authority.issue(wrong, "wrong-host");
        m->wrongHostCert = {wc, wk};
        m->expired = m->startHttps(m->expiredCert, 0, Listener::Expired);
        m->wrongHost = m->startHttps(m->wrongHostCert, 0, Listener::WrongHost);
        m->expiredPort = m->expired.port;
        m->wrongHostPort = m->wrongHost.port;
    }
    // A negative port means no admin endpoint, 0 takes any free port, and a positive one must be
    // available.
    if (m->options.adminPort >= 0) {
        auto server = std::make_unique<httplib::Server>();
        installAdminRoutes(*server, *this);
        const int wanted = m->options.adminPort;
        m->admin.port = wanted == 0 ? server->bind_to_any_port(kHost) : (server->bind_to_port(kHost, wanted) ? wanted : -1);
        if (m->admin.port <= 0)
            throw std::runtime_error("broker-sim: cannot listen on the admin port " + std::to_string(wanted));
        runServer(m->admin, std::move(server));
        m->adminPort = m->admin.port;
    }
    // The stream service shares a certificate given in the options; otherwise it gets one of its
    // own from the same authority.
    if (!m->options.certFile.empty()) {
        m->streamCert = m->mainCert;
    } else {
        auto [cert, key] = authority.issue({"localhost", {"localhost"}, {"127.0.0.1"}}, "stream");
        m->streamCert = {cert, key};
    }
    StreamServiceOptions streamOptions;
    streamOptions.port = m->options.streamPort;
    streamOptions.certFile = m->streamCert.cert;
    streamOptions.keyFile = m->streamCert.key;
    streamOptions.user = m->options.streamUser;
    streamOptions.password = m->options.streamPassword;
    m->stream = std::make_unique<StreamService>(m->state, streamOptions);
    m->stream->start();
    // Asked of the running service, not copied from the options, so that the getter reports the
    // port in use.
    m->streamPort = m->stream->port();
    if (m->options.quoteWalk)
        m->walk->start();
    m->started = true;
}

// The destructor calls this too, whether or not start() ever ran.
void Simulator::stop()
{
    {
        std::lock_guard stopLock(m->stopMutex);
        // Set before any listener is joined, so that delayed replies give up at once and do not
        // hold up the join for their full delay.
        m->stopping = true;
    }
    m->stopCv.notify_all();
    // The admin endpoint first and outside the lock: its handlers may be waiting for it.
    m->admin.stop();
    // Stopped before the stream service, so the walk changes no more quotes while the streams are
    // being closed.
    m->walk->stop();
    std::lock_guard lock(m->listenerMutex);
    if (m->stream)
        m->stream->stop();
    m->streamPort = -1;
    m->main.stop();
    m->expired.stop();
    m->wrongHost.stop();
    if (m->ownsStateDir) {
        // With an error code, remove_all() reports a failed deletion without throwing, which
        // matters because this also runs in the destructor.
        std::error_code ec;
        std::filesystem::remove_all(m->stateDir, ec);
        m->ownsStateDir = false;
    }
    m->started = false;
}

int Simulator::port() const { return m->mainPort; }
int Simulator::expiredPort() const { return m->expiredPort; }
int Simulator::wrongHostPort() const { return m->wrongHostPort; }
int Simulator::adminPort() const { return m->adminPort; }

// A listener other than Expired and WrongHost gets the main listener's URL.
std::string Simulator::urlOf(Listener listener) const
{
    int p = m->mainPort;
    if (listener == Listener::Expired)
        p = expiredPort();
    else if (listener == Listener::WrongHost)
        p = wrongHostPort();
    return "https://127.0.0.1:" + std::to_string(p) + std::string(kServicePath);
}

std::string Simulator::baseUrl() const { return urlOf(Listener::Main); }
std::string Simulator::disclaimerSite() const { return "https://127.0.0.1:" + std::to_string(port()); }
std::filesystem::path Simulator::caFile() const { return m->caFile; }
const std::string& Simulator::serviceNamespace() const { return m->service->serviceNamespace(); }
State& Simulator::state() { return *m->state; }
std::shared_ptr<State> Simulator::sharedState() { return m->state; }

void Simulator::setFault(const std::string& method, const Fault& fault) { m->faults.set(method, fault); }
void Simulator::clearFault(const std::string& method) { m->faults.clear(method); }
void Simulator::clearFaults() { m->faults.clearAll(); }

// Closes the main listener for real, so the system itself refuses new connections, and opens it
// again later. Does nothing before start() or when the setting is unchanged.
void Simulator::setRefuseConnections(bool refuse)
{
    std::lock_guard lock(m->listenerMutex);
    if (!m->started || refuse == m->refusing)
        return;
    if (refuse) {
        // Must come before main.stop(), which waits for the running handlers and would otherwise
        // sit through their delays.
        m->interruptDelays();
        m->main.stop();
    } else {
        // Comes back on the port it had, even one picked at random, so clients can keep their URL.
        // If the port has been taken meanwhile, startHttps() throws and `refusing` stays true.
        m->main = m->startHttps(m->mainCert, m->mainPort, Listener::Main);
    }
    m->refusing = refuse;
}

bool Simulator::refusingConnections() const
{
    std::lock_guard lock(m->listenerMutex);
    return m->refusing;
}

std::vector<RecordedRequest> Simulator::requests() const { return m->log.all(); }
std::vector<RecordedRequest> Simulator::requests(const std::string& method) const { return m->log.forMethod(method); }
void Simulator::clearRequests() { m->log.clear(); }

int Simulator::streamPort() const { return m->streamPort; }

std::string Simulator::streamAddress() const { return std::string(kHost) + ":" + std::to_string(m->streamPort); }

// The stream service exists only once start() has made it; until then this gives an empty list.
// The lock keeps start() and stop() from changing it during the call.
std::vector<StreamConnection> Simulator::streamConnections() const
{
    std::lock_guard lock(m->listenerMutex);
    return m->stream ? m->stream->connections() : std::vector<StreamConnection>{};
}

StreamCounters Simulator::streamCounters() const
{
    std::lock_guard lock(m->listenerMutex);
    return m->stream ? m->stream->counters() : StreamCounters{};
}

void Simulator::dropStreamConnection(std::uint64_t id)
{
    std::lock_guard lock(m->listenerMutex);
    if (m->stream)
        m->stream->dropConnection(id);
}

void Simulator::dropStreamConnections()
{
    std::lock_guard lock(m->listenerMutex);
    if (m->stream)
        m->stream->dropAllConnections();
}

void Simulator::refuseNextStreamLogin()
{
    std::lock_guard lock(m->listenerMutex);
    if (m->stream)
        m->stream->refuseNextLogin();
}

void Simulator::failNextStreamSubmit()
{
    std::lock_guard lock(m->listenerMutex);
    if (m->stream)
        m->stream->failNextSubmit();
}

// Gives 0 when there is no stream service yet, as pushOrderToPath() does.
std::size_t Simulator::pushUnknownStreamCode(const std::string& code)
{
    std::lock_guard lock(m->listenerMutex);
    return m->stream ? m->stream->pushUnknownStreamCode(code) : 0;
}

std::size_t Simulator::pushOrderToPath(const std::string& key, int orderNo)
{
    std::lock_guard lock(m->listenerMutex);
    return m->stream ? m->stream->pushOrderToPath(key, orderNo) : 0;
}

bool Simulator::publishQuote(const std::string& contract, double bid, double offer)
{
    // Written as negated comparisons so that NaN is refused as well: each comparison with NaN is
    // false. An offer equal to the bid is allowed.
    if (!(bid > 0.0) || !(offer >= bid))
        return false;
    return m->state->setQuote(contract, bid, offer);
}

// The walk is made in the constructor, so these five calls need neither start() nor listenerMutex.
// A new rate also takes effect in the middle of a run.
bool Simulator::setQuoteRate(double perSecond) { return m->walk->setRate(perSecond); }
void Simulator::startQuoteWalk(std::uint64_t limit) { m->walk->start(limit); }
void Simulator::stopQuoteWalk() { m->walk->stop(); }
QuoteWalkStatus Simulator::quoteWalkStatus() const { return m->walk->status(); }
bool Simulator::waitQuoteWalkFinished(std::chrono::milliseconds timeout) const { return m->walk->waitFinished(timeout); }

} // namespace brokersim
