#pragma once

#include <cstdint>

// The version of a program or library of this system, embedded at build time as an ELF
// note (owner "VUKA", type 1, four 16-bit numbers) in the section ".note.vuka.version".
// GetFileVersionString reads it back from the file; a file without it has no version.
namespace vukaupdate {

struct VersionNote
{
    std::uint32_t nameSize;   // 5: "VUKA" and its terminator
    std::uint32_t descSize;   // 8
    std::uint32_t type;       // 1
    char name[8];             // padded to 4 bytes
    std::uint16_t numbers[4]; // major, minor, build, revision
};

inline constexpr std::uint32_t kVersionNoteType = 1;

} // namespace vukaupdate

// Use once per program or library, at namespace scope.
#define VUKA_EMBED_FILE_VERSION(a, b, c, d)                                                    \
    extern "C" __attribute__((used, section(".note.vuka.version"), aligned(4)))               \
    const vukaupdate::VersionNote vuka_file_version_note = {                                  \
        5, 8, vukaupdate::kVersionNoteType, {'V', 'U', 'K', 'A', 0, 0, 0, 0}, {a, b, c, d}}
