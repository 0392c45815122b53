#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace vuka_test {

// A listening TCP socket on a free loopback port; -1 on failure.
inline int listenLoopback(int& port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(fd);
        return -1;
    }
    port = ntohs(addr.sin_port);
    return fd;
}

inline int connectLoopback(int port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Waits up to `ms` for the socket to become readable.
inline bool readable(int fd, int ms)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, ms) > 0;
}

// A loopback port on which nothing listens (bound once, then released).
inline int closedPort()
{
    int port = 0;
    int fd = listenLoopback(port);
    if (fd >= 0)
        ::close(fd);
    return port;
}

// Accepts connections on a free loopback port from construction to destruction and hands
// each to the handler on a thread of its own (a kept-alive connection stays open beside
// others); the socket is closed when the handler returns. Handlers that wait should
// watch stopping(). Declare it after every member its handler uses, so that it stops
// first.
class LoopbackServer
{
public:
    using Handler = std::function<void(int fd, int connection)>;

    explicit LoopbackServer(Handler handler) : m_handler(std::move(handler))
    {
        m_listen = listenLoopback(m_port);
        m_thread = std::thread([this] { run(); });
    }
    ~LoopbackServer()
    {
        m_stop = true;
        m_thread.join();
        for (std::thread& t : m_connectionThreads)
            t.join();
        ::close(m_listen);
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const { return m_port; }
    int connections() const { return m_connections; }
    bool stopping() const { return m_stop; }

private:
    void run()
    {
        while (!m_stop) {
            if (!readable(m_listen, 20))
                continue;
            int fd = ::accept(m_listen, nullptr, nullptr);
            if (fd < 0)
                continue;
            const int connection = ++m_connections;
            m_connectionThreads.emplace_back([this, fd, connection] {
                m_handler(fd, connection);
                ::close(fd);
            });
        }
    }

    Handler m_handler;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::thread m_thread;
    std::vector<std::thread> m_connectionThreads; // touched by the accepting thread only
};

} // namespace vuka_test
