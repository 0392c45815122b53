#include "TestPki.h"

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/ec.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <fstream>
#include <stdexcept>

namespace testpki {

namespace {

struct BioFree { void operator()(BIO* b) const { BIO_free(b); } };

std::string drain(BIO* bio)
{
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<std::size_t>(n));
}

void addExt(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer ? issuer : cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext)
        throw std::runtime_error("extension");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

} // namespace

Key makeKey()
{
    Key key(EVP_EC_gen("P-256"));
    if (!key)
        throw std::runtime_error("key");
    return key;
}

Cert makeCert(const std::string& commonName, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey, Usage usage)
{
    Cert cert(X509_new());
    X509_set_version(cert.get(), 2);
    unsigned char serial[8];
    RAND_bytes(serial, sizeof serial);
    serial[0] &= 0x7f;
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
    X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);
    X509_set_pubkey(cert.get(), key);
    addExt(cert.get(), issuer, NID_subject_key_identifier, "hash");
    if (issuer)
        addExt(cert.get(), issuer, NID_authority_key_identifier, "keyid");
    switch (usage) {
    case Usage::Ca:
        addExt(cert.get(), issuer, NID_basic_constraints, "critical,CA:TRUE");
        addExt(cert.get(), issuer, NID_key_usage, "critical,keyCertSign,cRLSign");
        break;
    case Usage::CodeSigning:
        addExt(cert.get(), issuer, NID_basic_constraints, "CA:FALSE");
        addExt(cert.get(), issuer, NID_key_usage, "critical,digitalSignature");
        addExt(cert.get(), issuer, NID_ext_key_usage, "codeSigning");
        break;
    case Usage::EmailProtection:
        addExt(cert.get(), issuer, NID_basic_constraints, "CA:FALSE");
        addExt(cert.get(), issuer, NID_key_usage, "critical,digitalSignature");
        addExt(cert.get(), issuer, NID_ext_key_usage, "emailProtection");
        break;
    case Usage::NoExtendedUsage:
        addExt(cert.get(), issuer, NID_basic_constraints, "CA:FALSE");
        addExt(cert.get(), issuer, NID_key_usage, "critical,digitalSignature");
        break;
    case Usage::ServerAuth:
        addExt(cert.get(), issuer, NID_basic_constraints, "CA:FALSE");
        addExt(cert.get(), issuer, NID_key_usage, "critical,digitalSignature,keyEncipherment");
        addExt(cert.get(), issuer, NID_ext_key_usage, "serverAuth");
        addExt(cert.get(), issuer, NID_subject_alt_name, "IP:127.0.0.1");
        break;
    }
    if (X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()) == 0)
        throw std::runtime_error("sign");
    return cert;
}

std::string toPem(X509* cert)
{
    std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509(bio.get(), cert);
    return drain(bio.get());
}

std::string toPem(EVP_PKEY* key)
{
    std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
    PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
    return drain(bio.get());
}

std::string signDetached(std::string_view data, X509* cert, EVP_PKEY* key, X509* second,
                         EVP_PKEY* secondKey, const EVP_MD* digest)
{
    const unsigned flags = CMS_DETACHED | CMS_BINARY | CMS_PARTIAL;
    CMS_ContentInfo* cms = CMS_sign(nullptr, nullptr, nullptr, nullptr, flags);
    if (!cms || !CMS_add1_signer(cms, cert, key, digest, 0))
        throw std::runtime_error("cms signer");
    if (second && !CMS_add1_signer(cms, second, secondKey, digest, 0))
        throw std::runtime_error("cms second signer");
    std::unique_ptr<BIO, BioFree> in(BIO_new_mem_buf(data.data(), static_cast<int>(data.size())));
    if (!CMS_final(cms, in.get(), nullptr, flags))
        throw std::runtime_error("cms final");
    std::unique_ptr<BIO, BioFree> out(BIO_new(BIO_s_mem()));
    i2d_CMS_bio(out.get(), cms);
    CMS_ContentInfo_free(cms);
    return drain(out.get());
}

Publisher::Publisher(Usage signerUsage, const std::string& name)
    : caKey(makeKey()), ca(makeCert(name + " CA", caKey.get(), nullptr, nullptr, Usage::Ca)),
      signerKey(makeKey()),
      signer(makeCert(name + " Code", signerKey.get(), ca.get(), caKey.get(), signerUsage))
{
}

void Publisher::writeCa(const std::filesystem::path& file) const
{
    writeFile(file, toPem(ca.get()));
}

std::string elfProgram(std::string_view version, std::string_view tag)
{
    std::string f(64, '\0');
    auto put = [&f](std::size_t at, std::uint64_t v, int bytes) {
        if (f.size() < at + static_cast<std::size_t>(bytes))
            f.resize(at + static_cast<std::size_t>(bytes), '\0');
        for (int i = 0; i < bytes; ++i)
            f[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xff);
    };
    f.replace(0, 7, std::string("\x7f" "ELF\x02\x01\x01", 7));
    put(16, 2, 2);  // executable
    put(18, 62, 2); // x86-64
    put(20, 1, 4);
    put(52, 64, 2);
    std::uint16_t numbers[4] = {};
    std::size_t noteSize = 0;
    if (!version.empty()) {
        std::string v(version);
        std::size_t at = 0;
        for (int i = 0; i < 4; ++i) {
            const std::size_t dot = v.find('.', at);
            numbers[i] = static_cast<std::uint16_t>(std::stoi(v.substr(at, dot - at)));
            at = dot + 1;
        }
        put(64, 5, 4);
        put(68, 8, 4);
        put(72, 1, 4);
        f.resize(76);
        f += std::string("VUKA\0\0\0\0", 8);
        for (int i = 0; i < 4; ++i)
            put(84 + 2 * static_cast<std::size_t>(i), numbers[i], 2);
        noteSize = 28;
    }
    f.resize(96, '\0');
    put(40, 96, 8);  // section headers
    put(58, 64, 2);
    put(60, 2, 2);
    f.resize(96 + 128, '\0');
    put(96 + 64 + 4, 7, 4);          // SHT_NOTE
    put(96 + 64 + 0x18, 64, 8);       // offset
    put(96 + 64 + 0x20, noteSize, 8); // size
    f += tag;
    return f;
}

void writeFile(const std::filesystem::path& file, std::string_view bytes)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace testpki
