#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// An ini file with the semantics of the classic Windows profile API:
// - section and key names compare case-insensitively (ASCII); keys may contain blanks
//   and section names dots; nothing is escaped, but a value that a read would change
//   is written in quotes;
// - values are trimmed and one pair of surrounding double quotes is stripped on read;
// - a read takes the first matching section and the first matching key in it;
// - a write updates the first matching line in place and keeps comments, unknown lines,
//   other sections and their order; a new key goes after the last key of its section,
//   a new section at the end of the file;
// - CRLF and LF files are read; a missing file reads as empty and is created (with its
//   folders) on the first write;
// - every write rewrites the file through a temporary file and a rename; all objects of
//   the process that name the same path share one lock, and each call notices a file
//   that another writer replaced in the meantime.
// Within a Batch, writes change memory only and the file is rewritten once at its end;
// within a Reading, the file is checked once at its start.
class IniFile
{
public:
    explicit IniFile(std::filesystem::path path);
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    const std::filesystem::path& path() const { return m_path; }

    std::string readString(std::string_view section, std::string_view key,
                           std::string_view defaultValue = {}) const;
    // Strict form: the whole value is a decimal, "$hex" or "0x" hex integer that fits
    // 32 bits; anything else (and a missing key) gives the default.
    int readInt(std::string_view section, std::string_view key, int defaultValue) const;
    // Lenient form: the leading digits of the value (with sign); no digits give 0; a
    // missing key gives the default.
    int readIntLenient(std::string_view section, std::string_view key, int defaultValue) const;
    // Any non-zero integer is true; non-integer text gives the default.
    bool readBool(std::string_view section, std::string_view key, bool defaultValue) const;
    // A number with a decimal point, whatever the process locale; else the default.
    double readDouble(std::string_view section, std::string_view key, double defaultValue) const;

    // Writes return false when the name cannot be stored (a key with '=' or a line
    // break, a section with ']' or a line break) or the file cannot be written.
    // Line breaks inside a value are stored as blanks; a value with outer blanks or
    // outer quotes is stored in one more pair of quotes, so that it reads back as given.
    bool writeString(std::string_view section, std::string_view key, std::string_view value);
    bool writeInt(std::string_view section, std::string_view key, long long value);
    bool writeBool(std::string_view section, std::string_view key, bool value); // "1"/"0"
    bool writeDouble(std::string_view section, std::string_view key, double value);

    bool eraseKey(std::string_view section, std::string_view key);
    bool eraseSection(std::string_view section);

    bool sectionExists(std::string_view section) const;
    bool valueExists(std::string_view section, std::string_view key) const;
    std::vector<std::string> sections() const;                   // file order, first of duplicates
    std::vector<std::string> keys(std::string_view section) const; // file order, each name once
    // Every key line of the first matching section, in order, duplicates included.
    std::vector<std::pair<std::string, std::string>> sectionValues(std::string_view section) const;

    // Groups writes: the file is rewritten once when the outermost Batch ends.
    class Batch
    {
    public:
        explicit Batch(IniFile& file);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        bool commit(); // writes now; true when the file was written (or nothing changed)

    private:
        IniFile& m_file;
    };

    // Groups reads: the file is checked once when the outermost Reading begins, and the
    // reads inside see it as it was then (with this object's own writes), instead of
    // checking the file again on every call.
    class Reading
    {
    public:
        explicit Reading(const IniFile& file);
        ~Reading();
        Reading(const Reading&) = delete;
        Reading& operator=(const Reading&) = delete;

    private:
        const IniFile& m_file;
    };

    // True when the last write reached the disk.
    bool lastWriteOk() const;

private:
    struct Doc;
    class Locked;
    std::filesystem::path m_path;
    Doc* m_doc;
};

} // namespace platform
