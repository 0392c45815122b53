// IniFile on any file: every section and key it reads can be looked up, written back
// and read again unchanged.
#include "FuzzSupport.h"

#include "platform/base/IniFile.h"

#include <string>
#include <tuple>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto path = vuka_fuzz::scratchFolder() / "fuzz.ini";
    vuka_fuzz::writeFile(path, std::string_view(reinterpret_cast<const char*>(data), size));
    platform::IniFile ini(path);
    std::vector<std::tuple<std::string, std::string, std::string>> entries;
    for (const std::string& section : ini.sections())
        for (const auto& [key, value] : ini.sectionValues(section))
            entries.emplace_back(section, key, value);
    for (const auto& [section, key, value] : entries) {
        vuka_fuzz::check(ini.sectionExists(section), "a listed section exists");
        vuka_fuzz::check(ini.valueExists(section, key), "a listed key exists");
    }
    // Only the first entry of a key counts on reading: write each name once.
    for (const auto& [section, key, value] : entries) {
        if (ini.readString(section, key) != value)
            continue; // a later duplicate
        vuka_fuzz::check(ini.writeString(section, key, value + "!"), "a name read can be written");
        vuka_fuzz::check(ini.readString(section, key) == value + "!", "a value written reads back");
        // Outer blanks and quotes too (line breaks are stored as blanks).
        std::string quoted = " \"" + value + "\" ";
        for (char& c : quoted)
            if (c == '\r' || c == '\n')
                c = ' ';
        vuka_fuzz::check(ini.writeString(section, key, quoted), "a quoted value can be written");
        vuka_fuzz::check(ini.readString(section, key) == quoted, "a quoted value reads back");
    }
    return 0;
}
