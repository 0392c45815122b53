#include "platform/base/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <memory>
#include <unordered_map>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace fs = std::filesystem;

namespace {

bool writeAll(int fd, std::string_view bytes)
{
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// Creates the missing folders of a path, each with the given mode (less the umask).
void createFolders(const fs::path& folder, mode_t mode)
{
    std::error_code ec;
    if (folder.empty() || fs::exists(folder, ec))
        return;
    createFolders(folder.parent_path(), mode);
    ::mkdir(folder.c_str(), mode);
}

} // namespace

bool writeFileAtomically(const fs::path& path, std::string_view bytes, FileAccess access)
{
    static std::atomic<unsigned> counter{0};
    const bool ownerOnly = access == FileAccess::OwnerOnly;
    fs::path folder = path.parent_path();
    if (ownerOnly) {
        createFolders(folder, 0700);
    } else if (!folder.empty()) {
        std::error_code ec;
        fs::create_directories(folder, ec);
    }

    // Keep the mode of the file being replaced; new files get 0644 minus the umask. A
    // file for its owner only is 0600 whatever it had before.
    mode_t mode = 0644;
    struct stat st {};
    if (ownerOnly)
        mode = 0600;
    else if (::stat(path.c_str(), &st) == 0)
        mode = st.st_mode & 07777;

    fs::path temp = path;
    temp += ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter++);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok)
        ok = ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        int saved = errno;
        ::unlink(temp.c_str());
        errno = saved;
        return false;
    }
    // Make the rename itself durable.
    if (!folder.empty()) {
        int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd >= 0) {
            ::fsync(dfd);
            ::close(dfd);
        }
    }
    return true;
}

std::optional<std::string> readWholeFile(const fs::path& path)
{
    // A folder opens as a stream on Linux, and reading it throws from inside the stream
    // buffer whatever the stream's exception mask: both are a file that cannot be read.
    std::error_code ec;
    if (fs::is_directory(path, ec))
        return std::nullopt;
    try {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return std::nullopt;
        std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad())
            return std::nullopt;
        return data;
    } catch (const std::ios_base::failure&) {
        return std::nullopt;
    }
}

FileStamp stampOf(const fs::path& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return {};
    FileStamp s;
    s.exists = true;
    s.inode = st.st_ino;
    s.size = st.st_size;
    s.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return s;
}

std::mutex& mutexForPath(const fs::path& path)
{
    static std::mutex registryMutex;
    static std::map<std::string, std::unique_ptr<std::mutex>> mutexes; // by resolved name
    // The names already resolved: a file opened again and again (the settings read on
    // each load) is found without walking its folders and links on disk every time.
    static std::unordered_map<std::string, std::mutex*> byName;
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    const std::string name = (ec ? path : absolute).lexically_normal().string();
    {
        std::lock_guard lock(registryMutex);
        if (auto it = byName.find(name); it != byName.end())
            return *it->second;
    }
    fs::path key = fs::weakly_canonical(absolute, ec);
    if (ec)
        key = path.lexically_normal();
    std::lock_guard lock(registryMutex);
    auto& slot = mutexes[key.string()];
    if (!slot)
        slot = std::make_unique<std::mutex>();
    byName.emplace(name, slot.get());
    return *slot;
}

} // namespace platform
