#pragma once

#include "CodeSignature.h"

#include <filesystem>
#include <string_view>

namespace vukaupdate {

// Writes bytes over a file so that an interruption leaves either the old or the new
// file: a temporary file in the target's folder, synced, then renamed over the target.
// False when any step fails; the old file is then untouched.
bool replaceFileAtomically(const std::filesystem::path& target, std::string_view bytes, bool executable);

enum class InstallResult {
    Copied,
    CannotReplace,   // try again later (the rename failed, or a program is in use)
    SignatureFailed, // a program without a valid signature: never installed
    SourceMissing,
};

// Puts a downloaded file in place. A program or script must carry a valid signature in
// source + ".sig"; the very bytes that were checked are written, and the signature is
// installed beside the target. programsInUse: the terminal or a chart program runs, so
// a program cannot be replaced now.
InstallResult installFile(const std::filesystem::path& source, const std::filesystem::path& target,
                          const CCodeSignature& signature, bool programsInUse);

} // namespace vukaupdate
