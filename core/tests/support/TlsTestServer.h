#pragma once

#include "platform/pki/Certificates.h"

#include <httplib.h>

#include <openssl/ssl.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace vuka_test {

// An HTTPS server on a free loopback port, running on its own thread from construction
// to destruction. Routes are added through server() before start().
class TlsTestServer
{
public:
    explicit TlsTestServer(const platform::pki::Certificate& certificate)
        : m_server(std::make_unique<httplib::SSLServer>([certificate](SSL_CTX& ctx) {
              return SSL_CTX_use_certificate(&ctx, certificate.cert()) == 1 &&
                     SSL_CTX_use_PrivateKey(&ctx, certificate.key()) == 1;
          }))
    {
    }
    ~TlsTestServer() { stop(); }
    TlsTestServer(const TlsTestServer&) = delete;
    TlsTestServer& operator=(const TlsTestServer&) = delete;

    httplib::Server& server() { return *m_server; }

    // Starts listening on the given port (0: any free port); false when the server
    // could not bind.
    bool start(int port = 0)
    {
        if (port > 0)
            m_port = m_server->bind_to_port("127.0.0.1", port) ? port : -1;
        else
            m_port = m_server->bind_to_any_port("127.0.0.1");
        if (m_port <= 0)
            return false;
        m_thread = std::thread([this] { m_server->listen_after_bind(); });
        return true;
    }

    void stop()
    {
        if (m_thread.joinable()) {
            m_server->stop();
            m_thread.join();
        }
    }

    int port() const { return m_port; }
    std::wstring url(const std::string& path = "/Kendrove/Halvo.asmx") const
    {
        std::string text = "https://127.0.0.1:" + std::to_string(m_port) + path;
        return std::wstring(text.begin(), text.end());
    }

private:
    std::unique_ptr<httplib::SSLServer> m_server;
    std::thread m_thread;
    int m_port = 0;
};

} // namespace vuka_test
