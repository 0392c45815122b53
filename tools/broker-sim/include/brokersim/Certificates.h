#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace brokersim {

// What a leaf certificate is issued for and how long it is valid, relative to now.
struct CertificateRequest
{
    std::string commonName;
    std::vector<std::string> dnsNames;
    std::vector<std::string> ipAddresses;
    long validFromSeconds = -3600;       // notBefore = now + this
    long validToSeconds = 30L * 86400;   // notAfter  = now + this
};

// A private certificate authority for the simulator's listeners. Its certificate is the
// file the client is told to trust; the keys never leave the state folder (mode 0600).
class TestAuthority
{
public:
    // Reuses "ca.pem"/"ca-key.pem" in the folder when both load, otherwise creates a new
    // authority and writes them. Throws std::runtime_error on failure.
    static TestAuthority loadOrCreate(const std::filesystem::path& folder);

    TestAuthority(TestAuthority&&) noexcept;
    TestAuthority& operator=(TestAuthority&&) noexcept;
    ~TestAuthority();

    const std::filesystem::path& caFile() const { return m_caFile; }

    // Issues a server certificate signed by this authority and writes "<stem>.pem" and
    // "<stem>-key.pem" into the folder; returns the two paths (certificate, key).
    std::pair<std::filesystem::path, std::filesystem::path>
    issue(const CertificateRequest& request, const std::string& stem) const;

private:
    struct Keys;
    TestAuthority(std::unique_ptr<Keys> keys, std::filesystem::path folder);

    std::unique_ptr<Keys> m_keys;
    std::filesystem::path m_folder;
    std::filesystem::path m_caFile;
};

} // namespace brokersim
