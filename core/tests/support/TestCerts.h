#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>
#include <vector>

// Certificates for TLS tests, made in memory with OpenSSL: a private CA, server
// certificates it issues (valid, expired, for another host) and self-signed ones.
namespace vuka_test {

struct CertOptions
{
    std::string commonName = "localhost";
    std::vector<std::string> dnsNames = {"localhost"};
    std::vector<std::string> ipAddresses = {"127.0.0.1"};
    long validFromSeconds = -3600;   // relative to now
    long validUntilSeconds = 86400;  // relative to now
};

class TestCertificate
{
public:
    TestCertificate() = default;
    TestCertificate(std::shared_ptr<X509> cert, std::shared_ptr<EVP_PKEY> key);

    X509* cert() const { return m_cert.get(); }
    EVP_PKEY* key() const { return m_key.get(); }
    std::string certPem() const;
    std::string keyPem() const;
    // Writes the certificate (PEM) to a file; false on failure.
    bool writeCertPem(const std::string& path) const;

private:
    std::shared_ptr<X509> m_cert;
    std::shared_ptr<EVP_PKEY> m_key;
};

class TestCertificateAuthority
{
public:
    explicit TestCertificateAuthority(const std::string& commonName = "Vuka Test CA");

    const TestCertificate& certificate() const { return m_ca; }
    // A server certificate signed by this CA.
    TestCertificate issue(const CertOptions& options = {}) const;

private:
    TestCertificate m_ca;
};

// A server certificate that signs itself (trusted by nobody).
TestCertificate makeSelfSigned(const CertOptions& options = {});

} // namespace vuka_test
