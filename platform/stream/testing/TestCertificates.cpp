/*
 * Builds a throwaway certificate authority in memory and lets it sign server certificates. Both
 * kinds start from the same steps, a fresh P-256 key and a certificate body with serial, validity
 * and subject. The caller then sets the issuer, adds the extensions and signs last. The
 * authority's key and certificate stay in m_keys for the life of the object, and issuing just
 * reads them. Results leave as PEM text, and a failed check throws std::runtime_error.
 */
#include "platform/stream/TestCertificates.h"

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <fstream>
#include <stdexcept>

namespace platform::stream {

namespace {

struct PkeyDeleter { void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); } };
struct X509Deleter { void operator()(X509* x) const { X509_free(x); } };
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyDeleter>;
using X509Ptr = std::unique_ptr<X509, X509Deleter>;

void check(bool ok, const char* what)
{
    if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

PkeyPtr newKey()
{
    PkeyPtr key(EVP_EC_gen("P-256"));
    check(key != nullptr, "key generation failed");
    return key;
}

void addExtension(X509* cert, X509* issuer, int nid, const std::string& value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    check(ext != nullptr, "bad extension");
    // X509_add_ext stores a copy, so ext is still owned here and must be freed; -1 appends it
    // after the existing extensions.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

X509Ptr newCertificate(EVP_PKEY* key, const std::string& commonName)
{
    X509Ptr cert(X509_new());
    check(cert != nullptr, "X509_new failed");
    // The version field counts from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert.get(), 2);
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    // Keeps the serial below 2^127, so its DER form needs no extra leading zero byte: a first byte
    // of 0xF3 becomes 0x73.
    serial[0] &= 0x7F;
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
    return cert;
}

std::string toPem(X509* cert)
{
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    char* data = nullptr;
    long n = BIO_get_mem_data(bio, &data);
    // data points into the BIO's own buffer and has no terminator, so the text is copied by length
    // before BIO_free.
    std::string pem(data, static_cast<std::size_t>(n));
    BIO_free(bio);
    return pem;
}

std::string toPem(EVP_PKEY* key)
{
    BIO* bio = BIO_new(BIO_s_mem());
    // The null cipher writes the key unencrypted, so it loads without a passphrase.
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    long n = BIO_get_mem_data(bio, &data);
    std::string pem(data, static_cast<std::size_t>(n));
    BIO_free(bio);
    return pem;
}

} // namespace

struct TestCertificateAuthority::Keys {
    PkeyPtr key;
    X509Ptr cert;
};

TestCertificateAuthority::TestCertificateAuthority(const std::string& commonName) : m_keys(new Keys)
{
    m_keys->key = newKey();
    m_keys->cert = newCertificate(m_keys->key.get(), commonName);
    X509* cert = m_keys->cert.get();
    X509_set_issuer_name(cert, X509_get_subject_name(cert));
    addExtension(cert, cert, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(cert, cert, NID_key_usage, "critical,keyCertSign,cRLSign");
    // The hash is taken from the public key already set in cert. Issued certificates copy this
    // identifier into their authority key identifier, and keyid:always fails without it.
    addExtension(cert, cert, NID_subject_key_identifier, "hash");
    check(X509_sign(cert, m_keys->key.get(), EVP_sha256()) > 0, "signing the CA failed");
    m_certificatePem = toPem(cert);
}

// Defined here because destroying m_keys needs the complete Keys type.
TestCertificateAuthority::~TestCertificateAuthority() = default;

TestCertificate TestCertificateAuthority::issueServerCertificate(const std::vector<std::string>& dnsNames,
                                                                 const std::vector<std::string>& ipAddresses) const
{
    PkeyPtr key = newKey();
    std::string cn = dnsNames.empty() ? (ipAddresses.empty() ? "server" : ipAddresses.front()) : dnsNames.front();
    X509Ptr cert = newCertificate(key.get(), cn);
    X509_set_issuer_name(cert.get(), X509_get_subject_name(m_keys->cert.get()));
    std::string san;
    for (const auto& d : dnsNames) san += (san.empty() ? "" : ",") + std::string("DNS:") + d;
    for (const auto& ip : ipAddresses) san += (san.empty() ? "" : ",") + std::string("IP:") + ip;
    addExtension(cert.get(), m_keys->cert.get(), NID_basic_constraints, "critical,CA:FALSE");
    addExtension(cert.get(), m_keys->cert.get(), NID_key_usage, "critical,digitalSignature");
    addExtension(cert.get(), m_keys->cert.get(), NID_ext_key_usage, "serverAuth");
    addExtension(cert.get(), m_keys->cert.get(), NID_authority_key_identifier, "keyid:always");
    if (!san.empty()) addExtension(cert.get(), m_keys->cert.get(), NID_subject_alt_name, san);
    // The signature covers the names and extensions, so nothing may change in the certificate
    // after this.
    check(X509_sign(cert.get(), m_keys->key.get(), EVP_sha256()) > 0, "signing the certificate failed");
    return {toPem(cert.get()), toPem(key.get())};
}

bool TestCertificateAuthority::writeCertificateFile(const std::string& path) const
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << m_certificatePem;
    // Flushing first makes a buffered write error, as well as a failed open, show in the result.
    return static_cast<bool>(out.flush());
}

} // namespace platform::stream
