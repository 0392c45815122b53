#include "brokersim/Certificates.h"

#include "platform/base/AtomicFile.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <stdexcept>
#include <sys/stat.h>

namespace brokersim {
namespace {

struct PkeyFree { void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); } };
struct X509Free { void operator()(X509* p) const { X509_free(p); } };
struct BioFree { void operator()(BIO* p) const { BIO_free(p); } };
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;
using X509Ptr = std::unique_ptr<X509, X509Free>;
using BioPtr = std::unique_ptr<BIO, BioFree>;

[[noreturn]] void fail(const std::string& what)
{
    throw std::runtime_error("certificate setup: " + what);
}

PkeyPtr newKey()
{
    PkeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    if (!key)
        fail("key generation failed");
    return key;
}

void addExtension(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext)
        fail(std::string("bad extension ") + value);
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

void setSerial(X509* cert)
{
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        fail("no random serial");
    bytes[0] &= 0x7f; // positive
    BIGNUM* bn = BN_bin2bn(bytes, sizeof bytes, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert));
    BN_free(bn);
}

X509Ptr newCertificate(EVP_PKEY* subjectKey, const std::string& commonName, long from, long to)
{
    X509Ptr cert(X509_new());
    if (!cert)
        fail("out of memory");
    X509_set_version(cert.get(), 2);
    setSerial(cert.get());
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), from);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), to);
    X509_set_pubkey(cert.get(), subjectKey);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("Broker Simulator"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
    return cert;
}

std::string toPem(X509* cert)
{
    BioPtr bio(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509(bio.get(), cert);
    char* data = nullptr;
    long len = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(len));
}

std::string toPem(EVP_PKEY* key)
{
    BioPtr bio(BIO_new(BIO_s_mem()));
    PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    long len = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(len));
}

void writeFile(const std::filesystem::path& path, const std::string& bytes, bool secret)
{
    if (!platform::writeFileAtomically(path, bytes))
        fail("cannot write " + path.string());
    ::chmod(path.c_str(), secret ? 0600 : 0644);
}

} // namespace

struct TestAuthority::Keys
{
    PkeyPtr key;
    X509Ptr cert;
};

TestAuthority::TestAuthority(std::unique_ptr<Keys> keys, std::filesystem::path folder)
    : m_keys(std::move(keys)), m_folder(std::move(folder)), m_caFile(m_folder / "ca.pem")
{
}

TestAuthority::TestAuthority(TestAuthority&&) noexcept = default;
TestAuthority& TestAuthority::operator=(TestAuthority&&) noexcept = default;
TestAuthority::~TestAuthority() = default;

TestAuthority TestAuthority::loadOrCreate(const std::filesystem::path& folder)
{
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    ::chmod(folder.c_str(), 0700);

    auto keys = std::make_unique<Keys>();
    const auto certText = platform::readWholeFile(folder / "ca.pem");
    const auto keyText = platform::readWholeFile(folder / "ca-key.pem");
    if (certText && keyText) {
        BioPtr certBio(BIO_new_mem_buf(certText->data(), static_cast<int>(certText->size())));
        BioPtr keyBio(BIO_new_mem_buf(keyText->data(), static_cast<int>(keyText->size())));
        keys->cert.reset(PEM_read_bio_X509(certBio.get(), nullptr, nullptr, nullptr));
        keys->key.reset(PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr));
        // A stored authority that expires within a day is replaced.
        if (keys->cert && keys->key && X509_check_private_key(keys->cert.get(), keys->key.get()) == 1
            && X509_cmp_time(X509_get0_notAfter(keys->cert.get()), nullptr) > 0) {
            time_t soon = time(nullptr) + 86400;
            if (X509_cmp_time(X509_get0_notAfter(keys->cert.get()), &soon) > 0)
                return TestAuthority(std::move(keys), folder);
        }
        keys = std::make_unique<Keys>();
    }

    keys->key = newKey();
    keys->cert = newCertificate(keys->key.get(), "Broker Simulator Test CA", -3600, 3650L * 86400);
    X509_set_issuer_name(keys->cert.get(), X509_get_subject_name(keys->cert.get()));
    addExtension(keys->cert.get(), keys->cert.get(), NID_basic_constraints, "critical,CA:TRUE");
    addExtension(keys->cert.get(), keys->cert.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    addExtension(keys->cert.get(), keys->cert.get(), NID_subject_key_identifier, "hash");
    if (X509_sign(keys->cert.get(), keys->key.get(), EVP_sha256()) <= 0)
        fail("cannot sign the authority");
    writeFile(folder / "ca-key.pem", toPem(keys->key.get()), true);
    writeFile(folder / "ca.pem", toPem(keys->cert.get()), false);
    return TestAuthority(std::move(keys), folder);
}

std::pair<std::filesystem::path, std::filesystem::path>
TestAuthority::issue(const CertificateRequest& request, const std::string& stem) const
{
    PkeyPtr key = newKey();
    X509Ptr cert = newCertificate(key.get(), request.commonName, request.validFromSeconds,
                                  request.validToSeconds);
    X509_set_issuer_name(cert.get(), X509_get_subject_name(m_keys->cert.get()));
    addExtension(cert.get(), m_keys->cert.get(), NID_basic_constraints, "critical,CA:FALSE");
    addExtension(cert.get(), m_keys->cert.get(), NID_key_usage, "critical,digitalSignature,keyEncipherment");
    addExtension(cert.get(), m_keys->cert.get(), NID_ext_key_usage, "serverAuth");
    addExtension(cert.get(), m_keys->cert.get(), NID_subject_key_identifier, "hash");
    addExtension(cert.get(), m_keys->cert.get(), NID_authority_key_identifier, "keyid:always");
    std::string san;
    for (const auto& dns : request.dnsNames)
        san += (san.empty() ? "DNS:" : ",DNS:") + dns;
    for (const auto& ip : request.ipAddresses)
        san += (san.empty() ? "IP:" : ",IP:") + ip;
    if (!san.empty())
        addExtension(cert.get(), m_keys->cert.get(), NID_subject_alt_name, san.c_str());
    if (X509_sign(cert.get(), m_keys->key.get(), EVP_sha256()) <= 0)
        fail("cannot sign " + stem);

    const auto certPath = m_folder / (stem + ".pem");
    const auto keyPath = m_folder / (stem + "-key.pem");
    writeFile(keyPath, toPem(key.get()), true);
    writeFile(certPath, toPem(cert.get()), false);
    return {certPath, keyPath};
}

} // namespace brokersim
