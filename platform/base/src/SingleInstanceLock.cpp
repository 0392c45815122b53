/*
 * Keeps one instance per name by holding an exclusive flock on a file, the name plus ".lock", in
 * the given folder. tryAcquire opens and locks that file and keeps the descriptor in m_fd, which
 * stands for the lock until release or the destructor closes it. isHeldElsewhere probes the same
 * file without creating it or keeping the lock.
 */
#include "platform/base/SingleInstanceLock.h"

#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace fs = std::filesystem;

SingleInstanceLock::SingleInstanceLock(std::string name, fs::path folder)
    : m_name(std::move(name)), m_folder(std::move(folder))
{
}

SingleInstanceLock::~SingleInstanceLock() { release(); }

bool SingleInstanceLock::isValidName(std::string_view name)
{
    // The name becomes part of a file name, so a slash must not get in, and 200 characters plus
    // ".lock" stay below the usual limit of 255 bytes.
    if (name.empty() || name.size() > 200 || name == "." || name == "..")
        return false;
    for (char c : name) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  c == '_' || c == '.' || c == '-';
        if (!ok)
            return false;
    }
    return true;
}

fs::path SingleInstanceLock::runtimeFolder()
{
    fs::path folder;
    if (const char* own = std::getenv("VUKA_RUNTIME_DIR"); own && *own)
        folder = own;
    else if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg)
        folder = fs::path(xdg) / "vuka";
    else
        folder = fs::path("/tmp") / ("vuka-" + std::to_string(::getuid()));
    std::error_code ec;
    if (fs::create_directories(folder, ec))
        ::chmod(folder.c_str(), 0700);
    return folder;
}

namespace {

int openAndLock(const fs::path& file)
{
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

bool SingleInstanceLock::isHeldElsewhere(std::string_view name, const fs::path& folder)
{
    if (!isValidName(name))
        return false;
    fs::path file = folder / (std::string(name) + ".lock");
    int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false; // never created: nobody holds it
    // flock ties a lock to the open file description, so one that this process holds through
    // another open counts as held too.
    bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd); // closing drops our probe lock, if we got it
    return held;
}

bool SingleInstanceLock::tryAcquire()
{
    if (m_fd >= 0)
        return true;
    if (!isValidName(m_name))
        return false;
    std::error_code ec;
    fs::create_directories(m_folder, ec);
    m_fd = openAndLock(m_folder / (m_name + ".lock"));
    return m_fd >= 0;
}

void SingleInstanceLock::release()
{
    if (m_fd >= 0) {
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
        // Makes a second release, such as the destructor's, do nothing and lets tryAcquire lock
        // again.
        m_fd = -1;
    }
}

} // namespace platform
