/*
 * Keeps a tree of keys holding string, integer and binary values in one line-based text file,
 * matching names without regard to ASCII case. Reads and changes go through withData, which takes
 * a lock, parses the file into a fresh Data, runs the caller's lambda on it and, after a change,
 * writes the whole file back. No parsed data is kept between calls. Inside Data the tree is a flat
 * map under lower-case paths: only the backslashes show the nesting, and ensureKey sees to it that
 * parents exist too.
 */
#include "platform/base/ProfileStore.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/Numbers.h"
#include "platform/base/Text.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <pwd.h>
#include <unistd.h>

namespace platform {

namespace fs = std::filesystem;

namespace {

// Percent-encodes what would break the line format: control bytes, blanks and '%'.
std::string escapeField(std::string_view text)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The byte must be unsigned: as a negative char, a UTF-8 byte would pass the test below 0x21
    // and then index hex out of range. Bytes from 0x80 up are written unchanged.
    for (unsigned char c : text) {
        if (c < 0x21 || c == '%' || c == 0x7F) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Reverses escapeField, so "a%20b" gives "a b". An escape that is cut short or not hex gives
// nullopt, and parse then drops the line.
std::optional<std::string> unescapeField(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size())
            return std::nullopt;
        auto h = parseInt(std::string("0x") + std::string(text.substr(i + 1, 2)));
        if (!h)
            return std::nullopt;
        out += static_cast<char>(*h);
        i += 2;
    }
    return out;
}

// Splits a backslash path into segments, dropping empty ones ("A\\B\" == "A\B").
std::vector<std::string> segments(std::string_view key)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= key.size()) {
        auto end = key.find('\\', start);
        if (end == std::string_view::npos)
            end = key.size();
        if (end > start)
            out.emplace_back(key.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// Builds the form under which Data files a key: "Soft\\App\" becomes "soft\app". The result is
// empty when the path has no segment, which the methods that create or delete keys refuse.
std::string normalKey(std::string_view key)
{
    std::string out;
    for (auto& s : segments(key)) {
        if (!out.empty())
            out += '\\';
        out += toLowerAscii(s);
    }
    return out;
}

// The name keeps the caller's spelling, while lookups use the lower-case map key. An integer is
// held as decimal text and a binary value as raw bytes, so data may contain zeros.
struct Value
{
    std::string name;
    char type = 's'; // 's' string, 'i' integer, 'b' binary
    std::string data;
};

struct KeyData
{
    std::string name; // display path
    std::map<std::string, Value> values; // by lower-case name
};

} // namespace

struct ProfileStore::Data
{
    std::map<std::string, KeyData> keys; // by normalised path

    // Adds the key and its missing parents: "Soft\App" creates "soft" and "soft\app". An entry
    // that already has a name keeps it, so the first spelling wins.
    void ensureKey(std::string_view key)
    {
        auto segs = segments(key);
        std::string path, display;
        for (auto& s : segs) {
            if (!path.empty()) {
                path += '\\';
                display += '\\';
            }
            path += toLowerAscii(s);
            display += s;
            auto& k = keys[path];
            if (k.name.empty())
                k.name = display;
        }
    }

    void parse(std::string_view text)
    {
        keys.clear();
        // The key that the following V lines belong to. The pointer stays valid while keys are
        // added, because std::map does not move its elements.
        KeyData* current = nullptr;
        while (!text.empty()) {
            auto nl = text.find('\n');
            std::string_view line = text.substr(0, nl);
            text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
            // A record is a letter, a blank and fields split by single blanks. The heading line
            // also passes this test, but '#' matches neither record type below.
            if (line.size() < 2 || line[1] != ' ')
                continue;
            std::vector<std::string_view> f;
            std::size_t start = 2;
            // The <= lets a blank at the end of the line yield a last, empty field. An empty
            // string is stored that way, and without the field its V line would have two fields
            // and be dropped.
            while (start <= line.size()) {
                auto sp = line.find(' ', start);
                if (sp == std::string_view::npos)
                    sp = line.size();
                f.push_back(line.substr(start, sp - start));
                start = sp + 1;
            }
            if (line[0] == 'K' && f.size() == 1) {
                auto name = unescapeField(f[0]);
                // Forgetting the current key here keeps the values of an unreadable key from
                // landing in the key before it.
                if (!name || normalKey(*name).empty()) {
                    current = nullptr;
                    continue;
                }
                ensureKey(*name);
                current = &keys[normalKey(*name)];
            } else if (line[0] == 'V' && current && f.size() == 3 && f[1].size() == 1) {
                auto name = unescapeField(f[0]);
                auto data = unescapeField(f[2]);
                char type = f[1][0];
                if (!name || !data || (type != 's' && type != 'i' && type != 'b'))
                    continue;
                // A repeated name replaces the earlier value, so the last line wins. Skipped lines
                // are not remembered and vanish at the next rewrite.
                current->values[toLowerAscii(*name)] = Value{*name, type, *data};
            }
        }
    }

    // The map order puts a parent before its children, so on reading back, the parent's own K line
    // sets its spelling before a child's path can.
    std::string serialise() const
    {
        std::string out = "# per-user profile store; rewritten by the program\n";
        for (auto& [path, key] : keys) {
            out += "K " + escapeField(key.name) + "\n";
            for (auto& [n, v] : key.values)
                out += std::string("V ") + escapeField(v.name) + " " + v.type + " " +
                       escapeField(v.data) + "\n";
        }
        return out;
    }
};

ProfileStore::ProfileStore(fs::path file) : m_file(std::move(file)) {}

// The first variable that is set and not empty decides; the password database is asked only when
// none of the three is usable.
fs::path ProfileStore::defaultFile(std::string_view company)
{
    fs::path base;
    if (const char* own = std::getenv("VUKA_CONFIG_HOME"); own && *own)
        base = own;
    else if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = fs::path(home) / ".config";
    else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        base = fs::path(pw->pw_dir) / ".config";
    else
        base = "/tmp";
    return base / std::string(company) / "profile";
}

std::string ProfileStore::encodeSegment(std::string_view text)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (c < 0x20 || c == '\\' || c == '%' || c == 0x7F) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    if (out.empty())
        out = "%00";
    return out;
}

