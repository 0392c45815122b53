// Section HotKeys of a Chart.ini of any content: the codes and shortcuts read are what
// the file holds, and written back they read the same.
#include "FuzzSupport.h"

#include "PHotKeysFile.h"

#include <string>
#include <vector>

namespace {

// The built-in commands and shortcuts are the starting values, and reading the file changes them
// in place. An entry names its command by index into the command list. The target reads the input
// over one set, writes that set to the same file, reads it over a second, fresh set and compares
// the two entry by entry.
struct Bindings {
    std::vector<tagCmdAttr> commands = ChartCommands::builtInCommands();
    std::vector<PHotKeyEntry> entries;

    Bindings()
    {
        const std::vector<PHotKeyEntry> defaults = ChartCommands::builtInHotKeys();
        for (std::size_t i = 0; i < defaults.size(); ++i)
            entries.push_back({int(i), defaults[i].shortcut});
        // Entries outside the table are skipped by both directions.
        entries.push_back({-1, 0x41});
        // The size is the first index past the end. The list is already filled here, because
        // member initializers run before the constructor's body.
        entries.push_back({int(commands.size()), 0x42});
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto path = vuka_fuzz::scratchFolder() / "Chart.ini";
    vuka_fuzz::writeFile(path, std::string_view(reinterpret_cast<const char*>(data), size));

    Bindings read;
    hotkeysfile::Read(path, read.commands, read.entries);
    const Bindings defaults;
    vuka_fuzz::check(read.entries.size() == defaults.entries.size(), "reading adds and drops no entry");
    // These are the two entries the constructor adds last, so they are found from the end,
    // whatever the number of built-in shortcuts.
    vuka_fuzz::check(read.entries.back().shortcut == 0x42 && read.entries[read.entries.size() - 2].shortcut == 0x41,
                     "entries outside the table stay as they were");

    if (!hotkeysfile::Write(path, read.commands, read.entries))
        return 0;
    // It starts from the built-in values, not from a copy of what was read, so a changed value
    // that the write left out shows up as a difference.
    Bindings again;
    hotkeysfile::Read(path, again.commands, again.entries);
    for (std::size_t i = 0; i < read.entries.size(); ++i) {
        vuka_fuzz::check(again.entries[i].shortcut == read.entries[i].shortcut, "a shortcut written reads back");
        const int command = read.entries[i].command;
        // The two outside entries have no command to compare; without the first test, -1 would
        // become a huge index.
        if (command >= 0 && std::size_t(command) < read.commands.size())
            vuka_fuzz::check(again.commands[std::size_t(command)].code == read.commands[std::size_t(command)].code,
                             "a code written reads back");
    }
    return 0;
}
