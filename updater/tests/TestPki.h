#pragma once

#include "platform/pki/Certificates.h"

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <filesystem>
#include <string>
#include <string_view>

// Code-signing certificates, CMS signatures and program files made on the fly for the tests.
namespace testpki {

enum class Usage { CodeSigning, EmailProtection, NoExtendedUsage, ServerAuth };

// What a leaf certificate for usage looks like. ServerAuth certificates name 127.0.0.1.
platform::pki::CertificateOptions leafOptions(const std::string& commonName, Usage usage);

// A detached DER CMS signature of data by one or two signers.
std::string signDetached(std::string_view data, X509* cert, EVP_PKEY* key, X509* second = nullptr,
                         EVP_PKEY* secondKey = nullptr, const EVP_MD* digest = EVP_sha256());

// A publisher CA with one signer under it.
struct Publisher
{
    explicit Publisher(Usage signerUsage = Usage::CodeSigning, const std::string& name = "Test Publisher");
    platform::pki::CertificateAuthority authority;
    platform::pki::Certificate signer;
    std::string sign(std::string_view data) const { return signDetached(data, signer.cert(), signer.key()); }
    // A further certificate from this publisher's CA.
    platform::pki::Certificate issue(const std::string& commonName, Usage usage) const;
    void writeCa(const std::filesystem::path& file) const;
};

// A minimal ELF file with a version note (none when version is empty) and a tag that
// makes files differ.
std::string elfProgram(std::string_view version, std::string_view tag = {});

void writeFile(const std::filesystem::path& file, std::string_view bytes);

} // namespace testpki
