#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vukaupdate {

// Checks the code signature of a program, shared library or script of this system:
// a detached CMS signature (DER, SHA-256) in the file beside it named file + ".sig",
// made by exactly one signer whose certificate carries the code-signing purpose and
// chains to the publisher CA installed with the updater. Only that CA is trusted:
// neither the system store nor certificates from a download can make a signer valid.
class CCodeSignature
{
public:
    enum class Status {
        Valid,
        NotCode,          // a data file: no signature needed
        Missing,          // no signature file
        Malformed,        // not a DER CMS detached signed-data structure
        WrongSigners,     // not exactly one signer
        WrongDigest,      // not SHA-256
        NotTrusted,       // the signer does not chain to the publisher CA
        WrongPurpose,     // the signer's certificate is not for code signing
        BadContent,       // the file does not match the signature
        NoPublisherCa,    // the publisher CA file cannot be read
    };

    explicit CCodeSignature(std::filesystem::path publisherCaFile);

    // "publisher-ca.pem" in the given folder (the updater's own folder).
    static std::filesystem::path defaultCaFile(const std::filesystem::path& updaterFolder);
    static std::filesystem::path signaturePathOf(const std::filesystem::path& file);
    // Programs and scripts are recognised by content: an ELF header or "#!".
    static bool isCode(std::string_view firstBytes);
    static bool isCodeFile(const std::filesystem::path& file);
    static std::string describe(Status status);

    // The file's own check: NotCode for data files, else the signature beside it.
    Status check(const std::filesystem::path& file) const;
    // Checks content against a signature, whatever the content is.
    Status verify(std::string_view content, std::string_view signatureDer) const;
    Status verifyFile(const std::filesystem::path& file, const std::filesystem::path& signature) const;

    const std::filesystem::path& publisherCaFile() const { return m_caFile; }

private:
    std::filesystem::path m_caFile;
};

} // namespace vukaupdate
