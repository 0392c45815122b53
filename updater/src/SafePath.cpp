/*
 * Turns names and positions into places below one folder and refuses those that could lead
 * elsewhere. The two text checks look at characters alone and ask nothing of the disk.
 * InsideResolver compares a relative path with what is on the disk and returns a path, while
 * openRealFolder walks the folders and returns an open descriptor, which stays bound to the folder
 * it reached even if a name changes later.
 */
#include "SafePath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace vukaupdate {

namespace fs = std::filesystem;

namespace {

bool hasControl(std::string_view text)
{
    // Read as unsigned: where char is signed, the bytes of UTF-8 letters above 0x7f would be
    // negative and count as control characters.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f)
            return true;
    return false;
}

void setWhy(std::string* why, std::string text)
{
    if (why)
        *why = std::move(text);
}

fs::path resolvedFolder(const fs::path& folder)
{
    std::error_code ec;
    // weakly_canonical resolves links in the base folder itself, so the installation may be
    // reached through one. It also accepts a missing path, hence the folder check after it.
    fs::path base = fs::weakly_canonical(folder, ec);
    if (ec || !fs::is_directory(base, ec))
        return {};
    return base;
}

bool isPlainRelative(const fs::path& relative)
{
    if (relative.empty() || relative.is_absolute() || !relative.has_filename())
        return false;
    for (const fs::path& part : relative)
        if (part.empty() || part == "." || part == "..")
            return false;
    return true;
}

} // namespace

bool isSafeFileName(std::string_view name)
{
    return !name.empty() && name != "." && name.find('/') == std::string_view::npos &&
           name.find('\\') == std::string_view::npos && name.find("..") == std::string_view::npos &&
           !hasControl(name);
}

std::optional<fs::path> relativeFromPosition(std::string_view position)
{
    if (position.empty() || position.front() == '\\' || position.front() == '/' ||
        position.find(':') != std::string_view::npos || hasControl(position))
        return std::nullopt;
    fs::path result;
    std::size_t start = 0;
    // Both separators split, so "data\maps/a.bin" gives data, maps and a.bin. A doubled or
    // trailing separator yields an empty part and refuses the position.
    while (true) {
        const std::size_t end = position.find_first_of("\\/", start);
        const std::string_view part = position.substr(start, end == std::string_view::npos
                                                                 ? std::string_view::npos
                                                                 : end - start);
        if (part.empty() || part == "." || part == "..")
            return std::nullopt;
        result /= std::string(part);
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return result;
}

std::optional<fs::path> resolveInside(const fs::path& folder, const fs::path& relative, std::string* why)
{
    InsideResolver resolver(folder);
    auto target = resolver.resolve(relative, why);
    if (!target)
        return std::nullopt;
    return std::move(target->path);
}

InsideResolver::InsideResolver(const fs::path& folder) : m_base(resolvedFolder(folder))
{
}

const std::string& InsideResolver::folderRefusal(const fs::path& relativeFolder)
{
    // Answers are kept for the life of the resolver, so make a new one once the folders on disk
    // may have changed.
    auto known = m_folders.find(relativeFolder.native());
    if (known != m_folders.end())
        return known->second;
    std::string refusal;
    // The empty path is the base itself and ends the recursion: "a/b" asks for "a", which asks for
    // "".
    if (!relativeFolder.empty()) {
        // The folder above is checked first (and remembered); then this level itself.
        refusal = folderRefusal(relativeFolder.parent_path());
        if (refusal.empty()) {
            const fs::path level = m_base / relativeFolder;
            struct stat st {};
            if (::lstat(level.c_str(), &st) != 0) {
                // A missing folder leaves the refusal empty, as it can still be made.
                if (errno != ENOENT)
                    refusal = level.string() + ": " + std::strerror(errno);
            } else if (S_ISLNK(st.st_mode)) {
                refusal = level.string() + " is a link, not a real folder";
            } else if (!S_ISDIR(st.st_mode)) {
                refusal = level.string() + " is not a folder";
            }
        }
    }
    // The reference outlives later insertions, since unordered_map does not move its elements when
    // it grows.
    return m_folders.emplace(relativeFolder.native(), std::move(refusal)).first->second;
}

std::optional<InsideResolver::Target> InsideResolver::resolve(const fs::path& relative, std::string* why)
{
    if (m_base.empty()) {
        setWhy(why, "the installation folder cannot be found");
        return std::nullopt;
    }
    // This check must come before folderRefusal(): the parent of "/" is "/" again, so an absolute
    // path would recurse without end.
    if (!isPlainRelative(relative)) {
        setWhy(why, "not a plain position below the installation folder: " + relative.string());
        return std::nullopt;
    }
    const std::string& refusal = folderRefusal(relative.parent_path());
    if (!refusal.empty()) {
        setWhy(why, refusal);
        return std::nullopt;
    }
    fs::path target = m_base / relative;
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return Target{std::move(target), false};
        setWhy(why, target.string() + ": " + std::strerror(errno));
        return std::nullopt;
    }
    if (S_ISLNK(st.st_mode)) {
        setWhy(why, target.string() + " is a link");
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        setWhy(why, target.string() + " is not a regular file");
        return std::nullopt;
    }
    return Target{std::move(target), true};
}

FolderHandle::~FolderHandle()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

FolderHandle& FolderHandle::operator=(FolderHandle&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

FolderHandle openRealFolder(const fs::path& folder, const fs::path& relative, bool create, std::string* why)
{
    // The base may itself be a link, as O_NOFOLLOW is left out here; it applies to the levels
    // below. An empty relative path returns this handle.
    FolderHandle current(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!current.valid()) {
        setWhy(why, folder.string() + ": " + std::strerror(errno));
        return {};
    }
    fs::path reached = folder;
    for (const fs::path& part : relative) {
        if (part.empty() || part == "." || part == "..") {
            setWhy(why, "not a plain folder below " + folder.string() + ": " + relative.string());
            return {};
        }
        reached /= part;
        // EEXIST is no error: something is there, and the openat below decides whether it is a
        // real folder.
        if (create && ::mkdirat(current.fd(), part.c_str(), 0755) != 0 && errno != EEXIST) {
            setWhy(why, "cannot make the folder " + reached.string() + ": " + std::strerror(errno));
            return {};
        }
        // Opening relative to the descriptor of the level above means that a folder swapped for a
        // link higher up cannot redirect the walk.
        FolderHandle next(::openat(current.fd(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.valid()) {
            // errno is saved because fstatat may overwrite it. The extra look is needed since
            // opening a link with these flags can fail with ENOTDIR, just as for a file.
            const int err = errno;
            struct stat st {};
            if (::fstatat(current.fd(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
                setWhy(why, reached.string() + " is a link, not a real folder");
            else if (err == ENOTDIR)
                setWhy(why, reached.string() + " is not a folder");
            else
                setWhy(why, reached.string() + ": " + std::strerror(err));
            return {};
        }
        current = std::move(next);
    }
    return current;
}

} // namespace vukaupdate