// Adds a backslash only where one is needed, so an empty parent gives a top-level key. The child
// is taken as it is: a backslash in it starts a deeper level unless encodeSegment was applied
// first.
std::string ProfileStore::joinKey(std::string_view parent, std::string_view child)
{
    std::string out(parent);
    if (!out.empty() && out.back() != '\\')
        out += '\\';
    out += child;
    return out;
}

// Runs f on the store's data under the file's lock, after reading any change on disk;
// when `write` is set and f returns true, the file is rewritten.
template <typename F> auto ProfileStore::withData(bool write, F&& f) const
{
    // Held over reading, f and writing alike. Released in between, another writer using this mutex
    // could change the file, and its change would be overwritten.
    std::lock_guard lock(mutexForPath(m_file));
    // The data lives only for one call: the file is the truth, and is small.
    Data d;
    // If no text comes back, f runs on an empty store, so a first write needs no existing file.
    if (auto text = readWholeFile(m_file))
        d.parse(*text);
    // Only a bool result can trigger a write. For a changing call, true then means that the file
    // was written as well, while false from f leaves the file untouched. Other result types, such
    // as the optionals of the getters, are passed through.
    if constexpr (std::is_same_v<decltype(f(d)), bool>) {
        bool r = f(d);
        if (write && r)
            return writeFileAtomically(m_file, d.serialise(), FileAccess::OwnerOnly); // the user's alone
        return r;
    } else {
        return f(d);
    }
}

// Returns nullopt when the key or value is missing and also when the value has another type;
// getInt and getBinary follow the same rule, and nothing is converted.
std::optional<std::string> ProfileStore::getString(std::string_view key, std::string_view name) const
{
    return withData(false, [&](Data& d) -> std::optional<std::string> {
        auto k = d.keys.find(normalKey(key));
        if (k == d.keys.end())
            return std::nullopt;
        auto v = k->second.values.find(toLowerAscii(name));
        if (v == k->second.values.end() || v->second.type != 's')
            return std::nullopt;
        return v->second.data;
    });
}

std::optional<std::int64_t> ProfileStore::getInt(std::string_view key, std::string_view name) const
{
    return withData(false, [&](Data& d) -> std::optional<std::int64_t> {
        auto k = d.keys.find(normalKey(key));
        if (k == d.keys.end())
            return std::nullopt;
        auto v = k->second.values.find(toLowerAscii(name));
        if (v == k->second.values.end() || v->second.type != 'i')
            return std::nullopt;
        // The stored text goes through parseInt, so a file with "0x10" as an integer reads as 16,
        // and text that is no number reads as absent.
        auto n = parseInt(v->second.data);
        if (!n)
            return std::nullopt;
        return *n;
    });
}

