/*
 * Reads version texts: from the note embedded in an ELF file, or from a value in an ini file. For
 * ELF files, ElfNoteReader checks the identification bytes, walks the section headers and, if
 * these yield nothing, the program headers, and hands each note area to scanNotes. File access
 * goes through one bounds-checked read, and the word size and the remaining note budget are shared
 * by the whole scan, so a reader serves one file. Failures inside the reader become nullopt and
 * leave the public function as an empty string.
 */
#include "FileVersion.h"

#include "EmbeddedVersion.h"
#include "platform/base/IniFile.h"

#include <cstring>
#include <fstream>
#include <optional>
#include <vector>

namespace vukaupdate {

namespace fs = std::filesystem;

namespace {

// Only the parts of the ELF format needed to find notes; every offset and size read
// from the file is checked against the file's size before use. The work is bounded
// whatever the file says: a header table's entries must be at least as large as the
// header they hold (so no entry is read twice), and all note data read from one file
// is at most kNoteBudget bytes (real version notes take a few dozen).
class ElfNoteReader
{
public:
    explicit ElfNoteReader(const fs::path& path) : m_in(path, std::ios::binary)
    {
        std::error_code ec;
        const auto size = fs::file_size(path, ec);
        // If the size cannot be had, zero makes the first read fail, and the file counts as having
        // no version.
        m_size = ec ? 0 : size;
    }

    std::optional<std::string> findVersion()
    {
        unsigned char ident[16];
        if (!read(0, ident, sizeof ident) || std::memcmp(ident, "\x7f" "ELF", 4) != 0)
            return std::nullopt;
        // Byte 4 is the class (1 for 32-bit, 2 for 64-bit) and byte 5 the byte order. m_is64 must
        // be set before the scans, as each header offset depends on it.
        m_is64 = ident[4] == 2;
        if ((ident[4] != 1 && ident[4] != 2) || ident[5] != 1) // little-endian only
            return std::nullopt;
        // Section headers first; a file without them may still have note segments.
        if (auto v = scanSections())
            return v;
        return scanSegments();
    }

private:
    bool read(std::uint64_t offset, void* out, std::uint64_t count)
    {
        // Testing count first keeps the subtraction from wrapping. With a size of 100 and a count
        // of 8, the highest offset accepted is 92.
        if (count > m_size || offset > m_size - count)
            return false;
        // A short read leaves the stream in a failed state, in which the next seek would fail too.
        m_in.clear();
        m_in.seekg(static_cast<std::streamoff>(offset));
        m_in.read(static_cast<char*>(out), static_cast<std::streamsize>(count));
        return m_in.gcount() == static_cast<std::streamsize>(count);
    }
    // Assembles a little-endian number of at most 8 bytes, starting at the highest: the bytes 34
    // 12 give 0x12, then 0x1234.
    std::optional<std::uint64_t> word(std::uint64_t offset, int bytes)
    {
        unsigned char b[8] = {};
        if (!read(offset, b, static_cast<std::uint64_t>(bytes)))
            return std::nullopt;
        std::uint64_t v = 0;
        for (int i = bytes - 1; i >= 0; --i)
            v = (v << 8) | b[i];
        return v;
    }
    int addr() const { return m_is64 ? 8 : 4; }

    // Shared by sections and segments together, since both tables can point at the same notes.
    static constexpr std::uint64_t kNoteBudget = 1u << 20;

    std::optional<std::string> scanSections()
    {
        const auto shoff = word(m_is64 ? 0x28 : 0x20, addr());
        const auto shentsize = word(m_is64 ? 0x3A : 0x2E, 2);
        const auto shnum = word(m_is64 ? 0x3C : 0x30, 2);
        // An entry size of zero would read one header over and over; the minimum is the size of a
        // section header, 64 or 40 bytes.
        if (!shoff || !shentsize || !shnum || *shoff == 0 || *shentsize < (m_is64 ? 64u : 40u))
            return std::nullopt;
        for (std::uint64_t i = 0; i < *shnum; ++i) {
            // The type sits 4 bytes into a section header, after the name index, while a program
            // header begins with it.
            const std::uint64_t h = *shoff + i * *shentsize;
            const auto type = word(h + 4, 4);
            if (!type || *type != 7) // SHT_NOTE
                continue;
            const auto off = word(h + (m_is64 ? 0x18 : 0x10), addr());
            const auto size = word(h + (m_is64 ? 0x20 : 0x14), addr());
            // A note area that is unusable or holds another owner's notes does not end the search;
            // the next header is tried.
            if (off && size)
                if (auto v = scanNotes(*off, *size))
                    return v;
        }
        return std::nullopt;
    }

