/*
 * Builds X.509 certificates in memory with OpenSSL. The authority constructor and makeLeaf follow
 * the same order: generate a key, fill a bare certificate with newCertificate, set the issuer
 * name, add the extensions and sign last. A null issuer in makeLeaf means the leaf signs itself,
 * which is how makeSelfSigned and issue share one path. The fail helper turns OpenSSL errors into
 * exceptions, while fromPem answers bad input with an empty Certificate.
 */
#include "platform/pki/Certificates.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <fstream>
#include <stdexcept>

namespace platform::pki {

namespace {

struct BioFree { void operator()(BIO* b) const { BIO_free(b); } };
using BioPtr = std::unique_ptr<BIO, BioFree>;

[[noreturn]] void fail(const std::string& what)
{
    throw std::runtime_error("test certificate: " + what);
}

// The context gives OpenSSL both certificates because some values are computed from them: "hash"
// reads the subject's public key, and "keyid:always" copies the issuer's subject key identifier.
// Both have to be in place before the call that needs them.
void addExtension(X509* cert, X509* issuer, int nid, const std::string& value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    if (ext == nullptr)
        fail("bad extension " + value);
    // X509_add_ext stores a copy, so the parsed extension still has to be freed here; -1 appends
    // it after those already present.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

void addNameEntry(X509_NAME* name, const char* field, const std::string& value)
{
    // The first -1 lets OpenSSL measure the string. The -1 and 0 that follow append the entry as a
    // new component, so the order of calls is the order within the subject.
    X509_NAME_add_entry_by_txt(name, field, MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(value.c_str()), -1,
                               -1, 0);
}

// Filled by position at both call sites, so swapping the two strings or the two times would still
// compile. The times are offsets in seconds from now.
struct Subject
{
    std::string commonName;
    std::string organization;
    long validFromSeconds;
    long validUntilSeconds;
};

// A certificate for key with a random positive serial, the subject and the validity set;
// extensions and the signature are the caller's.
std::shared_ptr<X509> newCertificate(EVP_PKEY* key, const Subject& subject)
{
    std::shared_ptr<X509> cert(X509_new(), X509_free);
    if (cert == nullptr)
        fail("out of memory");
    X509* x = cert.get();
    // Version numbers count from zero: 2 means X.509 v3, the version that permits extensions.
    X509_set_version(x, 2);
    unsigned char serial[16];
    if (RAND_bytes(serial, sizeof serial) != 1)
        fail("no random serial");
    // With the top bit clear the number fits 16 octets in DER without a leading zero octet; a
    // first byte of 0xC3 becomes 0x43.
    serial[0] &= 0x7f;
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(x));
    BN_free(bn);
    X509_gmtime_adj(X509_getm_notBefore(x), subject.validFromSeconds);
    X509_gmtime_adj(X509_getm_notAfter(x), subject.validUntilSeconds);
    // The key goes in before any extension, since the subject key identifier is a hash of it.
    X509_set_pubkey(x, key);
    X509_NAME* name = X509_get_subject_name(x);
    if (!subject.organization.empty())
        addNameEntry(name, "O", subject.organization);
    addNameEntry(name, "CN", subject.commonName);
    return cert;
}

// Must be the last step, because the signature covers the names, validity and extensions.
// X509_sign returns the signature length, so zero means failure.
void sign(X509* cert, EVP_PKEY* key)
{
    if (X509_sign(cert, key, EVP_sha256()) <= 0)
        fail("signing failed");
}

// A leaf certificate for key, signed by issuer (itself when issuer is null).
Certificate makeLeaf(const CertificateOptions& options, const Certificate* issuer)
{
    auto key = newKey();
    std::string commonName = options.commonName;
    if (commonName.empty())
        commonName = !options.dnsNames.empty()      ? options.dnsNames.front()
                     : !options.ipAddresses.empty() ? options.ipAddresses.front()
                                                    : "server";
    auto cert = newCertificate(
        key.get(), {commonName, options.organization, options.validFromSeconds, options.validUntilSeconds});
    X509* x = cert.get();
    X509* issuerCert = issuer != nullptr ? issuer->cert() : x;
    // Verifiers find the issuer by name, so this has to equal the issuer's subject exactly.
    X509_set_issuer_name(x, X509_get_subject_name(issuerCert));
    addExtension(x, issuerCert, NID_basic_constraints, "critical,CA:FALSE");
    if (!options.keyUsage.empty())
        addExtension(x, issuerCert, NID_key_usage, options.keyUsage);
    if (!options.extendedKeyUsage.empty())
        addExtension(x, issuerCert, NID_ext_key_usage, options.extendedKeyUsage);
    // This comes before the authority key identifier: for a self-signed leaf the issuer is x
    // itself, and "keyid:always" fails when the issuer has no subject key identifier.
    addExtension(x, issuerCert, NID_subject_key_identifier, "hash");
    addExtension(x, issuerCert, NID_authority_key_identifier, "keyid:always");
    std::string san;
    for (const std::string& dns : options.dnsNames)
        san += (san.empty() ? "DNS:" : ",DNS:") + dns;
    for (const std::string& ip : options.ipAddresses)
        san += (san.empty() ? "IP:" : ",IP:") + ip;
    if (!san.empty())
        addExtension(x, issuerCert, NID_subject_alt_name, san);
    sign(x, issuer != nullptr ? issuer->key() : key.get());
    return Certificate(std::move(cert), std::move(key));
}

template <typename Write>
std::string toPem(Write write)
{
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (bio == nullptr || write(bio.get()) != 1)
        fail("PEM encoding failed");
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &data);
    // The data pointer refers to memory owned by the BIO and is not null-terminated, so it is
    // copied by length before the BIO is freed.
    return std::string(data, static_cast<std::size_t>(length));
}

// The BIO reads the string in place without copying, so the text must outlive it.
BioPtr memoryBio(const std::string& text)
{
    return BioPtr(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
}

} // namespace

std::shared_ptr<EVP_PKEY> newKey()
{
    EVP_PKEY* key = EVP_EC_gen("P-256");
    if (key == nullptr)
        fail("key generation failed");
    return std::shared_ptr<EVP_PKEY>(key, EVP_PKEY_free);
}

Certificate::Certificate(std::shared_ptr<X509> cert, std::shared_ptr<EVP_PKEY> key)
    : m_cert(std::move(cert)), m_key(std::move(key))
{
}

Certificate Certificate::fromPem(const std::string& certificatePem, const std::string& privateKeyPem)
{
    BioPtr certBio = memoryBio(certificatePem);
    BioPtr keyBio = memoryBio(privateKeyPem);
    if (certBio == nullptr || keyBio == nullptr)
        return {};
    std::shared_ptr<X509> cert(PEM_read_bio_X509(certBio.get(), nullptr, nullptr, nullptr), X509_free);
    std::shared_ptr<EVP_PKEY> key(PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr), EVP_PKEY_free);
    if (cert == nullptr || key == nullptr || X509_check_private_key(cert.get(), key.get()) != 1)
        return {};
    return Certificate(std::move(cert), std::move(key));
}

