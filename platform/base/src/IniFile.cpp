#include "platform/base/IniFile.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/Numbers.h"
#include "platform/base/Text.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace platform {

namespace {

struct Line
{
    enum Kind { Other, Section, Key };
    Kind kind = Other;
    std::string raw;   // the line as stored, without its line break
    std::string name;  // section or key name, trimmed
    std::string value; // key lines: the text after '=', untrimmed
};

Line parseLine(std::string_view text)
{
    Line line;
    line.raw = std::string(text);
    std::string_view t = trimView(text);
    if (t.empty() || t.front() == ';' || t.front() == '#')
        return line;
    if (t.front() == '[') {
        std::string_view inner = t.substr(1);
        auto close = inner.find(']');
        if (close != std::string_view::npos)
            inner = inner.substr(0, close);
        line.kind = Line::Section;
        line.name = std::string(trimView(inner));
        return line;
    }
    auto eq = t.find('=');
    if (eq == std::string_view::npos)
        return line;
    std::string_view key = trimView(t.substr(0, eq));
    if (key.empty())
        return line;
    line.kind = Line::Key;
    line.name = std::string(key);
    line.value = std::string(text.substr(text.find('=') + 1));
    return line;
}

std::string cookValue(std::string_view raw)
{
    std::string_view v = trimView(raw);
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
        v = v.substr(1, v.size() - 2);
    return std::string(v);
}

bool validKey(std::string_view key)
{
    if (trimView(key).empty())
        return false;
    if (key.find_first_of("=\r\n") != std::string_view::npos)
        return false;
    std::string_view t = trimView(key);
    return t.front() != '[' && t.front() != ';' && t.front() != '#';
}

// An empty name is a section too: "[]" reads back as it.
bool validSection(std::string_view section)
{
    return section.find_first_of("]\r\n") == std::string_view::npos;
}

// The text stored for a value: line breaks become blanks, and a value that a read
// would change (outer blanks, or a pair of outer quotes that a read strips) is put in
// quotes, so that it reads back as written.
std::string storedValue(std::string_view value)
{
    std::string v(value);
    std::replace(v.begin(), v.end(), '\r', ' ');
    std::replace(v.begin(), v.end(), '\n', ' ');
    if (cookValue(v) != v)
        v = '"' + v + '"';
    return v;
}

} // namespace

// Where the names of a document stand, built in one pass over its lines when a lookup
// needs it and dropped when lines are inserted or removed (a value changed in place
// keeps it): each read is then a lookup, not a scan of the file. The keys are indexed
// only when a key is looked up: a caller that reads whole sections never pays for them.
struct NameIndex
{
    std::unordered_map<std::string, std::size_t> sections; // lower-case name -> first header
    std::vector<std::string> sectionOrder;                 // file order, first of duplicates

    static std::string keyOf(std::string_view lowerSection, std::string_view key)
    {
        std::string k(lowerSection);
        k += '\n'; // never part of a name
        k += toLowerAscii(key);
        return k;
    }

    explicit NameIndex(const std::vector<Line>& lines)
    {
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].kind == Line::Section && sections.emplace(toLowerAscii(lines[i].name), i).second)
                sectionOrder.push_back(lines[i].name);
    }

    // lower "section\nkey" -> first line of that key in the first section of that name
    const std::unordered_map<std::string, std::size_t>& keys(const std::vector<Line>& lines) const
    {
        if (m_keys)
            return *m_keys;
        auto& keys = m_keys.emplace();
        keys.reserve(lines.size());
        std::string current; // lower-case name of the section being read, when it is the first of its name
        bool first = false;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const Line& line = lines[i];
            if (line.kind == Line::Section) {
                current = toLowerAscii(line.name);
                first = sections.at(current) == i;
            } else if (line.kind == Line::Key && first) {
                keys.emplace(keyOf(current, line.name), i);
            }
        }
        return keys;
    }

    // Takes in the lines appended at the end of the document from line `from` on; `header`
    // is the section line the first of them belongs to. Writing many new names one after
    // another (a whole list saved in one batch) then keeps the index instead of
    // rebuilding it for every name.
    void appended(const std::vector<Line>& lines, std::size_t header, std::size_t from)
    {
        std::string current;
        bool first = false;
        if (header < from) {
            current = toLowerAscii(lines[header].name);
            first = sections.at(current) == header;
        }
        for (std::size_t i = from; i < lines.size(); ++i) {
            const Line& line = lines[i];
            if (line.kind == Line::Section) {
                current = toLowerAscii(line.name);
                first = sections.emplace(current, i).second;
                if (first)
                    sectionOrder.push_back(line.name);
            } else if (line.kind == Line::Key && first && m_keys) {
                m_keys->emplace(keyOf(current, line.name), i);
            }
        }
    }

