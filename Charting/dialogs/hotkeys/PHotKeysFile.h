#pragma once

#include "tagCmdAttr.h"

#include <filesystem>
#include <vector>

// The hot keys as "Chart.ini" keeps them: section HotKeys holds, for each entry's command,
// the code typed in the keyboard wizard (Code<id>) and the shortcut (HotKey<id>, its low
// 16 bits). Entries whose command index is outside the table are left alone.
namespace hotkeysfile {

// Missing keys and shortcuts that are no integer keep what the command and entry held.
void Read(const std::filesystem::path& file, std::vector<tagCmdAttr>& commands, std::vector<PHotKeyEntry>& entries);

// Writes every entry's code and shortcut in one rewrite of the file; false when the file
// could not be written.
bool Write(const std::filesystem::path& file, const std::vector<tagCmdAttr>& commands,
           const std::vector<PHotKeyEntry>& entries);

} // namespace hotkeysfile
