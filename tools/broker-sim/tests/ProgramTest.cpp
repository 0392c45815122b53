/*
 * Starts the real simulator executable as a child process and tests it from outside, through its
 * options, its start lines, its endpoints and its exit status. Program forks and executes it with
 * standard output on a pipe, and readStartLines turns the printed lines into a map that supplies
 * the URL, namespace, ports and certificate path for the requests. A test then stops the child
 * with a signal, or waits for it to exit by itself, and checks the status. The state directories
 * carry the test's process id and are removed before and after use.
 */
#include "EventRecorder.h"
#include "RawClient.h"

#include "platform/base/AtomicFile.h"
#include "platform/stream/HVTClientAPI.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <map>

#include <sys/wait.h>
#include <unistd.h>

namespace brokersim::test {
namespace {

// Runs the program with arguments; collects the "key=value" lines it prints at start.
class Program
{
public:
    // Takes the arguments by value because execv needs writable character pointers. Those pointers
    // lead into args, so the strings must stay unchanged until execv has replaced the process.
    explicit Program(std::vector<std::string> args)
    {
        int fds[2];
        // With no pipe no child is started: m_out stays null, readStartLines returns an empty map
        // and the destructor has nothing to do.
        if (::pipe(fds) != 0)
            return;
        m_pid = ::fork();
        // In the child, standard output becomes the pipe's write end before execv. If execv fails,
        // _exit leaves at once without running the exit handlers or flushing the stdio buffers
        // copied from the test process, and wait reports 127.
        if (m_pid == 0) {
            ::dup2(fds[1], STDOUT_FILENO);
            ::close(fds[0]);
            ::close(fds[1]);
            std::vector<char*> argv;
            static std::string program = BROKER_SIM_PROGRAM;
            argv.push_back(program.data());
            for (auto& a : args)
                argv.push_back(a.data());
            // execv finds the end of the argument list by this null pointer.
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        // The parent has closed its own write end by now. Otherwise fgets would never see end of
        // file when the child exits, and would block.
        m_out = ::fdopen(fds[0], "r");
    }
    ~Program()
    {
        // A negative m_status means that wait has not run, for example because an ASSERT left the
        // test early. The child is then killed and reaped so that it does not outlive the test.
        // After a wait the pid may belong to another process, so it must not be signalled again.
        if (m_pid > 0 && m_status < 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_out)
            std::fclose(m_out);
    }

    // Reads up to and including the "users=" line. The program keeps running with the pipe open,
    // so reading on towards end of file would block. If the child exits sooner, the map holds only
    // what was printed, and callers therefore check for the keys they need.
    std::map<std::string, std::string> readStartLines()
    {
        std::map<std::string, std::string> values;
        char line[4096];
        while (m_out && std::fgets(line, sizeof line, m_out)) {
            std::string text(line);
            if (!text.empty() && text.back() == '\n')
                text.pop_back();
            // Splits at the first equals sign, so a value may contain more of them: "a=b=c" gives
            // key "a" and value "b=c". Lines without one are ignored.
            const auto eq = text.find('=');
            if (eq != std::string::npos)
                values[text.substr(0, eq)] = text.substr(eq + 1);
            if (text.rfind("users=", 0) == 0)
                break;
        }
        return values;
    }

    // Returns 0 only if the program catches the signal and exits normally. Dying from SIGTERM,
    // number 15, would give 128 + 15 = 143.
    int terminate(int signal)
    {
        ::kill(m_pid, signal);
        return wait();
    }
    int wait()
    {
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        // Folds both ways of ending into one number as a shell does, and marks the child as reaped
        // for the destructor.
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return m_status;
    }

private:
    pid_t m_pid = -1;
    FILE* m_out = nullptr;
    int m_status = -1;
};

// Calls CheckLogin with the given credentials, at the address and with the certificate from the
// start lines. The tests expect "P" for a valid login and "F" for an unknown user. A missing start
// line makes at() throw.
std::string postHeartbeat(const std::map<std::string, std::string>& v, const std::string& user, const std::string& pwd)
{
    RawRequest r;
    r.url = v.at("base-url");
    r.body = clientEnvelope("CheckLogin", v.at("namespace"), {{"UserID", user}, {"pwd", pwd}, {"ComputerName", "pc"}});
    r.headers = clientHeaders(v.at("namespace") + "CheckLogin");
    r.caFile = v.at("ca-file");
    return clientResult(rawPost(r).body, "CheckLogin");
}

TEST(BrokerSimProgram, PrintsItsEndpointServesAndStopsOnSignal)
{
    const auto dir = std::filesystem::temp_directory_path() / ("broker-sim-program-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    // The second pass starts over the state directory left by the first, so the program must also
    // come up with its earlier files in place.
    for (int signal : {SIGTERM, SIGINT}) {
        Program program({"--port", "0", "--admin-port", "0", "--state-dir", dir.string(), "--user", "extra:1:x:y"});
        const auto v = program.readStartLines();
        ASSERT_TRUE(v.count("base-url") && v.count("ca-file") && v.count("namespace")) << v.size();
        EXPECT_EQ(v.at("ca-file"), (dir / "ca.pem").string());
        EXPECT_GT(std::stoi(v.at("port")), 0);
        EXPECT_GT(std::stoi(v.at("admin-port")), 0);
        // The built-in client1 still works next to "extra", so --user adds to the default users.
        // The colon in "x:y" belongs to the password.
        EXPECT_EQ(postHeartbeat(v, "client1", "client123"), "P");
        EXPECT_EQ(postHeartbeat(v, "extra", "x:y"), "P");
        EXPECT_EQ(program.terminate(signal), 0);
    }
    std::filesystem::remove_all(dir);
}

TEST(BrokerSimProgram, ConfigFileReplacesTheUsers)
{
    const auto dir = std::filesystem::temp_directory_path() / ("broker-sim-config-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(platform::writeFileAtomically(dir / "sim.ini", "[service]\nnamespace=http://broker.test/Kendrove/\n"
                                                                "[user:only]\npassword=0nly\ntype=2\nae=AE01\n"));
    Program program({"--state-dir", dir.string(), "--config", (dir / "sim.ini").string(), "--no-extra-listeners"});
    const auto v = program.readStartLines();
    ASSERT_TRUE(v.count("base-url"));
    EXPECT_EQ(v.at("namespace"), "http://broker.test/Kendrove/");
    // With the extra listeners switched off there is no such port, and the program prints -1 for
    // it.
    EXPECT_EQ(v.at("expired-port"), "-1");
    EXPECT_EQ(postHeartbeat(v, "only", "0nly"), "P");
    // Unlike --user, a configuration file with users replaces the built-in ones, so client1 is
    // refused.
    EXPECT_EQ(postHeartbeat(v, "client1", "client123"), "F");
    EXPECT_EQ(program.terminate(SIGTERM), 0);
    std::filesystem::remove_all(dir);
}

TEST(BrokerSimProgram, TheReadmeCommandRunsWithTheExampleConfiguration)
{
    // As the README gives it: the example configuration, ports chosen by the system.
    const auto dir = std::filesystem::temp_directory_path() / ("broker-sim-example-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    Program program({"--port", "0", "--admin-port", "0", "--state-dir", dir.string(), "--config",
                     BROKER_SIM_EXAMPLE_CONFIG});
    const auto v = program.readStartLines();
    ASSERT_TRUE(v.count("base-url") && v.count("ca-file")) << "the program did not start";
    EXPECT_EQ(v.at("namespace"), "http://127.0.0.1/Kendrove/");
    // The example's users, with the values written in it (no comment taken as a value).
    EXPECT_EQ(postHeartbeat(v, "trader1", "change-me"), "P");
    EXPECT_EQ(postHeartbeat(v, "boss", "change-me-too"), "P");
    EXPECT_EQ(postHeartbeat(v, "client1", "client123"), "F");
    EXPECT_EQ(program.terminate(SIGTERM), 0);
    std::filesystem::remove_all(dir);
}

TEST(BrokerSimProgram, StreamsQuotesToTheConfiguredLogin)
{
    using namespace HVTCPP;
    const auto dir = std::filesystem::temp_directory_path() / ("broker-sim-stream-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    Program program({"--state-dir", dir.string(), "--no-extra-listeners", "--stream-port", "0", "--quote-rate", "2000",
                     "--stream-login", "feed:pass:word"});
    const auto v = program.readStartLines();
    ASSERT_TRUE(v.count("stream-port"));
    ASSERT_GT(std::stoi(v.at("stream-port")), 0);

