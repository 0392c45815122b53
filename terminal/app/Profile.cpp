/*
 * Reads and writes settings in a ProfileStore, with every key placed under one fixed root. A value
 * is found by a base, which key() turns into the full store key, and a name within it. The methods
 * without a base argument use m_base, while the others let the caller pick one, such as the result
 * of workspaceBase().
 */
#include "app/Profile.h"

#include "platform/base/Numbers.h"
#include "platform/base/Text.h"

namespace {
constexpr std::string_view kProfileKey = "VUKA";
}

Profile::Profile() : Profile(platform::ProfileStore::defaultFile("TarvelSecurities")) {}

Profile::Profile(std::filesystem::path storeFile) : m_store(std::move(storeFile)) {}

// The id is encoded so that it forms a single key segment; workspaceUsers() reverses this. The
// result lacks the root, which key() adds later, so it must not be passed through key()
// beforehand.
std::string Profile::workspaceBase(const std::wstring& userId)
{
    return platform::ProfileStore::joinKey(kWorkspace,
                                           platform::ProfileStore::encodeSegment(platform::wideToUtf8(userId)));
}

std::string Profile::key(std::string_view base) const
{
    return platform::ProfileStore::joinKey(kProfileKey, base);
}

std::int64_t Profile::getInt(std::string_view name, std::int64_t fallback) const
{
    return getIntAt(m_base, name, fallback);
}

std::int64_t Profile::getIntAt(std::string_view base, std::string_view name, std::int64_t fallback) const
{
    // A stored integer wins, then stored text, then the fallback. Text that is present settles the
    // result, so the fallback isn't used even if the text holds no number.
    if (const auto v = m_store.getInt(key(base), name))
        return *v;
    // A value stored as text still reads as the number it starts with.
    if (const auto s = m_store.getString(key(base), name))
        return platform::parseLeadingInt(*s);
    return fallback;
}

std::string Profile::getString(std::string_view name, std::string_view fallback) const
{
    if (const auto v = m_store.getString(key(m_base), name))
        return *v;
    return std::string(fallback);
}

bool Profile::setInt(std::string_view name, std::int64_t value)
{
    return setIntAt(m_base, name, value);
}

bool Profile::setIntAt(std::string_view base, std::string_view name, std::int64_t value)
{
    return m_store.setInt(key(base), name, value);
}

bool Profile::setString(std::string_view name, std::string_view value)
{
    return m_store.setString(key(m_base), name, value);
}

bool Profile::saveLayout(std::string_view base, const QByteArray& state)
{
    const std::vector<std::uint8_t> bytes(state.begin(), state.end());
    return m_store.setBinary(key(base), "DockingLayout", bytes);
}

// An empty optional means that nothing is stored; a stored layout of zero bytes comes back as an
// empty array instead.
std::optional<QByteArray> Profile::loadLayout(std::string_view base) const
{
    const auto bytes = m_store.getBinary(key(base), "DockingLayout");
    if (!bytes)
        return std::nullopt;
    return QByteArray(reinterpret_cast<const char*>(bytes->data()), static_cast<qsizetype>(bytes->size()));
}

std::vector<std::wstring> Profile::workspaceUsers() const
{
    std::vector<std::wstring> users;
    for (const auto& segment : m_store.subkeys(key(kWorkspace))) {
        // Undo encodeSegment: "%XX" escapes.
        std::string decoded;
        for (std::size_t i = 0; i < segment.size(); ++i) {
            // An escape needs two characters after the "%", so a cut one such as "%4" at the end
            // is kept as it stands.
            if (segment[i] == '%' && i + 2 < segment.size()) {
                const auto hex = [](char c) -> int {
                    if (c >= '0' && c <= '9') return c - '0';
                    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
                    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
                    return -1;
                };
                const int hi = hex(segment[i + 1]), lo = hex(segment[i + 2]);
                if (hi >= 0 && lo >= 0) {
                    // "%2F" gives 2 * 16 + 15 = 47, the character "/". Skipping two more positions
                    // keeps the digits out of the result.
                    decoded.push_back(static_cast<char>(hi * 16 + lo));
                    i += 2;
                    continue;
                }
            }
            // Ordinary characters land here, and so does a "%" without two hex digits behind it.
            decoded.push_back(segment[i]);
        }
        // Converted only once the whole segment is decoded, because one UTF-8 character can span
        // several escapes.
        users.push_back(platform::utf8ToWide(decoded));
    }
    return users;
}
