#include "FileInstall.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/Debug.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace vukaupdate {

namespace fs = std::filesystem;

bool replaceFileAtomically(const fs::path& target, std::string_view bytes, bool executable)
{
    std::string name = ".";
    name += target.filename().string();
    name += ".XXXXXX";
    std::string tmpl = (target.parent_path() / name).string();
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, executable ? 0755 : 0644) == 0;
    std::size_t done = 0;
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ok = false;
        else
            done += static_cast<std::size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(tmpl.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(tmpl.c_str());
        return false;
    }
    // Make the rename itself durable.
    const int dir = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

InstallResult installFile(const fs::path& source, const fs::path& target,
                          const CCodeSignature& signature, bool programsInUse)
{
    const auto bytes = platform::readWholeFile(source);
    if (!bytes)
        return InstallResult::SourceMissing;
    const bool code = CCodeSignature::isCode(*bytes);
    std::string sig;
    if (code) {
        const auto sigBytes = platform::readWholeFile(CCodeSignature::signaturePathOf(source));
        const auto status = sigBytes ? signature.verify(*bytes, *sigBytes) : CCodeSignature::Status::Missing;
        if (status != CCodeSignature::Status::Valid) {
            platform::debugOutput("update: " + source.filename().string() + ": " +
                                  CCodeSignature::describe(status));
            return InstallResult::SignatureFailed;
        }
        if (programsInUse)
            return InstallResult::CannotReplace;
        sig = *sigBytes;
    }
    if (!replaceFileAtomically(target, *bytes, code))
        return InstallResult::CannotReplace;
    if (code && !replaceFileAtomically(CCodeSignature::signaturePathOf(target), sig, false)) {
        // The program is in place but its signature is not: it would not pass the check
        // before it runs, so report it as not replaced and try again.
        return InstallResult::CannotReplace;
    }
    return InstallResult::Copied;
}

} // namespace vukaupdate
