#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One chart command that can be typed in the keyboard wizard or bound to a key.
struct tagCmdAttr {
    int id = 0;        // chart command id for the view's ExecuteCommand
    std::string code;  // what the user types in the wizard (may come from Chart.ini)
    std::string name;  // description shown beside the code
    int flags = 1;     // bit 0: listed by the wizard; bit 1: may be chosen with "="
};

// One hot key of a view command: the command's index in the command table and its
// shortcut (virtual key plus 0x2000 Shift, 0x4000 Ctrl, 0x8000 Alt).
struct PHotKeyEntry {
    int command = 0;
    std::uint16_t shortcut = 0;
};

namespace ChartCommands {

inline constexpr int kFlagEnabled = 1;
inline constexpr int kFlagEqualsChoice = 2;
// Wizard results from this value on are 16385 + a contract index, not commands.
inline constexpr int kFirstContractId = 16385;
// Ids of the view commands whose names are translated ("change to next cycle type" ...).
inline constexpr int kNextCycle = 7;
inline constexpr int kPriorCycle = 8;
inline constexpr int kChangeView = 9;

// The built-in command table in its fixed order (66 entries: 11 view commands, then 55
// indicators); names are the English texts (the wizard translates 7, 8 and 9).
std::vector<tagCmdAttr> builtInCommands();
// The default hot keys of the table's first eleven commands, in table order.
std::vector<PHotKeyEntry> builtInHotKeys();

// The indexes of the commands the wizard lists for the typed text, in listing order:
// enabled commands with a code, whose code or name contains the text (case as stored),
// in table order, except that one whose code equals the text ignoring case goes first.
// Nothing for an empty text.
std::vector<int> matchCommands(const std::vector<tagCmdAttr>& commands, const std::string& typed);

// The id of the first entry whose shortcut equals `shortcut`; 0 when none matches.
int findShortcut(const std::vector<tagCmdAttr>& commands, const std::vector<PHotKeyEntry>& entries,
                 int shortcut);
// The view command that a shortcut runs under the default bindings (the chart's keys
// before Chart.ini changes any); 0 for none.
int builtInCommandFor(int shortcut);

} // namespace ChartCommands
