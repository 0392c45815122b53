#include "UpdateList.h"

#include "FileVersion.h"
#include "SafePath.h"

#include "platform/base/Debug.h"
#include "platform/base/IniFile.h"
#include "platform/base/Numbers.h"
#include "platform/base/ProfileStore.h"
#include "platform/base/Text.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <unordered_map>

namespace vukaupdate {

namespace fs = std::filesystem;

// True when `path` is `folder` or lies below it (both canonical).
bool liesWithin(const fs::path& folder, const fs::path& path)
{
    auto f = folder.begin();
    auto p = path.begin();
    for (; f != folder.end(); ++f, ++p)
        if (p == path.end() || *f != *p)
            return false;
    return true;
}

// The index as the list reads it: each section is read from the file once, and every
// key is then a lookup (names compare without regard to case; the first of duplicates
// counts, as IniFile reads them).
class IniReader
{
public:
    explicit IniReader(const fs::path& file) : m_ini(file) {}
    std::string text(const std::string& section, const std::string& key) const
    {
        std::string v = value(section, key).value_or(std::string());
        if (v.size() > CUpdateList::kMaxText)
            v.resize(CUpdateList::kMaxText);
        return v;
    }
    int number(const std::string& section, const std::string& key) const
    {
        const auto v = value(section, key);
        if (!v)
            return 0;
        return static_cast<int>(std::clamp<long long>(platform::parseLeadingInt(*v), INT_MIN, INT_MAX));
    }
    // The entry numbers below count that have a key prefix + number, ascending. Entries
    // without that key are skipped by the rules anyway, so a huge count costs nothing.
    std::vector<int> numbers(const std::string& section, const std::string& prefix, int count) const
    {
        std::vector<int> result;
        for (const std::string& key : read(section).keys) {
            if (key.size() <= prefix.size() || !platform::equalsNoCase(key.substr(0, prefix.size()), prefix))
                continue;
            const std::string digits = key.substr(prefix.size());
            if (digits.size() > 10 || (digits.size() > 1 && digits[0] == '0'))
                continue;
            long long n = 0;
            bool ok = true;
            for (char c : digits) {
                if (c < '0' || c > '9') { ok = false; break; }
                n = n * 10 + (c - '0');
            }
            if (ok && n < count)
                result.push_back(static_cast<int>(n));
        }
        std::sort(result.begin(), result.end());
        result.erase(std::unique(result.begin(), result.end()), result.end());
        return result;
    }

private:
    struct Section
    {
        std::unordered_map<std::string, std::string> values; // lower-case key -> value
        std::vector<std::string> keys;                       // file order, each once
    };

    const Section& read(const std::string& section) const
    {
        const std::string name = platform::toLowerAscii(section);
        auto it = m_sections.find(name);
        if (it != m_sections.end())
            return it->second;
        Section s;
        auto pairs = m_ini.sectionValues(section);
        s.values.reserve(pairs.size());
        for (auto& [key, value] : pairs)
            if (s.values.emplace(platform::toLowerAscii(key), std::move(value)).second)
                s.keys.push_back(std::move(key));
        return m_sections.emplace(name, std::move(s)).first->second;
    }

    std::optional<std::string> value(const std::string& section, const std::string& key) const
    {
        const Section& s = read(section);
        auto it = s.values.find(platform::toLowerAscii(platform::trimView(key)));
        if (it == s.values.end())
            return std::nullopt;
        return it->second;
    }

