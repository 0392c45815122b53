#pragma once

#include "CodeSignature.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace vukaupdate {

// A downloaded file that may go into place: the very bytes that were checked and, for a
// program, its signature, which is installed beside it as target + ".sig".
struct CheckedFile
{
    std::string bytes;
    std::optional<std::string> signature;
};

// Whether a file is a program today: it is executable or starts like a program or script.
bool isProgramFile(const std::filesystem::path& file);
// Whether a path names a signature file. Only the signed-program path writes one.
bool isSignatureName(const std::filesystem::path& file);

// Whether the download at source, meant for target, must come with a signature: it is a
// program, or the file it replaces is one.
bool needsSignature(const std::filesystem::path& source, const std::filesystem::path& target);

// Reads a downloaded file (at most maxBytes) and decides whether it may replace target.
// A program, and anything that replaces a program, must be a program with a valid
// signature in source + ".sig"; a signature file is never a target of its own.
// nullopt, with the reason in why, when refused.
std::optional<CheckedFile> checkDownloaded(const std::filesystem::path& source,
                                           const std::filesystem::path& target,
                                           const CCodeSignature& signature, std::uint64_t maxBytes,
                                           std::string& why);

} // namespace vukaupdate