std::optional<std::vector<std::uint8_t>> ProfileStore::getBinary(std::string_view key,
                                                                 std::string_view name) const
{
    return withData(false, [&](Data& d) -> std::optional<std::vector<std::uint8_t>> {
        auto k = d.keys.find(normalKey(key));
        if (k == d.keys.end())
            return std::nullopt;
        auto v = k->second.values.find(toLowerAscii(name));
        if (v == k->second.values.end() || v->second.type != 'b')
            return std::nullopt;
        return std::vector<std::uint8_t>(v->second.data.begin(), v->second.data.end());
    });
}

bool ProfileStore::setString(std::string_view key, std::string_view name, std::string_view value)
{
    // Values need a key to live in, so a path without segments is refused before the file is read.
    if (normalKey(key).empty())
        return false;
    return withData(true, [&](Data& d) {
        // Must come before the lookup below. The subscript alone would add a key with an empty
        // display name and no parents, and parse would drop that key and its values on the next
        // read.
        d.ensureKey(key);
        // Replaces the whole entry, so an existing value takes on the new type and the new
        // spelling of its name.
        d.keys[normalKey(key)].values[toLowerAscii(name)] = Value{std::string(name), 's', std::string(value)};
        return true;
    });
}

bool ProfileStore::setInt(std::string_view key, std::string_view name, std::int64_t value)
{
    if (normalKey(key).empty())
        return false;
    return withData(true, [&](Data& d) {
        d.ensureKey(key);
        // Written in decimal, which parseInt reads back over the full 64-bit range, the minimum
        // included.
        d.keys[normalKey(key)].values[toLowerAscii(name)] = Value{std::string(name), 'i', std::to_string(value)};
        return true;
    });
}

bool ProfileStore::setBinary(std::string_view key, std::string_view name,
                             const std::vector<std::uint8_t>& value)
{
    if (normalKey(key).empty())
        return false;
    return withData(true, [&](Data& d) {
        d.ensureKey(key);
        d.keys[normalKey(key)].values[toLowerAscii(name)] =
            Value{std::string(name), 'b', std::string(value.begin(), value.end())};
        return true;
    });
}

// Also returns true for a key that already exists; its values stay, and the file is rewritten all
// the same.
bool ProfileStore::createKey(std::string_view key)
{
    if (normalKey(key).empty())
        return false;
    return withData(true, [&](Data& d) {
        d.ensureKey(key);
        return true;
    });
}

bool ProfileStore::keyExists(std::string_view key) const
{
    return withData(false, [&](Data& d) { return d.keys.count(normalKey(key)) > 0; });
}

// Lists direct children only, in the order of their lower-case paths and in their display
// spelling. An empty key lists the top level, and an unknown key gives an empty list.
std::vector<std::string> ProfileStore::subkeys(std::string_view key) const
{
    return withData(false, [&](Data& d) {
        std::vector<std::string> out;
        std::string prefix = normalKey(key);
        // The closing backslash stops "app" from matching "apple".
        if (!prefix.empty())
            prefix += '\\';
        for (auto& [path, k] : d.keys) {
            if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0)
                continue;
            std::string_view rest(path);
            rest.remove_prefix(prefix.size());
            if (rest.find('\\') != std::string_view::npos)
                continue;
            // The list from segments is not empty here, since ensureKey gives its entries a
            // display name with at least one segment.
            out.push_back(segments(k.name).back());
        }
        return out;
    });
}

std::vector<std::string> ProfileStore::valueNames(std::string_view key) const
{
    return withData(false, [&](Data& d) {
        std::vector<std::string> out;
        auto k = d.keys.find(normalKey(key));
        if (k != d.keys.end())
            for (auto& [n, v] : k->second.values)
                out.push_back(v.name);
        return out;
    });
}

// The key stays even when its last value goes. A missing key or value gives false and no rewrite.
bool ProfileStore::deleteValue(std::string_view key, std::string_view name)
{
    return withData(true, [&](Data& d) {
        auto k = d.keys.find(normalKey(key));
        if (k == d.keys.end())
            return false;
        return k->second.values.erase(toLowerAscii(name)) > 0;
    });
}

// Removes the key with everything below it and leaves its parents. An empty path is refused, so
// one call cannot clear the whole store.
bool ProfileStore::deleteKey(std::string_view key)
{
    std::string path = normalKey(key);
    if (path.empty())
        return false;
    return withData(true, [&](Data& d) {
        bool any = d.keys.erase(path) > 0;
        std::string prefix = path + '\\';
        for (auto it = d.keys.lower_bound(prefix); it != d.keys.end() && it->first.compare(0, prefix.size(), prefix) == 0;) {
            it = d.keys.erase(it);
            any = true;
        }
        return any;
    });
}

} // namespace platform
