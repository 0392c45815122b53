#pragma once

#include "FileInstall.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vukaupdate {

// Puts a set of files into the installation as one step, so that an interruption (a
// failure, a crash, a kill) leaves either every old file or every new one:
//  1. a record listing every file to be replaced is written ("prepared");
//  2. each new file is written beside its target as ".<name>.vuka-new" and synced;
//  3. the record is marked "committed": from here on the install is finished, never undone;
//  4. each new file is renamed over its target; then the record is removed.
// recover(), at the next start, rolls a prepared install back (the new files go) and
// finishes a committed one (the renames that are left are made). Every folder is opened
// level by level without following links, and targets are never links or folders.
class CInstallTransaction
{
public:
    struct Item
    {
        std::filesystem::path relative; // target below the installation folder
        // Reads and checks the new content when it is written (the bytes that were checked
        // are the bytes written); nullopt with the reason refuses the whole install.
        std::function<std::optional<CheckedFile>(std::string& why)> content;
    };

    enum class Outcome {
        Installed,      // every file is in place
        NothingChanged, // refused or failed before the commit: the installation is as before
        Pending,        // committed, but a file could not be moved yet: recover() finishes it
    };
    enum class Recovery { None, RolledBack, Finished, Failed };

    // Where a test may stop the process, as a kill would: after the record is written,
    // after each new file is written, after the commit, after each rename.
    enum class Step { Prepared, Written, Committed, Moved };
    using FaultHook = std::function<void(Step step, std::size_t index)>;

    static constexpr const char* kRecordName = "install.journal"; // in the updater's folder "Update"
    static constexpr const char* kNewSuffix = ".vuka-new";

    explicit CInstallTransaction(std::filesystem::path installFolder);

    void setFaultHook(FaultHook hook) { m_hook = std::move(hook); }

    Outcome install(const std::vector<Item>& items, std::string& why);
    Recovery recover(std::string& why);
    // Whether an unfinished install is recorded.
    bool pending() const;

private:
    struct Entry
    {
        std::filesystem::path relative;
        bool executable = false;
    };

    bool writeRecord(const std::string& state, const std::vector<Entry>& entries, std::string& why);
    void removeRecord();
    void removeNewFiles(const std::vector<Entry>& entries);
    bool moveIntoPlace(const std::vector<Entry>& entries, std::string& why);
    void hook(Step step, std::size_t index) const;

    std::filesystem::path m_install;
    FaultHook m_hook;
};

} // namespace vukaupdate
