#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace platform { class ProfileStore; }

namespace vukaupdate {

struct IndexSection;

struct UpdateFileEntry
{
    std::string FileName;
    std::string FilePosition;
    std::string FileVersion;
    std::string FileURL;
    std::uint64_t FileSize = 0; // bytes the index states; 0: not stated
    int IgnoreUsing = 0;
    int NeedVersion = 0;
    int IniVersion = 0;
    bool downloaded = false;
};

struct ExecuteEntry
{
    std::string FilePosition;
    int ExecuteBeforeOverwrite = 0;
    int FinishExecute = 0;
};

// What the update list needs to know of the running updater.
struct UpdateListContext
{
    std::filesystem::path installationFolder;
    std::filesystem::path ownPath;    // the running updater's file
    std::string ownVersion;           // its version text
    std::string programKey;
    platform::ProfileStore* profile = nullptr; // where `Tag` is written; none: not written
    // The trust anchor of code signatures: the index may never replace it.
    std::filesystem::path publisherCa;
};

// Reads the update index, picks the files that must be replaced and keeps the lists
// that the install sequence works through.
class CUpdateList
{
public:
    static constexpr const char* kParkedName = "updatemodule.tmp.zip";
    static constexpr const char* kParkedPosition = "Update\\Temp2\\updatemodule.tmp.zip";
    static constexpr int kMaxText = 259;

    using RowAdder = std::function<void(const std::string& fileName)>;

    CUpdateList(UpdateListContext context, RowAdder addRow);

    // Reads both sections of the index, then deletes the index file.
    void Load(const std::filesystem::path& indexFile);
    // Marks the first entry of that name that is not marked yet; false when none.
    bool MarkDownloaded(const std::string& fileName);

    std::vector<UpdateFileEntry>& files() { return m_files; }
    const std::vector<UpdateFileEntry>& files() const { return m_files; }
    std::vector<ExecuteEntry>& executes() { return m_executes; }
    const std::vector<ExecuteEntry>& executes() const { return m_executes; }
    int countAtReading() const { return m_countAtReading; }
    int needRestart() const { return m_needRestart; }

    // The registry key of the updater's own update.
    static std::string upgradeVersionKey(const std::string& programKey);

private:
    void ReadUpdateList(const IndexSection& section);
    void ReadExecuteList(const IndexSection& section);
    void select(UpdateFileEntry entry);

    UpdateListContext m_context;
    RowAdder m_addRow;
    std::vector<UpdateFileEntry> m_files;
    std::vector<ExecuteEntry> m_executes;
    int m_countAtReading = 0;
    int m_needRestart = 0;
};

} // namespace vukaupdate