    // Builds a client for the printed stream port and returns it with the code from Open, or 0
    // when Open returns no error. Server, credentials and certificate have to be set before Open.
    // The recorder is passed by address, so it must outlive the client.
    const auto open = [&](const char* password, platform::stream::test::EventRecorder& events) {
        HVTRef<HVTClient> client(HVTDllCreateClient(&events, 0));
        client->Prepare();
        HVTRef<HVTClientSettings> settings(client->GetSettings());
        settings->SetServer(("127.0.0.1:" + v.at("stream-port")).c_str());
        settings->SetUser("feed");
        settings->SetPassword(password);
        settings->SetCAFile(v.at("ca-file").c_str());
        HVTRef<HVTError> error(client->Open());
        return std::make_pair(client, error ? error->GetCode() : 0);
    };
    // Declared before the clients, so they are destroyed after them.
    platform::stream::test::EventRecorder refused, accepted;
    // "pass" is what would be left if the login were cut at its second colon. Its refusal, and the
    // success of "pass:word" below, show that only the first colon separates user from password.
    auto [c1, e1] = open("pass", refused);
    EXPECT_EQ(e1, HVT_E_LOGIN_REFUSED);
    c1->Close();
    auto [c2, e2] = open("pass:word", accepted);
    ASSERT_EQ(e2, 0);
    // The results of these two requests are not checked here. If one failed, the wait below would
    // end without its three messages.
    HVTRef<HVTError>(c2->AddSubscribeRequest("\\RealTime\\VUKAFeed\\URUSD", 1, nullptr));
    HVTRef<HVTError>(c2->SubmitRequest());
    // The current quote, then the random walk's updates.
    EXPECT_TRUE(accepted.waitFor([](const auto& r) { return r.messagesLocked().size() >= 3; }));
    c2->Close();
    EXPECT_EQ(program.terminate(SIGTERM), 0);
    std::filesystem::remove_all(dir);
}

TEST(BrokerSimProgram, BadOptionsExitWithUsage)
{
    const std::vector<std::vector<std::string>> cases = {
        {"--port", "70000"}, {"--user", "nopassword:1"}, {"--config", "/nonexistent/file.ini"}, {"--frobnicate"},
        {"--stream-port", "x"}, {"--stream-login", "nopassword"}, {"--stream-login", ":pw"},
        {"--quote-rate", "-1"}, {"--quote-rate", "1e9"}, {"--quote-rate", "fast"}};
    for (const auto& args : cases) {
        Program program(args);
        // No signal is sent, so the program must reject the option and exit by itself. Status 2
        // also differs from 127, which would mean that it could not be executed.
        EXPECT_EQ(program.wait(), 2) << args[0];
    }
}

} // namespace
} // namespace brokersim::test
