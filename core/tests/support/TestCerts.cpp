/*
 * Makes X.509 certificates with fresh P-256 keys in memory and exports them as PEM. The authority,
 * the certificates it issues and the self-signed ones all go through makeCert, which fills in the
 * fields, adds the extensions and signs last. Certificates and keys sit in shared pointers that
 * call OpenSSL's free functions, so copies of a TestCertificate share the same objects.
 */
#include "TestCerts.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <fstream>
#include <stdexcept>

namespace vuka_test {

namespace {

std::shared_ptr<EVP_PKEY> newKey()
{
    EVP_PKEY* key = EVP_EC_gen("P-256");
    if (key == nullptr)
        throw std::runtime_error("EC key generation failed");
    return std::shared_ptr<EVP_PKEY>(key, EVP_PKEY_free);
}

void addExtension(X509* cert, X509* issuer, int nid, const std::string& value)
{
    // The context names issuer and subject because "hash" and "keyid" values are computed from
    // those certificates rather than taken from the text.
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    if (ext == nullptr)
        throw std::runtime_error("bad certificate extension " + value);
    // Adds a copy at the end of the list, so the extension made here must still be freed.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// Builds and signs one certificate. A null issuer makes it self-signed.
std::shared_ptr<X509> makeCert(const std::string& commonName, EVP_PKEY* key, const TestCertificate* issuer,
                               bool isCa, const CertOptions& options)
{
    std::shared_ptr<X509> cert(X509_new(), X509_free);
    X509* x = cert.get();
    // Versions count from zero, so 2 means X.509 v3, the version that allows extensions.
    X509_set_version(x, 2);
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    // Clearing the top bit (0xff becomes 0x7f) keeps the serial within 16 bytes when encoded;
    // otherwise DER would put a zero byte in front to keep it positive.
    serial[0] &= 0x7f;
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(x));
    BN_free(bn);
    // Both limits are offsets from now, so a negative validUntilSeconds yields a certificate that
    // has already expired.
    X509_gmtime_adj(X509_getm_notBefore(x), options.validFromSeconds);
    X509_gmtime_adj(X509_getm_notAfter(x), options.validUntilSeconds);
    X509_set_pubkey(x, key);
    X509_NAME* name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Vuka Tests"), -1,
                               -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName.c_str()),
                               -1, -1, 0);
    // Without an issuer the certificate names itself as issuer and is signed with its own key.
    X509* issuerCert = issuer != nullptr ? issuer->cert() : x;
    EVP_PKEY* issuerKey = issuer != nullptr ? issuer->key() : key;
    X509_set_issuer_name(x, X509_get_subject_name(issuerCert));

    // The order matters: the authority identifier is taken from the issuer's subject key
    // identifier, and for a self-signed certificate the issuer is x itself. The public key must be
    // set by now too, as "hash" is computed from it.
    addExtension(x, issuerCert, NID_subject_key_identifier, "hash");
    addExtension(x, issuerCert, NID_authority_key_identifier, "keyid:always");
    if (isCa) {
        addExtension(x, issuerCert, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(x, issuerCert, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        addExtension(x, issuerCert, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(x, issuerCert, NID_key_usage, "critical,digitalSignature,keyEncipherment");
        addExtension(x, issuerCert, NID_ext_key_usage, "serverAuth");
        std::string san;
        for (const std::string& dns : options.dnsNames)
            san += (san.empty() ? "DNS:" : ",DNS:") + dns;
        for (const std::string& ip : options.ipAddresses)
            san += (san.empty() ? "IP:" : ",IP:") + ip;
        if (!san.empty())
            addExtension(x, issuerCert, NID_subject_alt_name, san);
    }
    // The signature covers the fields and extensions set above, so a later change to them would
    // invalidate it.
    if (X509_sign(x, issuerKey, EVP_sha256()) == 0)
        throw std::runtime_error("certificate signing failed");
    return cert;
}

template <typename Write>
std::string toPem(Write write)
{
    BIO* bio = BIO_new(BIO_s_mem());
    write(bio);
    char* data = nullptr;
    long length = BIO_get_mem_data(bio, &data);
    // The data pointer belongs to the BIO, so the text is copied before the BIO is freed.
    std::string pem(data, static_cast<std::size_t>(length));
    BIO_free(bio);
    return pem;
}

} // namespace

TestCertificate::TestCertificate(std::shared_ptr<X509> cert, std::shared_ptr<EVP_PKEY> key)
    : m_cert(std::move(cert)), m_key(std::move(key))
{
}

std::string TestCertificate::certPem() const
{
    return toPem([this](BIO* bio) { PEM_write_bio_X509(bio, m_cert.get()); });
}

std::string TestCertificate::keyPem() const
{
    return toPem([this](BIO* bio) {
        // No cipher is passed, so the private key is written unencrypted.
        PEM_write_bio_PrivateKey(bio, m_key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    });
}

bool TestCertificate::writeCertPem(const std::string& path) const
{
    std::ofstream out(path, std::ios::binary);
    out << certPem();
    // A path that cannot be opened leaves the stream failed, which gives false here.
    return static_cast<bool>(out);
}

TestCertificateAuthority::TestCertificateAuthority(const std::string& commonName)
{
    auto key = newKey();
    CertOptions options;
    // 864000 seconds, ten times the default lifetime of an issued certificate, so the CA outlasts
    // those. The host names in options go unused, as makeCert adds them only to non-CA
    // certificates.
    options.validUntilSeconds = 10L * 86400;
    m_ca = TestCertificate(makeCert(commonName, key.get(), nullptr, true, options), key);
}

TestCertificate TestCertificateAuthority::issue(const CertOptions& options) const
{
    auto key = newKey();
    return TestCertificate(makeCert(options.commonName, key.get(), &m_ca, false, options), key);
}

TestCertificate makeSelfSigned(const CertOptions& options)
{
    auto key = newKey();
    // The null issuer makes it sign itself, and the false flag marks it CA:FALSE, so it has the
    // same extensions as an issued server certificate.
    return TestCertificate(makeCert(options.commonName, key.get(), nullptr, false, options), key);
}

} // namespace vuka_test
