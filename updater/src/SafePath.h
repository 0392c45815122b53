#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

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

// resolveInside for many positions below one folder, as an update index lists them: the
// folder is resolved once, each folder a position names once, and the target itself is
// looked at on disk once. Whatever resolveInside would not take cheaply (a target that is
// itself a link, a folder that resolves elsewhere, a status that cannot be read) is
// resolved in full, so the result is always the one resolveInside gives.
class InsideResolver
{
public:
    struct Target
    {
        std::filesystem::path path; // resolved, inside the folder
        bool exists = false;        // whether something is there (links followed)
    };

    explicit InsideResolver(const std::filesystem::path& folder);

    // The folder, resolved; empty when it cannot be resolved (every position is then refused).
    const std::filesystem::path& folder() const { return m_base; }

    std::optional<Target> resolve(const std::filesystem::path& relative);

private:
    std::optional<Target> resolveInFull(const std::filesystem::path& relative) const;

    std::filesystem::path m_base;
    // relative folder -> that folder resolved, when it lies within the base (or is it);
    // nullopt: positions below it take the full way.
    std::unordered_map<std::string, std::optional<std::filesystem::path>> m_folders;
};

} // namespace vukaupdate
