#pragma once

#include "platform/gdi/DeviceContext.h"

#include <array>
#include <string>

// Theme colour numbers (the table has 33, kThemeColorCount).
enum PThemeColor {
    CLR_BACKGROUND = 0,
    CLR_KLINE_UP_FRAME = 1,
    CLR_KLINE_UP_FILL = 2,
    CLR_KLINE_DOWN_FRAME = 3,
    CLR_KLINE_DOWN_FILL = 4,
    CLR_KLINE_TAG = 5,
    CLR_COLORSTICK_UP = 6,
    CLR_COLORSTICK_DOWN = 7,
    CLR_DRAWAREA_FRAME = 8,
    CLR_DRAWAREA_SELECTED = 9,
    CLR_DRAWAREA_COORD = 10,
    CLR_DRAWAREA_COORD_TEXT = 11,
    CLR_REFERENCELINE = 12,
    CLR_TIMELINE = 13,
    CLR_TICKLINE = 14,
    CLR_VOLLINE = 15,
    CLR_UPARROW = 16,
    CLR_DOWNARROW = 17,
    CLR_TEXT_UP = 18,
    CLR_TEXT_DOWN = 19,
    CLR_TEXT_BASE = 20,
    CLR_TEXT_VOL = 21,
    CLR_HISTORY_BACKGROUND = 22,
    CLR_TEXT_CURPOINT_BACKGROUND = 23,
    CLR_TEXT_CURPOINT = 24,
    CLR_BUY_BACKGROUND = 25,
    CLR_BUY_TEXT = 26,
    CLR_SELL_BACKGROUND = 27,
    CLR_SELL_TEXT = 28,
    CLR_NORMAL_BACKGROUND = 29,
    CLR_NORMAL_TEXT = 30,
};

// The process-wide colour table (33 theme colours) and palette of 8 line colours, with
// the palette counter that deals line colours out in sequence. User-interface thread
// only.
namespace platform {
class IniFile;
}

class PUtilData {
public:
    static constexpr int kThemeColorCount = 33;
    static constexpr int kPaletteSize = 8;

    static PUtilData* Instance();

    // Theme colour n (0..32); 0 for a number outside the table.
    platform::gdi::COLORREF GetColor(int n) const;
    // Palette colour i modulo 8 (a negative i counts from the end); the counter stays.
    platform::gdi::COLORREF GetLineColor(int i) const;
    // Palette colour (counter modulo 8), then the counter grows by one.
    platform::gdi::COLORREF NextLineColor();
    void ResetLineColors() { m_counter = 0; }

    // Live changes (the colour-theme dialog's preview); out-of-range numbers are ignored.
    void SetColor(int n, platform::gdi::COLORREF color);
    void SetLineColor(int i, platform::gdi::COLORREF color);

    // Reloads both tables from the current theme of the ini file; a missing file,
    // section, key or unreadable value keeps the colour held before.
    void Load(const std::string& iniPath);
    // Back to the built-in colours (tests, a fresh start).
    void RestoreDefaults();
    // A colour of a theme file: any integer the file holds (a negative one, or one
    // written as an unsigned 32-bit number) as its low 24 bits, the red, green and blue;
    // `fallback` when the key is missing or holds no integer.
    static platform::gdi::COLORREF ReadColor(const platform::IniFile& ini, const std::string& section,
                                             const std::string& key, platform::gdi::COLORREF fallback);

    static const std::array<platform::gdi::COLORREF, kThemeColorCount>& DefaultColors();
    static const std::array<platform::gdi::COLORREF, kPaletteSize>& DefaultLineColors();

private:
    PUtilData();

    std::array<platform::gdi::COLORREF, kThemeColorCount> m_colors;
    std::array<platform::gdi::COLORREF, kPaletteSize> m_lineColors;
    int m_counter = 0;
};
