/*
 * Makes the certificates, detached CMS signatures and small ELF files that the updater tests
 * install and serve. A Publisher first creates its CA and then issues its signer from it with the
 * options of leafOptions(); sign() runs data through signDetached(), and writeCa() stores the CA
 * certificate for the code that checks signatures. elfProgram() lays out just enough of a 64-bit
 * ELF file for a version to be read back from it.
 */
#include "TestPki.h"

#include <openssl/bio.h>
#include <openssl/cms.h>

#include <fstream>
#include <stdexcept>

namespace testpki {

namespace {

struct BioFree { void operator()(BIO* b) const { BIO_free(b); } };

// Returns a copy, as BIO_get_mem_data only lends a pointer into the BIO, which dies with it.
std::string drain(BIO* bio)
{
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<std::size_t>(n));
}

} // namespace

platform::pki::CertificateOptions leafOptions(const std::string& commonName, Usage usage)
{
    platform::pki::CertificateOptions options;
    options.commonName = commonName;
    // Host names and addresses are emptied so that no default ends up in a signing certificate;
    // ServerAuth alone puts an address back.
    options.dnsNames.clear();
    options.ipAddresses.clear();
    options.keyUsage = "critical,digitalSignature";
    switch (usage) {
    case Usage::CodeSigning:
        options.extendedKeyUsage = "codeSigning";
        break;
    case Usage::EmailProtection:
        options.extendedKeyUsage = "emailProtection";
        break;
    case Usage::NoExtendedUsage:
        options.extendedKeyUsage.clear();
        break;
    case Usage::ServerAuth:
        options.keyUsage = "critical,digitalSignature,keyEncipherment";
        options.extendedKeyUsage = "serverAuth";
        options.ipAddresses = {"127.0.0.1"};
        break;
    }
    return options;
}

std::string signDetached(std::string_view data, X509* cert, EVP_PKEY* key, X509* second,
                         EVP_PKEY* secondKey, const EVP_MD* digest)
{
    // CMS_PARTIAL keeps the structure open, so that signers can be added before CMS_final digests
    // the data. CMS_BINARY prevents the translation of line ends, which would change the signed
    // bytes, and CMS_DETACHED leaves the data out of the result.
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

// issue() uses authority, so authority must stay declared before signer: members are built in the
// order of their declaration.
Publisher::Publisher(Usage signerUsage, const std::string& name)
    : authority(name + " CA"), signer(issue(name + " Code", signerUsage))
{
}

platform::pki::Certificate Publisher::issue(const std::string& commonName, Usage usage) const
{
    return authority.issue(leafOptions(commonName, usage));
}

void Publisher::writeCa(const std::filesystem::path& file) const
{
    writeFile(file, authority.certificate().certificatePem());
}

// Layout: the ELF header at 0 to 63, the version note at 64 to 91, two section headers from 96 and
// the tag from 224. With an empty version the note section is still listed, but with size 0. A
// version must have four numeric parts, or stoi throws or reads the wrong part.
std::string elfProgram(std::string_view version, std::string_view tag)
{
    std::string f(64, '\0');
    // Stores the low bytes of v with the least significant first and grows the string where
    // needed: put(18, 62, 2) writes 3e 00.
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
            // In the last part find returns npos, so substr takes the rest of the text. at then
            // wraps round to 0, which does no harm as the loop ends there.
            const std::size_t dot = v.find('.', at);
            numbers[i] = static_cast<std::uint16_t>(std::stoi(v.substr(at, dot - at)));
            at = dot + 1;
        }
        // The note header: a name of 5 bytes (VUKA and its zero), a description of 8 bytes (four
        // 16-bit numbers) and type 1. The name is padded to 8 bytes, so the numbers start at 64 +
        // 12 + 8 = 84.
        put(64, 5, 4);
        put(68, 8, 4);
        put(72, 1, 4);
        f.resize(76);
        f += std::string("VUKA\0\0\0\0", 8);
        for (int i = 0; i < 4; ++i)
            put(84 + 2 * static_cast<std::size_t>(i), numbers[i], 2);
        // 12 bytes of header, 8 of padded name and 8 of numbers.
        noteSize = 28;
    }
    f.resize(96, '\0');
    // The header now points to two section headers of 64 bytes each at offset 96. The first stays
    // zero, as ELF reserves it; the second describes the note.
    put(40, 96, 8);  // section headers
    put(58, 64, 2);
    put(60, 2, 2);
    f.resize(96 + 128, '\0');
    put(96 + 64 + 4, 7, 4);          // SHT_NOTE
    put(96 + 64 + 0x18, 64, 8);       // offset
    put(96 + 64 + 0x20, noteSize, 8); // size
    // Beyond what the headers describe, so the tag changes the bytes, and with them the signature,
    // but not the version.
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