    platform::IniFile m_ini;
    mutable std::unordered_map<std::string, Section> m_sections;
};

CUpdateList::CUpdateList(UpdateListContext context, RowAdder addRow)
    : m_context(std::move(context)), m_addRow(std::move(addRow))
{
}

std::string CUpdateList::upgradeVersionKey(const std::string& programKey)
{
    return "SOFTWARE\\" + programKey + "\\" + programKey + "\\UpgradeVersion";
}

void CUpdateList::Load(const fs::path& indexFile)
{
    {
        IniReader ini(indexFile);
        ReadUpdateList(ini);
        ReadExecuteList(ini);
    }
    m_countAtReading = static_cast<int>(m_files.size());
    std::error_code ec;
    fs::remove(indexFile, ec);
}

bool CUpdateList::MarkDownloaded(const std::string& fileName)
{
    for (auto& e : m_files)
        if (!e.downloaded && e.FileName == fileName) {
            e.downloaded = true;
            return true;
        }
    return false;
}

void CUpdateList::select(UpdateFileEntry entry)
{
    if (m_addRow)
        m_addRow(entry.FileName);
    m_files.push_back(std::move(entry));
}

void CUpdateList::ReadUpdateList(const IniReader& ini)
{
    const std::string s = "updateList";
    const int count = ini.number(s, "count");
    m_needRestart = ini.number(s, "NeedRestart");
    std::error_code ec;
    const fs::path ownPath = fs::weakly_canonical(m_context.ownPath, ec);
    const fs::path publisherCa =
        m_context.publisherCa.empty() ? fs::path() : fs::weakly_canonical(m_context.publisherCa, ec);
    const fs::path ownFolder = ownPath.parent_path();
    InsideResolver installation(m_context.installationFolder);
    for (int n : ini.numbers(s, "FileName", count)) {
        const std::string d = std::to_string(n);
        UpdateFileEntry e;
        e.FileName = ini.text(s, "FileName" + d);
        e.FilePosition = ini.text(s, "FilePosition" + d);
        e.FileVersion = ini.text(s, "FileVersion" + d);
        e.IniVersion = ini.number(s, "IniVersion" + d);
        e.NeedVersion = ini.number(s, "NeedVersion" + d);
        e.FileURL = ini.text(s, "FileURL" + d);
        e.IgnoreUsing = ini.number(s, "IgnoreUsing" + d);

        if (e.FileName.empty() || e.FileName == kParkedName)
            continue;
        if (!isSafeFileName(e.FileName)) {
            platform::debugOutput("update index: file name refused: " + e.FileName);
            continue;
        }
        const auto relative = relativeFromPosition(e.FilePosition);
        const auto resolved = relative ? installation.resolve(*relative) : std::nullopt;
        if (!resolved || (!publisherCa.empty() && resolved->path == publisherCa)) {
            platform::debugOutput("update index: file position refused: " + e.FilePosition);
            continue;
        }
        const fs::path& target = resolved->path;
        // Nothing but the updater's own program may land in the updater's folder: a file
        // there (qt.conf, a plugin, a library) could decide where it loads native code from.
        if (!ownPath.empty() && target != ownPath && liesWithin(ownFolder, target)) {
            platform::debugOutput("update index: file position in the updater's folder refused: " + e.FilePosition);
            continue;
        }
        if (!ownPath.empty() && target == ownPath) {
            if (m_context.ownVersion == e.FileVersion)
                continue;
            if (m_context.profile) {
                const std::string key = upgradeVersionKey(m_context.programKey);
                if (!m_context.profile->setString(key, "Tag", "0"))
                    platform::debugOutput("update: cannot write Tag of " + key);
            }
            if (m_addRow)
                m_addRow(e.FileName);
            e.FilePosition = kParkedPosition;
            m_files.push_back(std::move(e));
            continue;
        }
        if (e.NeedVersion != 0 && e.IniVersion != 0) {
            if (GetIniVersionString(target) != e.FileVersion)
                select(std::move(e));
            continue;
        }
        if (!resolved->exists) {
            select(std::move(e));
            continue;
        }
        if (e.NeedVersion == 0)
            continue;
        if (GetFileVersionString(target) != e.FileVersion)
            select(std::move(e));
    }
}

void CUpdateList::ReadExecuteList(const IniReader& ini)
{
    const std::string s = "executeList";
    const int count = ini.number(s, "count");
    InsideResolver installation(m_context.installationFolder);
    for (int n : ini.numbers(s, "FilePosition", count)) {
        const std::string d = std::to_string(n);
        ExecuteEntry e;
        e.FilePosition = ini.text(s, "FilePosition" + d);
        e.ExecuteBeforeOverwrite = ini.number(s, "ExecuteBeforeOverwrite" + d);
        e.FinishExecute = ini.number(s, "FinishExecute" + d);
        const auto relative = relativeFromPosition(e.FilePosition);
        if (!relative || !installation.resolve(*relative)) {
            if (!e.FilePosition.empty())
                platform::debugOutput("update index: program position refused: " + e.FilePosition);
            continue;
        }
        m_executes.push_back(std::move(e));
    }
}

} // namespace vukaupdate
