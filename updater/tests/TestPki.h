#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

// Keys, certificates and CMS signatures made on the fly for the tests.
namespace testpki {

struct KeyFree { void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); } };
struct CertFree { void operator()(X509* c) const { X509_free(c); } };
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

enum class Usage { Ca, CodeSigning, EmailProtection, NoExtendedUsage, ServerAuth };

Key makeKey();
// Self-signed when issuer is null. ServerAuth certificates name 127.0.0.1.
Cert makeCert(const std::string& commonName, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey, Usage usage);
std::string toPem(X509* cert);
std::string toPem(EVP_PKEY* key);

// A detached DER CMS signature of data by one or two signers.
std::string signDetached(std::string_view data, X509* cert, EVP_PKEY* key, X509* second = nullptr,
                         EVP_PKEY* secondKey = nullptr, const EVP_MD* digest = EVP_sha256());

// A publisher CA with one signer under it.
struct Publisher
{
    explicit Publisher(Usage signerUsage = Usage::CodeSigning, const std::string& name = "Test Publisher");
    Key caKey;
    Cert ca;
    Key signerKey;
    Cert signer;
    std::string sign(std::string_view data) const { return signDetached(data, signer.get(), signerKey.get()); }
    void writeCa(const std::filesystem::path& file) const;
};

// A minimal ELF file with a version note (none when version is empty) and a tag that
// makes files differ.
std::string elfProgram(std::string_view version, std::string_view tag = {});

void writeFile(const std::filesystem::path& file, std::string_view bytes);

} // namespace testpki