private:
    mutable std::optional<std::unordered_map<std::string, std::size_t>> m_keys;
};

struct IniFile::Doc
{
    std::mutex* mutex = nullptr;
    std::vector<Line> lines;
    mutable std::optional<NameIndex> index;
    FileStamp stamp;
    bool loaded = false;
    bool crlf = false;
    int batchDepth = 0;
    int readingDepth = 0; // within a Reading the lines loaded at its start are kept
    bool dirty = false;
    bool lastWriteOk = true;

    const NameIndex& names() const
    {
        if (!index)
            index.emplace(lines);
        return *index;
    }

    void load(const std::filesystem::path& path)
    {
        lines.clear();
        index.reset();
        crlf = false;
        stamp = stampOf(path);
        loaded = true;
        auto data = readWholeFile(path);
        if (!data)
            return;
        // A line ends at LF, CR LF or a lone CR: a name read from the file never holds a
        // line break, so whatever is read can be written back.
        std::string_view rest(*data);
        lines.reserve(static_cast<std::size_t>(std::count(rest.begin(), rest.end(), '\n')) + 1);
        bool first = true;
        while (!rest.empty()) {
            const auto nl = rest.find_first_of("\r\n");
            std::string_view text = rest.substr(0, nl);
            std::size_t next = std::string_view::npos;
            if (nl != std::string_view::npos) {
                const bool pair = rest[nl] == '\r' && nl + 1 < rest.size() && rest[nl + 1] == '\n';
                if (first && pair)
                    crlf = true;
                first = false;
                next = nl + (pair ? 2 : 1);
            }
            lines.push_back(parseLine(text));
            if (next == std::string_view::npos)
                break;
            rest.remove_prefix(next);
        }
    }

    // Brings the lines up to date with the file unless this object holds unsaved changes
    // or a Reading keeps them; a write always starts from the file as it is now.
    void refresh(const std::filesystem::path& path, bool write)
    {
        if (dirty || (loaded && readingDepth > 0 && !write))
            return;
        if (!loaded || !(stampOf(path) == stamp))
            load(path);
    }

    bool flush(const std::filesystem::path& path)
    {
        if (!dirty)
            return true;
        std::string out;
        const char* eol = crlf ? "\r\n" : "\n";
        for (const Line& line : lines) {
            out += line.raw;
            out += eol;
        }
        lastWriteOk = writeFileAtomically(path, out);
        dirty = false;
        if (lastWriteOk)
            stamp = stampOf(path);
        else
            loaded = false; // re-read what is really on disk next time
        return lastWriteOk;
    }

    // Section names are stored trimmed, so they are looked up trimmed.
    std::optional<std::size_t> findSection(std::string_view section) const
    {
        const auto& sections = names().sections;
        auto it = sections.find(toLowerAscii(trimView(section)));
        if (it == sections.end())
            return std::nullopt;
        return it->second;
    }

    // One past the last line of the section that starts at `header`.
    std::size_t sectionEnd(std::size_t header) const
    {
        std::size_t i = header + 1;
        while (i < lines.size() && lines[i].kind != Line::Section)
            ++i;
        return i;
    }

    const Line* findKey(std::string_view section, std::string_view key) const
    {
        const auto& keys = names().keys(lines);
        auto it = keys.find(NameIndex::keyOf(toLowerAscii(trimView(section)), trimView(key)));
        return it == keys.end() ? nullptr : &lines[it->second];
    }
};

