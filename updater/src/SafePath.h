#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace vukaupdate {

// Paths built from the update index, which comes from outside: every component is checked
// before it becomes a file name, and every target must stay inside the installation
// folder after links are resolved.

// A plain file name for the temporary folder: not empty, no separator ("/" or "\"),
// no "..", not ".", no control character.
bool isSafeFileName(std::string_view name);

// A position from the index ("folder\folder\file", relative to the installation folder)
// as a relative path. Refused (nullopt): empty, absolute (leading separator or a colon),
// or any empty, "." or ".." part or a part with a control character.
std::optional<std::filesystem::path> relativeFromPosition(std::string_view position);

// folder / relative, with links resolved as far as the path exists; nullopt when the
// result leaves the folder.
std::optional<std::filesystem::path> resolveInside(const std::filesystem::path& folder,
                                                   const std::filesystem::path& relative);

} // namespace vukaupdate
