#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vukaupdate {

// Paths built from the update index, which comes from outside: every component is checked
// before it becomes a file name. The updater writes and runs only below the installation
// folder, and only through real folders: a folder on the way or a target that is a link
// is refused, so that nothing outside is ever read, written or deleted through a link.

// A plain file name for the temporary folder: not empty, no separator ("/" or "\"),
// no "..", not ".", no control character.
bool isSafeFileName(std::string_view name);

// A position from the index ("folder\folder\file", relative to the installation folder)
// as a relative path. Refused (nullopt): empty, absolute (leading separator or a colon),
// or any empty, "." or ".." part or a part with a control character.
std::optional<std::filesystem::path> relativeFromPosition(std::string_view position);

// folder / relative when every folder on the way below folder is a real folder or does
// not exist yet, and the target is absent or a regular file (no link anywhere below
// folder). nullopt otherwise, with the reason in why.
std::optional<std::filesystem::path> resolveInside(const std::filesystem::path& folder,
                                                   const std::filesystem::path& relative,
                                                   std::string* why = nullptr);

// resolveInside for many positions below one folder, as an update index lists them: the
// folder is resolved once, each folder a position names is looked at once, and the target
// itself once.
class InsideResolver
{
public:
    struct Target
    {
        std::filesystem::path path; // folder / relative
        bool exists = false;        // a regular file is there
    };

    explicit InsideResolver(const std::filesystem::path& folder);

    // The folder, resolved; empty when it cannot be resolved (every position is then refused).
    const std::filesystem::path& folder() const { return m_base; }

    std::optional<Target> resolve(const std::filesystem::path& relative, std::string* why = nullptr);

private:
    // Empty when the folder (relative to the base) is real or missing; else the reason.
    const std::string& folderRefusal(const std::filesystem::path& relativeFolder);

    std::filesystem::path m_base;
    std::unordered_map<std::string, std::string> m_folders;
};

// An open folder, closed with the object.
class FolderHandle
{
public:
    FolderHandle() = default;
    explicit FolderHandle(int fd) : m_fd(fd) {}
    ~FolderHandle();
    FolderHandle(FolderHandle&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    FolderHandle& operator=(FolderHandle&& other) noexcept;
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;

    int fd() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// Opens folder / relative level by level, never following a link below folder; with
// create, missing levels are made first. Invalid, with the reason in why, when a level
// is a link or not a folder, or is missing (without create).
FolderHandle openRealFolder(const std::filesystem::path& folder, const std::filesystem::path& relative,
                            bool create, std::string* why = nullptr);

} // namespace vukaupdate