// Holds the path's lock and an up-to-date document for one call.
class IniFile::Locked
{
public:
    explicit Locked(const IniFile& file, bool write = false) : m_lock(*file.m_doc->mutex), m_file(file)
    {
        file.m_doc->refresh(file.m_path, write);
    }
    Doc& doc() const { return *m_file.m_doc; }
    bool changed() const
    {
        Doc& d = doc();
        d.dirty = true;
        if (d.batchDepth > 0)
            return true;
        return d.flush(m_file.m_path);
    }

private:
    std::lock_guard<std::mutex> m_lock;
    const IniFile& m_file;
};

IniFile::IniFile(std::filesystem::path path) : m_path(std::move(path)), m_doc(new Doc)
{
    m_doc->mutex = &mutexForPath(m_path);
}

IniFile::~IniFile()
{
    if (m_doc->dirty) {
        std::lock_guard lock(*m_doc->mutex);
        m_doc->flush(m_path);
    }
    delete m_doc;
}

std::string IniFile::readString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const
{
    Locked l(*this);
    const Line* line = l.doc().findKey(section, key);
    return line ? cookValue(line->value) : std::string(defaultValue);
}

int IniFile::readInt(std::string_view section, std::string_view key, int defaultValue) const
{
    std::string text;
    {
        Locked l(*this);
        const Line* line = l.doc().findKey(section, key);
        if (!line)
            return defaultValue;
        text = cookValue(line->value);
    }
    auto v = parseInt(text);
    if (!v)
        return defaultValue;
    std::string_view t = trimView(text);
    bool hex = t.find('$') != std::string_view::npos || t.find('x') != std::string_view::npos ||
               t.find('X') != std::string_view::npos;
    // Hex text names the 32 bits directly ("$FFFFFFFF" is -1); decimal must fit.
    if (hex && *v >= 0 && *v <= 0xFFFFFFFFLL)
        return static_cast<int>(static_cast<std::uint32_t>(*v));
    if (*v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max())
        return defaultValue;
    return static_cast<int>(*v);
}

int IniFile::readIntLenient(std::string_view section, std::string_view key, int defaultValue) const
{
    Locked l(*this);
    const Line* line = l.doc().findKey(section, key);
    if (!line)
        return defaultValue;
    long long v = parseLeadingInt(cookValue(line->value));
    return static_cast<int>(std::clamp<long long>(v, std::numeric_limits<int>::min(),
                                                  std::numeric_limits<int>::max()));
}

bool IniFile::readBool(std::string_view section, std::string_view key, bool defaultValue) const
{
    return readInt(section, key, defaultValue ? 1 : 0) != 0;
}

double IniFile::readDouble(std::string_view section, std::string_view key, double defaultValue) const
{
    Locked l(*this);
    const Line* line = l.doc().findKey(section, key);
    if (!line)
        return defaultValue;
    auto v = parseDouble(cookValue(line->value));
    return v ? *v : defaultValue;
}

bool IniFile::writeString(std::string_view section, std::string_view key, std::string_view value)
{
    if (!validSection(section) || !validKey(key))
        return false;
    std::string k(trimView(key));
    std::string v = storedValue(value);
    Locked l(*this, true);
    Doc& d = l.doc();
    auto header = d.findSection(section);
    if (header) {
        std::size_t end = d.sectionEnd(*header);
        std::size_t insertAt = *header + 1;
        for (std::size_t i = *header + 1; i < end; ++i) {
            Line& line = d.lines[i];
            if (line.kind != Line::Key)
                continue;
            if (equalsNoCase(line.name, k)) {
                if (line.value == v)
                    return true;
                line.raw = line.name + "=" + v;
                line.value = v;
                return l.changed();
            }
            insertAt = i + 1;
        }
        const bool atEnd = insertAt == d.lines.size();
        d.lines.insert(d.lines.begin() + static_cast<std::ptrdiff_t>(insertAt), parseLine(k + "=" + v));
        if (atEnd && d.index)
            d.index->appended(d.lines, *header, insertAt); // no line moved
        else
            d.index.reset();
        return l.changed();
    }
    const std::size_t from = d.lines.size();
    if (!d.lines.empty() && !trimView(d.lines.back().raw).empty())
        d.lines.push_back(parseLine(""));
    std::string headerLine = "[";
    headerLine.append(trimView(section)).append("]");
    d.lines.push_back(parseLine(headerLine));
    d.lines.push_back(parseLine(k + "=" + v));
    if (d.index)
        d.index->appended(d.lines, from, from);
    return l.changed();
}