    std::optional<std::string> scanSegments()
    {
        const auto phoff = word(m_is64 ? 0x20 : 0x1C, addr());
        const auto phentsize = word(m_is64 ? 0x36 : 0x2A, 2);
        const auto phnum = word(m_is64 ? 0x38 : 0x2C, 2);
        if (!phoff || !phentsize || !phnum || *phoff == 0 || *phentsize < (m_is64 ? 56u : 32u))
            return std::nullopt;
        for (std::uint64_t i = 0; i < *phnum; ++i) {
            const std::uint64_t h = *phoff + i * *phentsize;
            const auto type = word(h, 4);
            if (!type || *type != 4) // PT_NOTE
                continue;
            // The offset's place differs by more than word size: in the 64-bit layout the flags
            // come between type and offset.
            const auto off = word(h + (m_is64 ? 0x08 : 0x04), addr());
            const auto size = word(h + (m_is64 ? 0x20 : 0x10), addr());
            if (off && size)
                if (auto v = scanNotes(*off, *size))
                    return v;
        }
        return std::nullopt;
    }

    std::optional<std::string> scanNotes(std::uint64_t offset, std::uint64_t size)
    {
        // An area larger than what is left of the budget is skipped whole. After one of 600 KiB,
        // 424 KiB remain, so a second of 600 KiB is refused while a small one is still read.
        if (size > m_size || offset > m_size - size || size > m_budget)
            return std::nullopt;
        m_budget -= size;
        std::vector<unsigned char> data(size);
        if (!read(offset, data.data(), size))
            return std::nullopt;
        auto u32 = [&](std::size_t at) {
            return std::uint32_t(data[at]) | std::uint32_t(data[at + 1]) << 8 |
                   std::uint32_t(data[at + 2]) << 16 | std::uint32_t(data[at + 3]) << 24;
        };
        // Rounds up to a multiple of 4: 5 becomes 8, and 8 stays 8. In 64 bits, even the largest
        // 32-bit size cannot wrap to zero.
        auto pad = [](std::uint64_t n) { return (n + 3) & ~std::uint64_t(3); };
        std::size_t at = 0;
        // Each note starts with three 4-byte fields. The padded sizes are checked before at moves,
        // so at stays within size and the subtraction cannot wrap.
        while (size - at >= 12) {
            const std::uint64_t nameSize = u32(at), descSize = u32(at + 4), type = u32(at + 8);
            const std::uint64_t nameAt = at + 12;
            if (pad(nameSize) > size - nameAt)
                break;
            const std::uint64_t descAt = nameAt + pad(nameSize);
            if (pad(descSize) > size - descAt)
                break;
            // Five bytes are compared so that the terminator counts too. Requiring a descSize of 8
            // keeps the four reads below inside the checked range.
            if (nameSize == 5 && std::memcmp(&data[nameAt], "VUKA", 5) == 0 &&
                type == kVersionNoteType && descSize == 8) {
                std::string text;
                for (int i = 0; i < 4; ++i) {
                    const unsigned n = data[descAt + 2 * i] | unsigned(data[descAt + 2 * i + 1]) << 8;
                    if (i)
                        text += '.';
                    text += std::to_string(n);
                }
                return text;
            }
            // Moves on by at least the 12 header bytes, so the loop ends even when both sizes are
            // zero.
            at = static_cast<std::size_t>(descAt + pad(descSize));
        }
        return std::nullopt;
    }

    std::ifstream m_in;
    std::uint64_t m_size = 0;
    std::uint64_t m_budget = kNoteBudget;
    bool m_is64 = true;
};

} // namespace

std::string GetFileVersionString(const fs::path& path)
{
    std::error_code ec;
    // Directories, devices and missing paths stop here, before the reader opens anything; the
    // error_code form keeps a failed lookup from throwing.
    if (!fs::is_regular_file(path, ec))
        return {};
    ElfNoteReader reader(path);
    return reader.findVersion().value_or(std::string());
}

std::string GetIniVersionString(const fs::path& path)
{
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        return {};
    platform::IniFile ini(path);
    return ini.readString("LastUpdate", "last");
}

} // namespace vukaupdate
