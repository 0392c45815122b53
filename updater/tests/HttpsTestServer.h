#pragma once

#include "TestPki.h"

#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

// A local web server for the tests: https with a certificate of a CA the test makes
// (written to caFile for the client), or plain http. Routes are added before start().
class TestWebServer
{
public:
    TestWebServer(bool tls, const std::filesystem::path& caFile) : m_tls(tls)
    {
        if (tls) {
            m_cert = m_ca.issue(testpki::leafOptions("127.0.0.1", testpki::Usage::ServerAuth));
            testpki::writeFile(caFile, m_ca.certificate().certificatePem());
            m_server = std::make_unique<httplib::SSLServer>(m_cert.cert(), m_cert.key());
        } else {
            m_server = std::make_unique<httplib::Server>();
        }
    }

    ~TestWebServer() { stop(); }

    httplib::Server& routes() { return *m_server; }

    void start()
    {
        m_port = m_server->bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server->listen_after_bind(); });
        while (!m_server->is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    void stop()
    {
        if (m_thread.joinable()) {
            m_server->stop();
            m_thread.join();
        }
    }

    std::string url(const std::string& path) const
    {
        return std::string(m_tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_port) + path;
    }
    int port() const { return m_port; }

private:
    bool m_tls;
    platform::pki::CertificateAuthority m_ca{"Test Server CA"};
    platform::pki::Certificate m_cert;
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
};
