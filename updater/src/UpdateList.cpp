/*
 * Turns the text of an update index into two lists: the files to replace and the programs to
 * start. Load reads the whole file, IndexReader sorts its lines into two IndexSection objects in
 * one pass, and ReadUpdateList and ReadExecuteList filter what was found. The sections hold views
 * into the reader's text, so the reader has to live until both lists are built; what is kept after
 * that is copied into strings and integers. A file is listed only when its name and position are
 * accepted and its absence or version calls for a replacement.
 */
#include "UpdateList.h"

#include "FileVersion.h"
#include "SafePath.h"

#include "platform/base/Debug.h"
#include "platform/base/AtomicFile.h"
#include "platform/base/Numbers.h"
#include "platform/base/ProfileStore.h"
#include "platform/base/Text.h"

#include <algorithm>
#include <array>
#include <climits>
#include <optional>
#include <unordered_map>

namespace vukaupdate {

namespace fs = std::filesystem;

// True when `path` is `folder` or lies below it (both canonical).
bool liesWithin(const fs::path& folder, const fs::path& path)
{
    // Compares whole path components, not characters: /opt/app contains /opt/app/bin but not
    // /opt/application. A path that ends before the folder does gives false; equal paths give
    // true.
    auto f = folder.begin();
    auto p = path.begin();
    for (; f != folder.end(); ++f, ++p)
        if (p == path.end() || *f != *p)
            return false;
    return true;
}

// The update index read in one pass, with the profile semantics it is written for:
// lines end at LF, CR LF or CR; blank lines and lines starting with ';' or '#' are
// skipped; section and key names match without regard to case and are trimmed; of
// sections with one name the first counts, of duplicate keys in it the first; values are
// trimmed and lose one pair of surrounding quotes. Only the two sections the list reads
// are kept, each key as a view into the text, the numbered ones by their number, so
// that reading a large index costs one pass over it.
struct IndexEntry
{
    // Must be no smaller than the longest fieldNames list, now the eight names of the update
    // section: a field's index is used on the array without a range check.
    static constexpr std::size_t kMaxFields = 8;
    std::uint32_t number = 0;
    std::array<std::optional<std::string_view>, kMaxFields> fields;
};

// byNumber maps an entry number to its place in entries, so numbers may come in any order and with
// gaps without the vector growing to the highest number.
struct IndexSection
{
    std::vector<std::string_view> fieldNames; // the numbered keys' names, lower case
    std::vector<std::pair<std::string_view, std::string_view>> plain; // other keys, as written
    std::vector<IndexEntry> entries;                  // in order of first appearance
    std::unordered_map<std::uint32_t, std::size_t> byNumber;
    // Has a meaning only while entries is not empty, which entryOf tests first.
    std::size_t last = 0; // the entry of the last numbered key
    bool seen = false;

    std::optional<std::string_view> plainValue(std::string_view key) const
    {
        for (const auto& [k, v] : plain)
            if (platform::equalsNoCase(k, key))
                return v;
        return std::nullopt;
    }
    // The entries with a value for field and a number below count, by number.
    std::vector<const IndexEntry*> numbered(std::size_t field, long long count) const
    {
        // With a count of 3, entries 0, 1 and 2 can be returned and 3 cannot; a count of zero or
        // less returns none. A gap in the numbers does not end the list. The pointers stay valid
        // only while entries does not grow.
        std::vector<const IndexEntry*> result;
        for (const IndexEntry& e : entries)
            if (e.fields[field] && static_cast<long long>(e.number) < count)
                result.push_back(&e);
        std::sort(result.begin(), result.end(),
                  [](const IndexEntry* a, const IndexEntry* b) { return a->number < b->number; });
        return result;
    }
};

class IndexReader
{
public:
    IndexReader(std::string text, std::vector<std::pair<std::string_view, IndexSection*>> sections)
        : m_text(std::move(text))
    {
        // While this is null, keys are dropped: before the first header, in a section nobody asked
        // for and in a repeated one.
        IndexSection* current = nullptr;
        std::string_view rest(m_text);
        while (!rest.empty()) {
            // Without a line end nl is npos, and substr then takes all that is left, so a last
            // line that just stops is still read.
            const std::size_t nl = rest.find_first_of("\r\n");
            const std::string_view line = platform::trimView(rest.substr(0, nl));
            if (nl == std::string_view::npos)
                rest = {};
            else
                rest.remove_prefix(nl + (rest[nl] == '\r' && nl + 1 < rest.size() && rest[nl + 1] == '\n' ? 2 : 1));
            if (line.empty() || line.front() == ';' || line.front() == '#')
                continue;
            if (line.front() == '[') {
                std::string_view name = line.substr(1);
                // Text after the closing bracket is ignored; when the bracket is missing, the rest
                // of the line is the name.
                name = platform::trimView(name.substr(0, name.find(']')));
                current = nullptr;
                for (auto& [sectionName, section] : sections) {
                    if (!platform::equalsNoCase(name, sectionName))
                        continue;
                    if (!section->seen)
                        current = section;
                    section->seen = true;
                }
                continue;
            }
            if (current)
                addKey(*current, line);
        }
    }

private:
    static std::string_view cook(std::string_view raw)
    {
        std::string_view v = platform::trimView(raw);
        // The size test keeps a lone quote from counting as both ends. Blanks inside the quotes
        // survive, because trimming came first.
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
            v = v.substr(1, v.size() - 2);
        return v;
    }

