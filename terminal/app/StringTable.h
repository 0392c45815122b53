#pragma once

#include <QString>

#include <filesystem>

// Interface texts by string id. English is the program's own table; the Simplified and
// Traditional Chinese tables ("Lang_chs.lng", "Lang_cht.lng") are data files beside the
// program with the same ids, opened by absolute path from the program folder.
// LoadResString may be called from any thread; loading changes only on the UI thread.

// The text of an id in the loaded language table, else in the English table; a missing
// id gives empty text.
QString LoadResString(int id);
// The English text of an id (empty when missing).
QString EnglishResString(int id);

namespace LanguageModule {
// Frees the loaded table; language 1 loads Lang_chs.lng, 2 Lang_cht.lng, 0 nothing.
// A missing or broken file leaves no table (English texts), silently. False then.
bool load(int language);
void unload();
// The language whose table is loaded: 1 or 2, or 0 when none is.
int loaded();
// Folder of the table files: the program folder unless set (tests set the source folder).
void setFolder(const std::filesystem::path& folder);
std::filesystem::path folder();
} // namespace LanguageModule

// String ids used across the terminal.
namespace Str {
inline constexpr int AppTitle = 57344;
}
