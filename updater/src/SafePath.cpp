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

std::optional<fs::path> resolveInside(const fs::path& folder, const fs::path& relative)
{
    if (relative.empty() || relative.is_absolute())
        return std::nullopt;
    std::error_code ec;
    const fs::path base = fs::weakly_canonical(folder, ec);
    if (ec)
        return std::nullopt;
    const fs::path target = fs::weakly_canonical(base / relative, ec);
    if (ec || !isInside(base, target) || target == base)
        return std::nullopt;
    return target;
}

} // namespace vukaupdate
