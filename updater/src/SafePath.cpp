#include "SafePath.h"

#include <string>

namespace vukaupdate {

namespace fs = std::filesystem;

namespace {

bool hasControl(std::string_view text)
{
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f)
            return true;
    return false;
}

bool isInside(const fs::path& base, const fs::path& path)
{
    auto b = base.begin();
    auto p = path.begin();
    for (; b != base.end(); ++b, ++p) {
        if (b->empty() && std::next(b) == base.end())
            break; // trailing separator of the base
        if (p == path.end() || *b != *p)
            return false;
    }
    return true;
}

} // namespace

bool isSafeFileName(std::string_view name)
{
    return !name.empty() && name != "." && name.find('/') == std::string_view::npos &&
           name.find('\\') == std::string_view::npos && name.find("..") == std::string_view::npos &&
           !hasControl(name);
}

std::optional<fs::path> relativeFromPosition(std::string_view position)
{
    if (position.empty() || position.front() == '\\' || position.front() == '/' ||
        position.find(':') != std::string_view::npos || hasControl(position))
        return std::nullopt;
    fs::path result;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = position.find_first_of("\\/", start);
        const std::string_view part = position.substr(start, end == std::string_view::npos
                                                                 ? std::string_view::npos
                                                                 : end - start);
        if (part.empty() || part == "." || part == "..")
            return std::nullopt;
        result /= std::string(part);
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return result;
}

namespace {

// `relative` below an already resolved `base`, links resolved as far as the path exists.
std::optional<fs::path> resolveBelow(const fs::path& base, const fs::path& relative)
{
    if (base.empty() || relative.empty() || relative.is_absolute())
        return std::nullopt;
    std::error_code ec;
    const fs::path target = fs::weakly_canonical(base / relative, ec);
    if (ec || !isInside(base, target) || target == base)
        return std::nullopt;
    return target;
}

fs::path resolvedFolder(const fs::path& folder)
{
    std::error_code ec;
    fs::path base = fs::weakly_canonical(folder, ec);
    return ec ? fs::path() : base;
}

} // namespace

std::optional<fs::path> resolveInside(const fs::path& folder, const fs::path& relative)
{
    if (relative.empty() || relative.is_absolute())
        return std::nullopt;
    return resolveBelow(resolvedFolder(folder), relative);
}

InsideResolver::InsideResolver(const fs::path& folder) : m_base(resolvedFolder(folder))
{
}

std::optional<InsideResolver::Target> InsideResolver::resolveInFull(const fs::path& relative) const
{
    auto path = resolveBelow(m_base, relative);
    if (!path)
        return std::nullopt;
    std::error_code ec;
    const bool exists = fs::exists(*path, ec);
    return Target{std::move(*path), exists};
}

std::optional<InsideResolver::Target> InsideResolver::resolve(const fs::path& relative)
{
    if (m_base.empty() || relative.empty() || relative.is_absolute() || !relative.has_filename())
        return std::nullopt;
    for (const fs::path& part : relative)
        if (part == "." || part == "..")
            return resolveInFull(relative); // not a plain position: no short cut

    // The folder the target lies in, resolved once for all its files.
    const fs::path parent = relative.parent_path();
    auto known = m_folders.find(parent.native());
    if (known == m_folders.end()) {
        std::optional<fs::path> resolved;
        if (parent.empty()) {
            resolved = m_base;
        } else {
            std::error_code ec;
            fs::path p = fs::weakly_canonical(m_base / parent, ec);
            if (!ec && isInside(m_base, p))
                resolved = std::move(p);
        }
        known = m_folders.emplace(parent.native(), std::move(resolved)).first;
    }
    if (!known->second)
        return resolveInFull(relative);

    // A target that is not a link is the resolved folder plus its name; a missing one too.
    fs::path target = *known->second / relative.filename();
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(target, ec);
    switch (status.type()) {
    case fs::file_type::not_found:
        return Target{std::move(target), false};
    case fs::file_type::symlink:
    case fs::file_type::none:
    case fs::file_type::unknown:
        return resolveInFull(relative);
    default:
        return Target{std::move(target), true};
    }
}

} // namespace vukaupdate