    void addKey(IndexSection& section, std::string_view line)
    {
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            return;
        const std::string_view key = platform::trimView(line.substr(0, eq));
        if (key.empty())
            return;
        const std::string_view value = cook(line.substr(eq + 1));
        // A numbered key: a field name, then a number without leading zeros.
        std::size_t digits = key.size();
        // For FileName12 this stops at 8, which leaves the name FileName and two digits. FileName0
        // counts as numbered too, while FileName007 fails the leading-zero test and is kept as a
        // plain key.
        while (digits > 0 && key[digits - 1] >= '0' && key[digits - 1] <= '9')
            --digits;
        const std::size_t count = key.size() - digits;
        if (count > 0 && count <= 10 && !(count > 1 && key[digits] == '0')) {
            const std::string_view name = key.substr(0, digits);
            for (std::size_t f = 0; f < section.fieldNames.size(); ++f) {
                if (!platform::equalsNoCase(name, section.fieldNames[f]))
                    continue;
                // At most ten digits get here, 9999999999 at the highest, so the sum cannot
                // overflow and the range test sees the true number.
                std::uint64_t n = 0;
                for (char c : key.substr(digits))
                    n = n * 10 + static_cast<std::uint64_t>(c - '0');
                if (n > INT_MAX)
                    return; // no entry number can reach it
                // The reference points into entries and holds only until another entry is added.
                IndexEntry& entry = entryOf(section, static_cast<std::uint32_t>(n));
                if (!entry.fields[f])
                    entry.fields[f] = value;
                return;
            }
        }
        for (const auto& [k, v] : section.plain)
            if (platform::equalsNoCase(k, key))
                return;
        section.plain.emplace_back(key, value);
    }

    IndexEntry& entryOf(IndexSection& section, std::uint32_t number)
    {
        // The keys of one entry stand together in an index: the last one is asked first.
        if (!section.entries.empty() && section.entries[section.last].number == number)
            return section.entries[section.last];
        // For a known number emplace changes nothing and returns its place, so keys of one entry
        // that stand apart still meet. For a new one, the size passed is the index that the
        // emplace_back below will fill.
        auto [it, added] = section.byNumber.emplace(number, section.entries.size());
        if (added) {
            section.entries.emplace_back();
            section.entries.back().number = number;
        }
        section.last = it->second;
        return section.entries[section.last];
    }

