#pragma once

// Certificates for tests and local test peers, made with OpenSSL at run time: a private
// certificate authority and server certificates that it issues. Never for production.

#include <memory>
#include <string>
#include <vector>

namespace platform::stream {

struct TestCertificate {
    std::string certificatePem;
    std::string privateKeyPem;
};

class TestCertificateAuthority
{
public:
    explicit TestCertificateAuthority(const std::string& commonName = "Vuka Test CA");
    ~TestCertificateAuthority();
    TestCertificateAuthority(const TestCertificateAuthority&) = delete;
    TestCertificateAuthority& operator=(const TestCertificateAuthority&) = delete;

    const std::string& certificatePem() const { return m_certificatePem; }

    // A server certificate (P-256 key, valid from an hour ago for a day) for the given
    // DNS names and IP addresses, signed by this authority.
    TestCertificate issueServerCertificate(const std::vector<std::string>& dnsNames,
                                           const std::vector<std::string>& ipAddresses) const;

    // Writes the authority's certificate as a PEM file; false on failure.
    bool writeCertificateFile(const std::string& path) const;

private:
    struct Keys;
    std::unique_ptr<Keys> m_keys;
    std::string m_certificatePem;
};

} // namespace platform::stream
