/*
 * Keeps a test certificate authority in a folder and issues certificates from it. loadOrCreate
 * reuses the stored pair if loadAuthority accepts it, and otherwise creates and stores a new one.
 * issue then signs with the authority held in memory and writes the certificate and its key beside
 * it as PEM files. A failed write throws.
 */
#include "brokersim/Certificates.h"

#include "platform/base/AtomicFile.h"
#include "platform/pki/Certificates.h"

#include <openssl/x509.h>

#include <ctime>
#include <stdexcept>
#include <sys/stat.h>

namespace brokersim {
namespace {

const char* const kOrganization = "Broker Simulator";

[[noreturn]] void fail(const std::string& what)
{
    throw std::runtime_error("certificate setup: " + what);
}

void writeFile(const std::filesystem::path& path, const std::string& bytes, bool secret)
{
    if (!platform::writeFileAtomically(path, bytes))
        fail("cannot write " + path.string());
    ::chmod(path.c_str(), secret ? 0600 : 0644);
}

// The stored authority when both files load, belong together and stay valid for more
// than a day; an empty certificate otherwise.
platform::pki::Certificate loadAuthority(const std::filesystem::path& folder)
{
    const auto certText = platform::readWholeFile(folder / "ca.pem");
    const auto keyText = platform::readWholeFile(folder / "ca-key.pem");
    if (!certText || !keyText)
        return {};
    auto stored = platform::pki::Certificate::fromPem(*certText, *keyText);
    if (stored.isNull())
        return {};
    time_t soon = time(nullptr) + 86400;
    // X509_cmp_time gives a negative result for an end date up to "soon" and 0 for a date it
    // cannot read, so both lead to a new authority.
    if (X509_cmp_time(X509_get0_notAfter(stored.cert()), &soon) <= 0)
        return {};
    return stored;
}

} // namespace

struct TestAuthority::Keys
{
    platform::pki::CertificateAuthority authority;
};

TestAuthority::TestAuthority(std::unique_ptr<Keys> keys, std::filesystem::path folder)
    : m_keys(std::move(keys)), m_folder(std::move(folder)), m_caFile(m_folder / "ca.pem")
{
}

// The moves and the destructor are defaulted here, after Keys is complete, because unique_ptr
// needs the full type to delete it.
TestAuthority::TestAuthority(TestAuthority&&) noexcept = default;
TestAuthority& TestAuthority::operator=(TestAuthority&&) noexcept = default;
TestAuthority::~TestAuthority() = default;

TestAuthority TestAuthority::loadOrCreate(const std::filesystem::path& folder)
{
    // With an error_code the call does not throw, so a failure here does not end the setup by
    // itself.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    ::chmod(folder.c_str(), 0700);

    if (auto stored = loadAuthority(folder); !stored.isNull())
        return TestAuthority(std::make_unique<Keys>(Keys{platform::pki::CertificateAuthority(std::move(stored))}),
                             folder);

    platform::pki::CertificateAuthority::Options options;
    options.organization = kOrganization;
    options.validUntilSeconds = 3650L * 86400;
    auto keys = std::make_unique<Keys>(Keys{platform::pki::CertificateAuthority("Broker Simulator Test CA", options)});
    const auto& ca = keys->authority.certificate();
    // The key goes first. If the second write fails in a new folder, ca.pem is missing and the
    // next loadAuthority finds no authority, so a fresh pair is made.
    writeFile(folder / "ca-key.pem", ca.privateKeyPem(), true);
    writeFile(folder / "ca.pem", ca.certificatePem(), false);
    return TestAuthority(std::move(keys), folder);
}

// A stem of "main" gives main.pem and main-key.pem, returned in that order. Reusing a stem
// replaces its files, and the stem "ca" must not be used because it names the authority's own
// files.
std::pair<std::filesystem::path, std::filesystem::path>
TestAuthority::issue(const CertificateRequest& request, const std::string& stem) const
{
    platform::pki::CertificateOptions options;
    options.commonName = request.commonName;
    options.organization = kOrganization;
    options.dnsNames = request.dnsNames;
    options.ipAddresses = request.ipAddresses;
    options.validFromSeconds = request.validFromSeconds;
    options.validUntilSeconds = request.validToSeconds;
    const auto leaf = m_keys->authority.issue(options);

    const auto certPath = m_folder / (stem + ".pem");
    const auto keyPath = m_folder / (stem + "-key.pem");
    writeFile(keyPath, leaf.privateKeyPem(), true);
    writeFile(certPath, leaf.certificatePem(), false);
    return {certPath, keyPath};
}

} // namespace brokersim
