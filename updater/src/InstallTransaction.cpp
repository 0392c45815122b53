/*
 * Installs a group of files so that an interruption at some point can be undone or completed
 * later. install first writes a "prepared" record of all names it may use, then writes the new
 * files under temporary names beside their targets, then replaces the record with a "committed"
 * one and renames the files into place. The commit is the turning point: before it, failures
 * remove the new files, and after it the work only goes forward. recover reads the record left on
 * disk and takes the matching direction. The record is the state shared between runs, so it is
 * removed last.
 */
#include "InstallTransaction.h"

#include "SafePath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <sstream>

namespace vukaupdate {

namespace fs = std::filesystem;

namespace {

// Relative to the install folder; it holds the install record and its temporary copy.
constexpr const char* kUpdateFolder = "Update";

bool writeAll(int fd, std::string_view bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        // write may take only part of the data or be interrupted by a signal, so it is repeated
        // from where it stopped.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Writes name in the open folder, synced, with exactly the given mode; never through a link.
bool writeFileAt(int folder, const std::string& name, std::string_view bytes, mode_t mode, std::string& why)
{
    // The file starts readable by its owner alone. The final mode comes from fchmod, which, unlike
    // the mode given to openat, is not reduced by the umask.
    const int fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        why = "cannot write " + name + ": " + std::strerror(errno);
        return false;
    }
    // The chain stops at the first failure, so errno still belongs to the failing call when the
    // message is built. fsync puts the data on disk before a later rename can expose it.
    bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    if (!ok)
        why = "cannot write " + name + ": " + std::strerror(errno);
    // close can report a late write error; ok is tested so that an earlier reason is not
    // overwritten.
    if (::close(fd) != 0 && ok) {
        why = "cannot write " + name + ": " + std::strerror(errno);
        ok = false;
    }
    if (!ok)
        ::unlinkat(folder, name.c_str(), 0);
    return ok;
}

// The temporary name stays in the target's own folder, because a rename replaces a file in one
// step only within a file system.
std::string newName(const fs::path& relative)
{
    std::string name(1, '.');
    name += relative.filename().string();
    name += CInstallTransaction::kNewSuffix;
    return name;
}

fs::path signatureOf(const fs::path& relative)
{
    fs::path sig = relative;
    sig += ".sig";
    return sig;
}

// Empty when the target in the open folder may be replaced: absent or a regular file.
std::string targetRefusal(int folder, const fs::path& relative)
{
    struct stat st {};
    // Only absence counts as free. Other failures, such as denied access, are refused, because the
    // target's type is then unknown.
    if (::fstatat(folder, relative.filename().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? std::string() : relative.string() + ": " + std::strerror(errno);
    if (S_ISLNK(st.st_mode))
        return relative.string() + " is a link";
    if (!S_ISREG(st.st_mode))
        return relative.string() + " is not a regular file";
    return {};
}

} // namespace

CInstallTransaction::CInstallTransaction(fs::path installFolder) : m_install(std::move(installFolder))
{
}

void CInstallTransaction::hook(Step step, std::size_t index) const
{
    // The callback is optional. It is called as each step completes, with the item's or entry's
    // index, or 0 for steps of the whole install.
    if (m_hook)
        m_hook(step, index);
}

bool CInstallTransaction::pending() const
{
    FolderHandle update = openRealFolder(m_install, kUpdateFolder, false);
    struct stat st {};
    // The mere presence of the record decides, whatever its state or content.
    return update.valid() && ::fstatat(update.fd(), kRecordName, &st, AT_SYMLINK_NOFOLLOW) == 0;
}

bool CInstallTransaction::writeRecord(const std::string& state, const std::vector<Entry>& entries, std::string& why)
{
    FolderHandle update = openRealFolder(m_install, kUpdateFolder, true, &why);
    if (!update.valid())
        return false;
    // The result might read "state=committed", "program=bin/tool", "file=bin/tool.sig", one per
    // line. recover parses this format, so both must change together.
    std::string text = "state=" + state + "\n";
    for (const Entry& e : entries)
        text += std::string(e.executable ? "program=" : "file=") + e.relative.generic_string() + "\n";
    const std::string temp = std::string(kRecordName) + ".tmp";
    if (!writeFileAt(update.fd(), temp, text, 0644, why))
        return false;
    // The complete, synced temporary file replaces the old record in one step, so a reader finds
    // the old record or the new one, not a mixture. The folder sync after it makes the rename
    // itself durable.
    if (::renameat(update.fd(), temp.c_str(), update.fd(), kRecordName) != 0) {
        why = std::string("cannot write the install record: ") + std::strerror(errno);
        ::unlinkat(update.fd(), temp.c_str(), 0);
        return false;
    }
    ::fsync(update.fd());
    return true;
}

void CInstallTransaction::removeRecord()
{
    // Call this only when no new file is left to move or delete: without the record, recover does
    // not know about them.
    FolderHandle update = openRealFolder(m_install, kUpdateFolder, false);
    if (!update.valid())
        return;
    ::unlinkat(update.fd(), kRecordName, 0);
    ::fsync(update.fd());
}

void CInstallTransaction::removeNewFiles(const std::vector<Entry>& entries)
{
    // The list may name files that were never written, so a failed unlink is ignored. Only
    // temporary names are touched, not the installed targets.
    for (const Entry& e : entries) {
        FolderHandle folder = openRealFolder(m_install, e.relative.parent_path(), false);
        if (folder.valid()) {
            ::unlinkat(folder.fd(), newName(e.relative).c_str(), 0);
            ::fsync(folder.fd());
        }
    }
}

// Can be repeated: entries already moved are skipped. A failing entry does not stop the others, so
// as many files as possible get into place, and why keeps the last failure.
bool CInstallTransaction::moveIntoPlace(const std::vector<Entry>& entries, std::string& why)
{
    bool ok = true;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        std::string folderWhy;
        FolderHandle folder = openRealFolder(m_install, e.relative.parent_path(), false, &folderWhy);
        if (!folder.valid()) {
            why = folderWhy;
            ok = false;
            continue;
        }
        const std::string from = newName(e.relative);
        struct stat st {};
        // Only a missing temporary file means that the entry is done. Other lookup errors fall
        // through to renameat, which then reports them.
        if (::fstatat(folder.fd(), from.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)
            continue; // moved before an interruption
        if (::renameat(folder.fd(), from.c_str(), folder.fd(), e.relative.filename().c_str()) != 0) {
            why = "cannot put " + e.relative.string() + " in place: " + std::strerror(errno);
            ok = false;
            continue;
        }
        ::fsync(folder.fd());
        hook(Step::Moved, i);
    }
    return ok;
}

CInstallTransaction::Outcome CInstallTransaction::install(const std::vector<Item>& items, std::string& why)
{
    // A new record would overwrite the old one, and with it the only list of files the earlier
    // install still has to move or delete.
    if (pending()) {
        why = "an earlier install is not finished";
        return Outcome::NothingChanged;
    }
    // Every name a new file may take is recorded before the first is written, so that a
    // rollback finds them all (a program's signature goes beside it).
    std::vector<Entry> possible;
    std::set<fs::path> targets;
    for (const Item& item : items) {
        // Whether an item is a program is known only once its content is fetched, so the signature
        // name is listed for each item, data files included.
        for (const fs::path& p : {item.relative, signatureOf(item.relative)}) {
            // This also catches an item whose own name is another's signature: "tool" together
            // with "tool.sig" is refused before anything is written.
            if (!targets.insert(p).second) {
                why = "two files for one place: " + p.string();
                return Outcome::NothingChanged;
            }
            possible.push_back(Entry{p, false});
        }
    }
    // Must succeed before the first new file is written, or an interruption would leave files that
    // nobody can find again.
    if (!writeRecord("prepared", possible, why))
        return Outcome::NothingChanged;
    hook(Step::Prepared, 0);

    std::vector<Entry> entries;
    // Files go first and the record last, so an interrupted rollback can be repeated by recover.
    const auto rollBack = [&] {
        removeNewFiles(possible);
        removeRecord();
        return Outcome::NothingChanged;
    };
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Item& item = items[i];
        FolderHandle folder = openRealFolder(m_install, item.relative.parent_path(), true, &why);
        if (!folder.valid())
            return rollBack();
        const fs::path sigPath = signatureOf(item.relative);
        // Both places are checked before the content is fetched, so a link or folder in the way of
        // the signature also stops the item.
        for (const fs::path& p : {item.relative, sigPath}) {
            const std::string refusal = targetRefusal(folder.fd(), p);
            if (!refusal.empty()) {
                why = refusal;
                return rollBack();
            }
        }
        // Content is fetched inside the loop and released at the end of each round, so only one
        // item's bytes are held at a time.
        std::optional<CheckedFile> content = item.content(why);
        if (!content)
            return rollBack();
        // The presence of a signature is what marks a program and earns the execute bits; data
        // files get 0644.
        const bool program = content->signature.has_value();
        if (!writeFileAt(folder.fd(), newName(item.relative), content->bytes, program ? 0755 : 0644, why))
            return rollBack();
        entries.push_back(Entry{item.relative, program});
        if (program) {
            if (!writeFileAt(folder.fd(), newName(sigPath), *content->signature, 0644, why))
                return rollBack();
            entries.push_back(Entry{sigPath, false});
        }
        ::fsync(folder.fd());
        hook(Step::Written, i);
    }
    // The point of no return. This record lists only files really written, unlike the prepared
    // one, and until it is in place no target has been changed.
    if (!writeRecord("committed", entries, why))
        return rollBack();
    hook(Step::Committed, 0);
    // Some targets may already be replaced here, so rolling back is no longer possible. The record
    // stays, and recover can retry the remaining moves.
    if (!moveIntoPlace(entries, why))
        return Outcome::Pending;
    removeRecord();
    return Outcome::Installed;
}

// Run this to settle what an earlier process left behind; install refuses to start while a record
// exists. Running it again after an interruption is harmless, since both directions skip work
// already done.
CInstallTransaction::Recovery CInstallTransaction::recover(std::string& why)
{
    FolderHandle update = openRealFolder(m_install, kUpdateFolder, false);
    if (!update.valid())
        return Recovery::None;
    // A record that was being written when the process ended never took effect.
    ::unlinkat(update.fd(), (std::string(kRecordName) + ".tmp").c_str(), 0);
    std::string text;
    {
        const int fd = ::openat(update.fd(), kRecordName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            // No record means nothing to do; one that exists but cannot be opened is a failure and
            // stays where it is.
            if (errno == ENOENT)
                return Recovery::None;
            why = std::string("the install record cannot be read: ") + std::strerror(errno);
            return Recovery::Failed;
        }
        char buffer[4096];
        ssize_t n = 0;
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0 && text.size() < (1u << 20))
            text.append(buffer, static_cast<std::size_t>(n));
        ::close(fd);
    }
    std::string state;
    std::vector<Entry> entries;
    std::istringstream lines(text);
    std::string line;
    bool wellFormed = true;
    while (std::getline(lines, line)) {
        const std::size_t eq = line.find('=');
        // Without "=", eq is npos and the whole line becomes the key with an empty value.
        // Splitting at the first "=" keeps later ones as part of a file name.
        const std::string key = line.substr(0, eq);
        const std::string value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
        if (key == "state") {
            state = value;
            continue;
        }
        // One unknown key or unacceptable path condemns the whole record. Reading goes on, but the
        // entries collected are then not acted upon.
        const auto relative = relativeFromPosition(value);
        if ((key != "file" && key != "program") || !relative) {
            wellFormed = false;
            continue;
        }
        // The program flag only mirrors the record; the moves do not consult it, because the mode
        // was set when the new file was written.
        entries.push_back(Entry{*relative, key == "program"});
    }
    if (!wellFormed || (state != "prepared" && state != "committed")) {
        // Written only whole (through a rename), so this is not ours: nothing in it is trusted.
        why = "the install record is damaged; it is removed";
        removeRecord();
        return Recovery::Failed;
    }
    // No target was touched in this state, so deleting the temporary files restores the situation
    // before the install.
    if (state == "prepared") {
        removeNewFiles(entries);
        removeRecord();
        return Recovery::RolledBack;
    }
    // Every new file was written and synced before the commit, so the remaining renames need no
    // download or signature check. On failure the record is kept for another attempt.
    if (!moveIntoPlace(entries, why))
        return Recovery::Failed;
    removeRecord();
    return Recovery::Finished;
}

} // namespace vukaupdate
