#pragma once

#include <filesystem>
#include <string>

namespace vukaupdate {

// The version text "%d.%d.%d.%d" of a program or library of this system, read from the
// version note embedded at build time; empty when the file is missing, not an ELF file,
// damaged, or carries no version note.
std::string GetFileVersionString(const std::filesystem::path& path);

// The `last` value of section `LastUpdate` of an ini file; empty when missing.
std::string GetIniVersionString(const std::filesystem::path& path);

} // namespace vukaupdate
