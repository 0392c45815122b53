#pragma once

#include "platform/gdi/DeviceContext.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

// The colour slots of a theme: 0..32 the theme colours, 33..40 the line colours.
inline constexpr int kThemeSlotCount = 41;
inline constexpr int kThemeLineSlot = 33;
using PThemeColors = std::array<platform::gdi::COLORREF, kThemeSlotCount>;

struct PTheme {
    std::string name;
    PThemeColors colors{};
};

// The stored colour themes and the one on view, apart from any window: read from and
// written to the sections "themes" and "themes.<n>" of Chart.ini, created from the
// colours on view under a new name, deleted. The selection is -1 while the typed name
// matches no theme.
class PThemeList {
public:
    // The live colour table and line palette (PUtilData) as one set of slots.
    static PThemeColors LiveColors();
    // Puts one slot into the live table (theme colour or line colour).
    static void SetLiveColor(int slot, platform::gdi::COLORREF color);

    // Replaces the list by the themes of the file: "count" (default 1) themes, each
    // colour defaulting to the live colour and the name to defaultName; selects
    // "current" (default 0; a position outside the list selects nothing).
    void Load(const std::string& iniPath, const std::string& defaultName);
    // Writes count, current and every theme in list order in one atomic rewrite.
    // Sections of themes beyond the count stay in the file. False (file unchanged)
    // when nothing is selected or the file cannot be written.
    bool Save(const std::string& iniPath) const;

    const std::vector<PTheme>& Themes() const { return m_themes; }
    int Count() const { return static_cast<int>(m_themes.size()); }
    int Selected() const { return m_selected; }
    void Select(int position); // -1 or outside the list: none
    const PTheme* Current() const;
    PTheme* Current();

    // Position of the theme with that name (compared without case, ASCII), or -1.
    int Find(const std::string& name) const;
    // A name (trimmed) for a new theme: not empty and not the name of a stored theme.
    bool CanCreate(const std::string& typedName) const;
    // Appends the trimmed name with the colours and selects it; false when the name
    // cannot be used.
    bool Create(const std::string& typedName, const PThemeColors& colors);
    // Removes the selected theme and selects the one now at its position, or the last;
    // nothing with one theme or none selected. True when one was removed.
    bool RemoveSelected();

    // Sets one slot of the selected theme.
    void SetColor(int slot, platform::gdi::COLORREF color);

    static std::string Trim(const std::string& text);

private:
    std::vector<PTheme> m_themes;
    int m_selected = -1;
};
