#include "RawClient.h"

#include "platform/base/AtomicFile.h"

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
    explicit Program(std::vector<std::string> args)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(fds[1], STDOUT_FILENO);
            ::close(fds[0]);
            ::close(fds[1]);
            std::vector<char*> argv;
            static std::string program = BROKER_SIM_PROGRAM;
            argv.push_back(program.data());
            for (auto& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        m_out = ::fdopen(fds[0], "r");
    }
    ~Program()
    {
        if (m_pid > 0 && m_status < 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_out)
            std::fclose(m_out);
    }

    std::map<std::string, std::string> readStartLines()
    {
        std::map<std::string, std::string> values;
        char line[4096];
        while (m_out && std::fgets(line, sizeof line, m_out)) {
            std::string text(line);
            if (!text.empty() && text.back() == '\n')
                text.pop_back();
            const auto eq = text.find('=');
            if (eq != std::string::npos)
                values[text.substr(0, eq)] = text.substr(eq + 1);
            if (text.rfind("users=", 0) == 0)
                break;
        }
        return values;
    }

    int terminate(int signal)
    {
        ::kill(m_pid, signal);
        return wait();
    }
    int wait()
    {
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return m_status;
    }

private:
    pid_t m_pid = -1;
    FILE* m_out = nullptr;
    int m_status = -1;
};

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
    for (int signal : {SIGTERM, SIGINT}) {
        Program program({"--port", "0", "--admin-port", "0", "--state-dir", dir.string(), "--user", "extra:1:x:y"});
        const auto v = program.readStartLines();
        ASSERT_TRUE(v.count("base-url") && v.count("ca-file") && v.count("namespace")) << v.size();
        EXPECT_EQ(v.at("ca-file"), (dir / "ca.pem").string());
        EXPECT_GT(std::stoi(v.at("port")), 0);
        EXPECT_GT(std::stoi(v.at("admin-port")), 0);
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
    EXPECT_EQ(v.at("expired-port"), "-1");
    EXPECT_EQ(postHeartbeat(v, "only", "0nly"), "P");
    EXPECT_EQ(postHeartbeat(v, "client1", "client123"), "F");
    EXPECT_EQ(program.terminate(SIGTERM), 0);
    std::filesystem::remove_all(dir);
}

TEST(BrokerSimProgram, BadOptionsExitWithUsage)
{
    const std::vector<std::vector<std::string>> cases = {
        {"--port", "70000"}, {"--user", "nopassword:1"}, {"--config", "/nonexistent/file.ini"}, {"--frobnicate"}};
    for (const auto& args : cases) {
        Program program(args);
        EXPECT_EQ(program.wait(), 2) << args[0];
    }
}

} // namespace
} // namespace brokersim::test
