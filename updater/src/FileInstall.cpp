/*
 * Decides whether a downloaded file may take a given place and hands back the exact bytes it
 * judged. checkDownloaded reads the source once into memory, classifies those bytes, looks at what
 * stands at the target today, and asks CCodeSignature about the signature when code is involved.
 * Because the result carries the bytes and the signature, the caller can install them without
 * reading the source again. The name and type tests are also usable on their own, and nothing here
 * writes to disk.
 */
#include "FileInstall.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vukaupdate {

namespace fs = std::filesystem;

namespace {

// At most maxBytes of a regular file, not following a link; nullopt otherwise.
std::optional<std::string> readBounded(const fs::path& file, std::uint64_t maxBytes, std::string& why)
{
    // O_NOFOLLOW makes the open fail when the last path component is a link. Type and size are
    // then taken from the open descriptor, so they describe the same file that is read.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        why = file.filename().string() + ": " + std::strerror(errno);
        return std::nullopt;
    }
    struct stat st {};
    std::optional<std::string> result;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = file.filename().string() + " is not a regular file";
    } else if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        why = file.filename().string() + " is larger than allowed";
    } else {
        // The size is fixed here: bytes appended later are ignored, and a file that shrinks
        // meanwhile ends the loop early and is refused as unreadable.
        std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        if (done == bytes.size())
            result = std::move(bytes);
        else
            why = file.filename().string() + ": cannot be read";
    }
    ::close(fd);
    return result;
}

} // namespace

bool isProgramFile(const fs::path& file)
{
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // One execute bit for owner, group or others is enough. lstat is used above, so a link does
    // not count as a program even if it leads to one.
    return (st.st_mode & 0111) != 0 || CCodeSignature::isCodeFile(file);
}

bool isSignatureName(const fs::path& file)
{
    const std::string name = file.filename().string();
    if (name.size() < 4)
        return false;
    std::string tail = name.substr(name.size() - 4);
    // Only ASCII capitals are folded, independent of the locale: "tool.SIG" matches as well as
    // "tool.sig".
    for (char& c : tail)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return tail == ".sig";
}

bool needsSignature(const fs::path& source, const fs::path& target)
{
    // The source is judged by content alone; execute bits matter only for the file being replaced.
    return CCodeSignature::isCodeFile(source) || isProgramFile(target);
}

std::optional<CheckedFile> checkDownloaded(const fs::path& source, const fs::path& target,
                                           const CCodeSignature& signature, std::uint64_t maxBytes,
                                           std::string& why)
{
    if (isSignatureName(target)) {
        why = target.filename().string() + ": a signature file is only installed with its signed program";
        return std::nullopt;
    }
    auto bytes = readBounded(source, maxBytes, why);
    if (!bytes)
        return std::nullopt;
    const bool code = CCodeSignature::isCode(*bytes);
    const bool replacesProgram = isProgramFile(target);
    // Data over data, or over nothing, needs no signature and returns with an empty one, which
    // tells the caller that this is not a program.
    if (!code && !replacesProgram)
        return CheckedFile{std::move(*bytes), std::nullopt};
    if (!code) {
        why = source.filename().string() + ": not a program, but it would replace the program " + target.string();
        return std::nullopt;
    }
    std::string sigWhy;
    // The detail in sigWhy is dropped: whatever kept the signature from being read, the reason
    // given is "signature missing".
    const auto sig = readBounded(CCodeSignature::signaturePathOf(source), 1u << 20, sigWhy);
    const auto status = sig ? signature.verify(*bytes, *sig) : CCodeSignature::Status::Missing;
    if (status != CCodeSignature::Status::Valid) {
        why = source.filename().string() + ": " + CCodeSignature::describe(status);
        return std::nullopt;
    }
    return CheckedFile{std::move(*bytes), *sig};
}

} // namespace vukaupdate
