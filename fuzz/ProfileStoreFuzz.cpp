// The profile store on any file: every key it lists exists, every value reads as one
// type at most, and writing one more value loses none of them.
#include "FuzzSupport.h"

#include "platform/base/ProfileStore.h"
#include "platform/base/Text.h"

#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace {

// One listed value as the store's three typed getters return it, with an empty optional wherever a
// getter finds no value of its type. The equality covers all three, so a value that changes type
// between two snapshots counts as different even when its name is still listed.
struct Stored
{
    std::optional<std::string> text;
    std::optional<std::int64_t> number;
    std::optional<std::vector<std::uint8_t>> binary;
    bool operator==(const Stored& other) const
    {
        return text == other.text && number == other.number && binary == other.binary;
    }
};

// Every value below `key`, by key and name; subkeys to a bounded depth.
void collect(const platform::ProfileStore& store, const std::string& key, int depth,
             std::map<std::pair<std::string, std::string>, Stored>& out)
{
    for (const std::string& name : store.valueNames(key)) {
        Stored s{store.getString(key, name), store.getInt(key, name), store.getBinary(key, name)};
        // The flags add up as integers before the comparison: text alone gives 1 and passes, text
        // and number together give 2 and fail, and 0 is allowed.
        vuka_fuzz::check(s.text.has_value() + s.number.has_value() + s.binary.has_value() <= 1,
                         "a listed value reads as one type at most (none when its data is damaged)");
        out[{key, name}] = std::move(s);
    }
    // The test comes after the values are read, so a key reached at depth 0 still contributes its
    // values and only its subkeys are skipped. Starting at 16, that is the starting key and 16
    // levels below it.
    if (depth == 0)
        return;
    for (const std::string& sub : store.subkeys(key)) {
        const std::string child = platform::ProfileStore::joinKey(key, sub);
        vuka_fuzz::check(store.keyExists(child), "a listed subkey exists");
        collect(store, child, depth - 1, out);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto path = vuka_fuzz::scratchFolder() / "profile";
    vuka_fuzz::writeFile(path, std::string_view(reinterpret_cast<const char*>(data), size));
    platform::ProfileStore store(path);
    std::map<std::pair<std::string, std::string>, Stored> before;
    collect(store, "", 16, before);
    vuka_fuzz::check(store.setString("Fuzz\\Probe", "written", "value"), "a value can be written");
    vuka_fuzz::check(store.getString("Fuzz\\Probe", "written") == "value", "a value written reads back");
    std::map<std::pair<std::string, std::string>, Stored> after;
    collect(store, "", 16, after);
    // The comparison runs one way: entries found only in the second snapshot pass, since the probe
    // may be new.
    for (const auto& [where, value] : before) {
        const auto it = after.find(where);
        // The input may already hold the probe's key and name in another case, such as
        // "FUZZ\\probe", and its value may then rightly change. The map lookup above is
        // case-sensitive, so this exemption has to compare without case.
        if (platform::equalsNoCase(where.first, "Fuzz\\Probe") && platform::equalsNoCase(where.second, "written"))
            continue; // the probe itself
        vuka_fuzz::check(it != after.end() && it->second == value, "writing a value loses no other");
    }
    return 0;
}
