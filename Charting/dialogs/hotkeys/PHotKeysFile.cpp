/*
 * Carries command codes and shortcuts between the in-memory tables and the ini file. Both
 * directions walk the entries, so a command without an entry is neither read nor written.
 */
#include "PHotKeysFile.h"

#include <platform/base/IniFile.h>

#include <string>

namespace hotkeysfile {
namespace {
constexpr const char* kSection = "HotKeys";
} // namespace

void Read(const std::filesystem::path& file, std::vector<tagCmdAttr>& commands, std::vector<PHotKeyEntry>& entries)
{
    const platform::IniFile ini(file);
    for (PHotKeyEntry& e : entries) {
        if (e.command < 0 || std::size_t(e.command) >= commands.size()) continue;
        tagCmdAttr& c = commands[std::size_t(e.command)];
        // Keys carry the command's id, not its table position, so a reordered table still finds
        // its own: command 12 uses Code12 and HotKey12.
        const std::string id = std::to_string(c.id);
        c.code = ini.readString(kSection, "Code" + id, c.code);
        // The mask drops everything above bit 15: 65569 is taken as 33.
        e.shortcut = std::uint16_t(ini.readInt(kSection, "HotKey" + id, e.shortcut) & 0xFFFF);
    }
}

bool Write(const std::filesystem::path& file, const std::vector<tagCmdAttr>& commands,
           const std::vector<PHotKeyEntry>& entries)
{
    platform::IniFile ini(file);
    platform::IniFile::Batch batch(ini);
    for (const PHotKeyEntry& e : entries) {
        if (e.command < 0 || std::size_t(e.command) >= commands.size()) continue;
        const tagCmdAttr& c = commands[std::size_t(e.command)];
        const std::string id = std::to_string(c.id);
        ini.writeString(kSection, "Code" + id, c.code);
        ini.writeInt(kSection, "HotKey" + id, e.shortcut);
    }
    return batch.commit();
}

} // namespace hotkeysfile