bool IniFile::writeInt(std::string_view section, std::string_view key, long long value)
{
    return writeString(section, key, std::to_string(value));
}

bool IniFile::writeBool(std::string_view section, std::string_view key, bool value)
{
    return writeString(section, key, value ? "1" : "0");
}

bool IniFile::writeDouble(std::string_view section, std::string_view key, double value)
{
    return writeString(section, key, formatNumber(value));
}

bool IniFile::eraseKey(std::string_view section, std::string_view key)
{
    Locked l(*this, true);
    Doc& d = l.doc();
    auto header = d.findSection(section);
    if (!header)
        return true;
    std::string_view k = trimView(key);
    std::size_t end = d.sectionEnd(*header);
    bool any = false;
    for (std::size_t i = end; i-- > *header + 1;) {
        if (d.lines[i].kind == Line::Key && equalsNoCase(d.lines[i].name, k)) {
            d.lines.erase(d.lines.begin() + static_cast<std::ptrdiff_t>(i));
            any = true;
        }
    }
    if (any)
        d.index.reset();
    return any ? l.changed() : true;
}

bool IniFile::eraseSection(std::string_view section)
{
    Locked l(*this, true);
    Doc& d = l.doc();
    bool any = false;
    while (auto header = d.findSection(section)) {
        std::size_t end = d.sectionEnd(*header);
        d.lines.erase(d.lines.begin() + static_cast<std::ptrdiff_t>(*header),
                      d.lines.begin() + static_cast<std::ptrdiff_t>(end));
        d.index.reset();
        any = true;
    }
    return any ? l.changed() : true;
}

bool IniFile::sectionExists(std::string_view section) const
{
    Locked l(*this);
    return l.doc().findSection(section).has_value();
}

bool IniFile::valueExists(std::string_view section, std::string_view key) const
{
    Locked l(*this);
    return l.doc().findKey(section, key) != nullptr;
}

std::vector<std::string> IniFile::sections() const
{
    Locked l(*this);
    return l.doc().names().sectionOrder;
}

std::vector<std::string> IniFile::keys(std::string_view section) const
{
    Locked l(*this);
    const Doc& d = l.doc();
    std::vector<std::string> out;
    auto header = d.findSection(section);
    if (!header)
        return out;
    std::unordered_set<std::string> seen;
    for (std::size_t i = *header + 1, end = d.sectionEnd(*header); i < end; ++i)
        if (d.lines[i].kind == Line::Key && seen.insert(toLowerAscii(d.lines[i].name)).second)
            out.push_back(d.lines[i].name);
    return out;
}

std::vector<std::pair<std::string, std::string>> IniFile::sectionValues(std::string_view section) const
{
    Locked l(*this);
    const Doc& d = l.doc();
    std::vector<std::pair<std::string, std::string>> out;
    auto header = d.findSection(section);
    if (!header)
        return out;
    for (std::size_t i = *header + 1, end = d.sectionEnd(*header); i < end; ++i)
        if (d.lines[i].kind == Line::Key)
            out.emplace_back(d.lines[i].name, cookValue(d.lines[i].value));
    return out;
}

bool IniFile::lastWriteOk() const
{
    std::lock_guard lock(*m_doc->mutex);
    return m_doc->lastWriteOk;
}

IniFile::Batch::Batch(IniFile& file) : m_file(file)
{
    std::lock_guard lock(*file.m_doc->mutex);
    ++file.m_doc->batchDepth;
}

IniFile::Batch::~Batch()
{
    std::lock_guard lock(*m_file.m_doc->mutex);
    if (--m_file.m_doc->batchDepth == 0)
        m_file.m_doc->flush(m_file.m_path);
}

bool IniFile::Batch::commit()
{
    std::lock_guard lock(*m_file.m_doc->mutex);
    return m_file.m_doc->flush(m_file.m_path);
}

IniFile::Reading::Reading(const IniFile& file) : m_file(file)
{
    std::lock_guard lock(*file.m_doc->mutex);
    file.m_doc->refresh(file.m_path, false);
    ++file.m_doc->readingDepth;
}

IniFile::Reading::~Reading()
{
    std::lock_guard lock(*m_file.m_doc->mutex);
    --m_file.m_doc->readingDepth;
}

} // namespace platform