std::string Certificate::certificatePem() const
{
    return toPem([this](BIO* bio) { return PEM_write_bio_X509(bio, m_cert.get()); });
}

std::string Certificate::privateKeyPem() const
{
    return toPem([this](BIO* bio) {
        // The null cipher writes the key without a passphrase, so fromPem can read it back.
        return PEM_write_bio_PrivateKey(bio, m_key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    });
}

bool Certificate::writeCertificatePem(const std::string& path) const
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << certificatePem();
    // Flushing before the test brings out write errors that buffering would hide; a failed open
    // leaves the stream in a failed state too.
    return static_cast<bool>(out.flush());
}

CertificateAuthority::CertificateAuthority(const std::string& commonName)
    : CertificateAuthority(commonName, Options{})
{
}

CertificateAuthority::CertificateAuthority(const std::string& commonName, const Options& options)
{
    auto key = newKey();
    auto cert =
        newCertificate(key.get(), {commonName, options.organization, options.validFromSeconds, options.validUntilSeconds});
    X509* x = cert.get();
    X509_set_issuer_name(x, X509_get_subject_name(x));
    addExtension(x, x, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(x, x, NID_key_usage, "critical,keyCertSign,cRLSign");
    addExtension(x, x, NID_subject_key_identifier, "hash");
    sign(x, key.get());
    m_ca = Certificate(std::move(cert), std::move(key));
}

// Only the presence of certificate and key is checked here. Issuing also needs a subject key
// identifier in the given certificate, or issue throws.
CertificateAuthority::CertificateAuthority(Certificate existing) : m_ca(std::move(existing))
{
    if (m_ca.isNull())
        fail("no authority certificate");
}

Certificate CertificateAuthority::issue(const CertificateOptions& options) const
{
    return makeLeaf(options, &m_ca);
}

Certificate makeSelfSigned(const CertificateOptions& options)
{
    return makeLeaf(options, nullptr);
}

} // namespace platform::pki
