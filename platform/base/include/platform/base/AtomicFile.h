#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Who may read a file that writeFileAtomically writes.
enum class FileAccess {
    KeepMode,  // the mode of the file it replaces; a new file 0644 less the umask
    OwnerOnly, // 0600 whatever the file had; parent folders it creates 0700
};

// Writes a whole file so that a crash leaves either the old or the new content:
// the bytes go to a temporary file in the same folder, are synced, then renamed over
// the target. Missing parent folders are created. Returns false (with errno kept) on
// any failure; the old file is then untouched.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         FileAccess access = FileAccess::KeepMode);

// Reads a whole file; nullopt when it does not exist or cannot be read.
std::optional<std::string> readWholeFile(const std::filesystem::path& path);

// Identity of a file's content as the file system sees it, to notice that another
// writer replaced it since it was last read.
struct FileStamp
{
    bool exists = false;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t mtimeNs = 0;
    bool operator==(const FileStamp&) const = default;
};
FileStamp stampOf(const std::filesystem::path& path);

// One mutex per file path inside the process, so every object that rewrites the same
// file serialises its read-modify-write cycles with the others. Names that lead to the
// same file (links, "..", a relative name) share it; each name is resolved on disk the
// first time it is seen and remembered after.
std::mutex& mutexForPath(const std::filesystem::path& path);

} // namespace platform
