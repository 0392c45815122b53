#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The per-user profile store that stands in for the registry hive: keys named by
// backslash paths ("Settings\Default"), compared case-insensitively, each holding
// named string, integer and binary values and subkeys. Everything lives in one file
// that is rewritten atomically on each change, readable by its owner only (0600, in a
// folder created 0700); objects of the process that name the
// same file share one lock, and each call notices another writer's changes.
// A segment built from outside data (a user id) goes through encodeSegment first, so it
// stays one segment.
class ProfileStore
{
public:
    explicit ProfileStore(std::filesystem::path file);

    // $VUKA_CONFIG_HOME, else $XDG_CONFIG_HOME, else ~/.config; then "<company>/profile".
    static std::filesystem::path defaultFile(std::string_view company);
    // Escapes '\\', '%' and control characters so the text is one key segment.
    static std::string encodeSegment(std::string_view text);
    static std::string joinKey(std::string_view parent, std::string_view child);

    const std::filesystem::path& file() const { return m_file; }

    std::optional<std::string> getString(std::string_view key, std::string_view name) const;
    std::optional<std::int64_t> getInt(std::string_view key, std::string_view name) const;
    std::optional<std::vector<std::uint8_t>> getBinary(std::string_view key,
                                                       std::string_view name) const;
    // Setting a value creates its key and the parents. False when the file cannot be written.
    bool setString(std::string_view key, std::string_view name, std::string_view value);
    bool setInt(std::string_view key, std::string_view name, std::int64_t value);
    bool setBinary(std::string_view key, std::string_view name, const std::vector<std::uint8_t>& value);

    bool createKey(std::string_view key);
    bool keyExists(std::string_view key) const;
    std::vector<std::string> subkeys(std::string_view key) const;    // direct children, sorted
    std::vector<std::string> valueNames(std::string_view key) const; // sorted
    bool deleteValue(std::string_view key, std::string_view name);
    bool deleteKey(std::string_view key); // with every subkey

private:
    struct Data;
    template <typename F> auto withData(bool write, F&& f) const;
    std::filesystem::path m_file;
};

} // namespace platform
