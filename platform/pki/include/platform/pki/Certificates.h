#pragma once

// Certificates for tests and local test peers, made with OpenSSL at run time: a private
// certificate authority (EC P-256, SHA-256 signatures), the leaf certificates it issues
// and self-signed leaves. Never for production.

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>
#include <vector>

namespace platform::pki {

// What a leaf certificate is for and how long it is valid. Times are seconds relative to
// now, so a negative validUntilSeconds makes an expired certificate.
struct CertificateOptions
{
    // Empty: the first DNS name, else the first IP address, else "server".
    std::string commonName;
    // Added as the subject's O when not empty.
    std::string organization;
    std::vector<std::string> dnsNames = {"localhost"};
    std::vector<std::string> ipAddresses = {"127.0.0.1"};
    long validFromSeconds = -3600;
    long validUntilSeconds = 86400;
    // OpenSSL extension values; an empty extendedKeyUsage leaves the extension out.
    std::string keyUsage = "critical,digitalSignature,keyEncipherment";
    std::string extendedKeyUsage = "serverAuth";
};

// A certificate with its private key; copies share both.
class Certificate
{
public:
    Certificate() = default;
    Certificate(std::shared_ptr<X509> cert, std::shared_ptr<EVP_PKEY> key);

    // Reads a certificate and its key from PEM text; an empty Certificate when either does
    // not parse or the key does not belong to the certificate.
    static Certificate fromPem(const std::string& certificatePem, const std::string& privateKeyPem);

    bool isNull() const { return m_cert == nullptr || m_key == nullptr; }
    X509* cert() const { return m_cert.get(); }
    EVP_PKEY* key() const { return m_key.get(); }

    std::string certificatePem() const;
    std::string privateKeyPem() const;
    // Writes the certificate (PEM) to a file; false on failure.
    bool writeCertificatePem(const std::string& path) const;

private:
    std::shared_ptr<X509> m_cert;
    std::shared_ptr<EVP_PKEY> m_key;
};

// A self-signed certificate authority that issues leaf certificates.
class CertificateAuthority
{
public:
    struct Options
    {
        std::string organization;
        long validFromSeconds = -3600;
        long validUntilSeconds = 10L * 86400;
    };

    explicit CertificateAuthority(const std::string& commonName = "Vuka Test CA");
    CertificateAuthority(const std::string& commonName, const Options& options);
    // Uses an existing authority certificate and its key.
    explicit CertificateAuthority(Certificate existing);

    const Certificate& certificate() const { return m_ca; }
    // Throws std::runtime_error when OpenSSL fails.
    Certificate issue(const CertificateOptions& options = {}) const;

private:
    Certificate m_ca;
};

// A new EC P-256 key. Throws std::runtime_error when OpenSSL fails.
std::shared_ptr<EVP_PKEY> newKey();

// A leaf certificate that signs itself (trusted by nobody).
Certificate makeSelfSigned(const CertificateOptions& options = {});

} // namespace platform::pki
