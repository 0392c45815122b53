#pragma once

#include "RawSockets.h"
#include "platform/pki/Certificates.h"

#include <openssl/ssl.h>

#include <functional>
#include <string>

namespace vuka_test {

// A TLS server on loopback, written by hand so that tests can misbehave on the wire
// (stay silent, drop a kept-alive connection). Each connection completes its handshake
// with the given certificate and is then handed to the handler.
class RawTlsServer
{
public:
    using Handler = std::function<void(SSL* ssl, int fd, int connection)>;

    RawTlsServer(const platform::pki::Certificate& certificate, Handler handler)
        : m_ctx(SSL_CTX_new(TLS_server_method())), m_handler(std::move(handler))
    {
        SSL_CTX_use_certificate(m_ctx, certificate.cert());
        SSL_CTX_use_PrivateKey(m_ctx, certificate.key());
        m_server = std::make_unique<LoopbackServer>([this](int fd, int connection) { serve(fd, connection); });
    }
    ~RawTlsServer()
    {
        m_server.reset();
        SSL_CTX_free(m_ctx);
    }

    int port() const { return m_server->port(); }
    int connections() const { return m_server->connections(); }
    bool stopping() const { return m_server->stopping(); }

    // Reads one HTTP request (its headers and a Content-Length body); false when the peer
    // closed or failed, or the server stops.
    bool readRequest(SSL* ssl, int fd) const
    {
        std::string data;
        char buf[4096];
        for (;;) {
            std::size_t headerEnd = data.find("\r\n\r\n");
            if (headerEnd != std::string::npos) {
                std::size_t at = data.find("Content-Length: ");
                std::size_t length = at == std::string::npos ? 0 : std::stoul(data.substr(at + 16));
                if (data.size() >= headerEnd + 4 + length)
                    return true;
            }
            while (SSL_pending(ssl) == 0 && !readable(fd, 20))
                if (stopping())
                    return false;
            int n = SSL_read(ssl, buf, sizeof buf);
            if (n <= 0)
                return false;
            data.append(buf, static_cast<std::size_t>(n));
        }
    }

private:
    void serve(int fd, int connection)
    {
        SSL* ssl = SSL_new(m_ctx);
        SSL_set_fd(ssl, fd);
        if (SSL_accept(ssl) == 1)
            m_handler(ssl, fd, connection);
        SSL_free(ssl);
    }

    SSL_CTX* m_ctx;
    Handler m_handler;
    std::unique_ptr<LoopbackServer> m_server;
};

} // namespace vuka_test