    // The views in the sections point into this text, so the reader must outlive their use.
    std::string m_text;
};

namespace {

// Field numbers of the two sections.
enum UpdateField { kFileName, kFilePosition, kFileVersion, kIniVersion, kNeedVersion, kFileUrl, kIgnoreUsing, kFileSize };
// Each value is the index of that name in the fieldNames set up by Load; the two orders must be
// changed together.
enum ExecuteField { kExecPosition, kExecBefore, kExecFinish };

// A missing key and an empty value both give an empty string.
std::string textOf(const std::optional<std::string_view>& value)
{
    if (!value)
        return {};
    return std::string(value->substr(0, CUpdateList::kMaxText));
}

// A missing key gives 0, which the code below reads as off or not stated. Clamping before the cast
// turns 3000000000 into 2147483647 instead of a wrapped negative number.
int numberOf(const std::optional<std::string_view>& value)
{
    if (!value)
        return 0;
    return static_cast<int>(std::clamp<long long>(platform::parseLeadingInt(*value), INT_MIN, INT_MAX));
}

} // namespace

CUpdateList::CUpdateList(UpdateListContext context, RowAdder addRow)
    : m_context(std::move(context)), m_addRow(std::move(addRow))
{
}

// The name appears twice: a programKey of Abc gives SOFTWARE\Abc\Abc\UpgradeVersion.
std::string CUpdateList::upgradeVersionKey(const std::string& programKey)
{
    return "SOFTWARE\\" + programKey + "\\" + programKey + "\\UpgradeVersion";
}

// An index that cannot be read is taken as empty text, so it yields no files and no programs and
// raises no error. This block also bounds the reader's life: both lists are built before it ends.
void CUpdateList::Load(const fs::path& indexFile)
{
    {
        IndexSection update;
        update.fieldNames = {"filename", "fileposition", "fileversion", "iniversion",
                             "needversion", "fileurl", "ignoreusing", "filesize"};
        IndexSection execute;
        execute.fieldNames = {"fileposition", "executebeforeoverwrite", "finishexecute"};
        IndexReader reader(platform::readWholeFile(indexFile).value_or(std::string()),
                           {{"updateList", &update}, {"executeList", &execute}});
        ReadUpdateList(update);
        ReadExecuteList(execute);
    }
    // Kept apart from files(), which shrinks during the install, as the base for the progress
    // figure.
    m_countAtReading = static_cast<int>(m_files.size());
    std::error_code ec;
    // A failed removal is ignored; the lists no longer depend on the file.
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

// The row is added first, because the entry and its name are moved away at the end.
void CUpdateList::select(UpdateFileEntry entry)
{
    if (m_addRow)
        m_addRow(entry.FileName);
    m_files.push_back(std::move(entry));
}

void CUpdateList::ReadUpdateList(const IndexSection& section)
{
    const int count = numberOf(section.plainValue("count"));
    m_needRestart = numberOf(section.plainValue("NeedRestart"));
    std::error_code ec;
    // The canonical form lets these paths compare equal to resolved targets even when the
    // configured ones contain links or dot components.
    const fs::path ownPath = fs::weakly_canonical(m_context.ownPath, ec);
    const fs::path publisherCa =
        m_context.publisherCa.empty() ? fs::path() : fs::weakly_canonical(m_context.publisherCa, ec);
    const fs::path ownFolder = ownPath.parent_path();
    InsideResolver installation(m_context.installationFolder);
    for (const IndexEntry* raw : section.numbered(kFileName, count)) {
        const auto& f = raw->fields;
        UpdateFileEntry e;
        e.FileName = textOf(f[kFileName]);
        e.FilePosition = textOf(f[kFilePosition]);
        e.FileVersion = textOf(f[kFileVersion]);
        e.IniVersion = numberOf(f[kIniVersion]);
        e.NeedVersion = numberOf(f[kNeedVersion]);
        e.FileURL = textOf(f[kFileUrl]);
        e.IgnoreUsing = numberOf(f[kIgnoreUsing]);
        // A negative size becomes 0, which means not stated; numberOf limits the upper end to
        // INT_MAX.
        e.FileSize = static_cast<std::uint64_t>(std::max(0, numberOf(f[kFileSize])));

        if (e.FileName.empty() || e.FileName == kParkedName)
            continue;
        if (!isSafeFileName(e.FileName)) {
            platform::debugOutput("update index: file name refused: " + e.FileName);
            continue;
        }
        const auto relative = relativeFromPosition(e.FilePosition);
        // The position is first turned into a relative path, then resolved against the
        // installation folder; failing either drops this entry but not the rest of the index.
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
        // The updater's own program is judged by version text alone, so any difference selects it,
        // an older version included. Its entry gets kParkedPosition, so the install puts the new
        // file there and not over the running program. A failed write of Tag is only logged and
        // the entry is still kept.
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
        // The first rule that fits decides. With both numbers set, the INI version is compared and
        // the existence test is not reached. Otherwise a missing file is selected, an existing one
        // with NeedVersion 0 is left alone, and the rest compare the file's own version:
        // NeedVersion 1, IniVersion 0, installed 1.0 and index 1.1 selects the file.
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

void CUpdateList::ReadExecuteList(const IndexSection& section)
{
    const int count = numberOf(section.plainValue("count"));
    InsideResolver installation(m_context.installationFolder);
    for (const IndexEntry* raw : section.numbered(kExecPosition, count)) {
        const auto& f = raw->fields;
        ExecuteEntry e;
        e.FilePosition = textOf(f[kExecPosition]);
        e.ExecuteBeforeOverwrite = numberOf(f[kExecBefore]);
        e.FinishExecute = numberOf(f[kExecFinish]);
        const auto relative = relativeFromPosition(e.FilePosition);
        // The resolved path is used only as a test. The entry keeps its text, and the sequence
        // resolves it again just before it starts the program.
        if (!relative || !installation.resolve(*relative)) {
            if (!e.FilePosition.empty())
                platform::debugOutput("update index: program position refused: " + e.FilePosition);
            continue;
        }
        m_executes.push_back(std::move(e));
    }
}

} // namespace vukaupdate
