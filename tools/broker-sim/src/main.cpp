// broker-sim: the broker's web service and streaming server on loopback for the demo
// and for manual tests.
//   broker-sim [--port N] [--admin-port M] [--state-dir DIR] [--config FILE]
//              [--namespace URI] [--user ID:TYPE:PASSWORD]... [--no-extra-listeners]
//              [--stream-port N] [--stream-login USER:PASSWORD] [--quote-rate R]
// Prints the ports, the CA file and the endpoint on stdout, then runs until SIGINT or
// SIGTERM. The random walk writes R quote updates per second (0: none; default 1).
#include "brokersim/Config.h"
#include "brokersim/Simulator.h"

#include "platform/base/Numbers.h"

#include <csignal>
#include <cstdio>
#include <iostream>
#include <optional>
#include <pthread.h>
#include <string>
#include <utility>

namespace {

// Returns 2 so that main can pass it on as the exit status, apart from the 1 of a failed start.
// The text goes to stderr, which leaves stdout to the key=value lines.
int usage(const std::string& problem)
{
    std::cerr << "broker-sim: " << problem << "\n"
              << "usage: broker-sim [--port N] [--admin-port M] [--state-dir DIR] [--config FILE]\n"
              << "                  [--namespace URI] [--user ID:TYPE:PASSWORD]... [--no-extra-listeners]\n"
              << "                  [--stream-port N] [--stream-login USER:PASSWORD] [--quote-rate R]\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    brokersim::SimulatorOptions options;
    // Set before the arguments are read, so that --admin-port and --quote-rate can still change
    // them.
    options.adminPort = 0;
    options.quoteWalk = true;
    // The login, the extra users and the namespace are kept aside until the configuration file has
    // been read. They therefore win over the file wherever they stand on the command line.
    std::optional<std::pair<std::string, std::string>> streamLogin;
    std::string configFile;
    std::vector<brokersim::User> extraUsers;
    std::optional<std::string> ns;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Steps i past the value, so the loop does not read it as an option. Whatever comes next
        // is taken, even another option: "--config --port" names a file called --port.
        const auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc)
                return std::nullopt;
            return std::string(argv[++i]);
        };
        // A missing value, text that is no number and a number out of range all give nullopt, so
        // each caller needs a single check.
        const auto port = [&]() -> std::optional<int> {
            const auto v = value();
            const auto n = v ? platform::parseInt(*v) : std::nullopt;
            if (!n || *n < 0 || *n > 65535)
                return std::nullopt;
            return static_cast<int>(*n);
        };
        if (arg == "--port") {
            const auto p = port();
            if (!p)
                return usage("--port needs a number 0-65535");
            options.port = *p;
        } else if (arg == "--admin-port") {
            const auto p = port();
            if (!p)
                return usage("--admin-port needs a number 0-65535");
            options.adminPort = *p;
        } else if (arg == "--state-dir") {
            const auto v = value();
            if (!v)
                return usage("--state-dir needs a folder");
            options.stateDir = *v;
        } else if (arg == "--config") {
            const auto v = value();
            if (!v)
                return usage("--config needs a file");
            configFile = *v;
        } else if (arg == "--namespace") {
            ns = value();
            if (!ns)
                return usage("--namespace needs a URI");
        } else if (arg == "--user") {
            const auto v = value();
            const auto u = v ? brokersim::parseUserOption(*v) : std::nullopt;
            if (!u)
                return usage("--user needs ID:TYPE:PASSWORD with type 0, 1 or 2");
            extraUsers.push_back(*u);
        } else if (arg == "--stream-port") {
            const auto p = port();
            if (!p)
                return usage("--stream-port needs a number 0-65535");
            options.streamPort = *p;
        } else if (arg == "--stream-login") {
            const auto v = value();
            // The first colon splits, so a password may contain colons: demo:a:b gives user demo
            // and password a:b. Both parts must be there; in "demo:" the colon is at 4 and the
            // size is 5, so it is refused.
            const auto colon = v ? v->find(':') : std::string::npos;
            if (colon == std::string::npos || colon == 0 || colon + 1 >= v->size())
                return usage("--stream-login needs USER:PASSWORD");
            streamLogin = std::make_pair(v->substr(0, colon), v->substr(colon + 1));
        } else if (arg == "--quote-rate") {
            const auto v = value();
            const auto rate = v ? platform::parseDouble(*v) : std::nullopt;
            // Written as a negated comparison so that NaN is refused too; a plain "less than 0"
            // would let it through.
            if (!rate || !(*rate >= 0.0) || *rate > brokersim::kMaxQuoteRate)
                return usage("--quote-rate needs a number of updates per second, 0-" +
                             platform::formatNumber(brokersim::kMaxQuoteRate));
            // A rate of 0 only switches the walk off and leaves quoteRate at its default, so a
            // zero rate is never handed on.
            options.quoteWalk = *rate > 0.0;
            if (*rate > 0.0)
                options.quoteRate = *rate;
        } else if (arg == "--no-extra-listeners") {
            options.extraListeners = false;
        } else {
            return usage("unknown option " + arg);
        }
    }

    if (!configFile.empty()) {
        auto config = brokersim::loadConfig(configFile, brokersim::defaultSeed());
        if (!config.ok)
            return usage(config.error);
        // Replaces the whole seed, so the users from the command line can only be added after
        // this.
        options.seed = std::move(config.seed);
        // Just the values the file gives are copied; the others keep their defaults.
        if (config.serviceNamespace)
            options.serviceNamespace = *config.serviceNamespace;
        if (config.streamUser)
            options.streamUser = *config.streamUser;
        if (config.streamPassword)
            options.streamPassword = *config.streamPassword;
    }
    if (streamLogin) {
        options.streamUser = streamLogin->first;
        options.streamPassword = streamLogin->second;
    }
    // Added to the users already in the seed, built-in or from the file, rather than replacing
    // them.
    for (const auto& u : extraUsers)
        options.seed.users.push_back(u);
    if (ns)
        options.serviceNamespace = *ns;

    // The server threads inherit this mask, so the signals reach only sigwait below.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // Writing to a connection the client has closed then fails with an error instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);

    // An optional lets the simulator be built inside the try block and still live until the end of
    // main.
    std::optional<brokersim::Simulator> sim;
    try {
        sim.emplace(options);
        sim->start();
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    // Printed only after start, when ports given as 0 have their real numbers. The closing endl
    // flushes, so a program reading through a pipe gets the lines while this one keeps running.
    std::cout << "port=" << sim->port() << "\n"
              << "expired-port=" << sim->expiredPort() << "\n"
              << "wrong-host-port=" << sim->wrongHostPort() << "\n"
              << "admin-port=" << sim->adminPort() << "\n"
              << "stream-port=" << sim->streamPort() << "\n"
              << "ca-file=" << sim->caFile().string() << "\n"
              << "base-url=" << sim->baseUrl() << "\n"
              << "namespace=" << sim->serviceNamespace() << "\n"
              << "disclaimer-site=" << sim->disclaimerSite() << "\n"
              << "users=" << (configFile.empty() && extraUsers.empty() ? "built-in demo users" : "from the options")
              << std::endl;

    int received = 0;
    // A signal that came during start stays pending because it is blocked, and is taken here at
    // once. Either signal leads to the same orderly stop.
    sigwait(&signals, &received);
    sim->stop();
    return 0;
}
