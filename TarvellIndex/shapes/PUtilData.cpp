/*
 * Holds the theme colours and line palette that the drawing code looks up by number. The single
 * instance starts from the built-in tables, Load overlays the values of an ini theme, and the
 * setters change single entries in place. The palette counter is separate state: neither Load nor
 * RestoreDefaults rewinds it, only ResetLineColors does.
 */
#include "PUtilData.h"

#include "platform/base/IniFile.h"
#include "platform/base/Numbers.h"

#include <climits>

using platform::gdi::COLORREF;
using platform::gdi::RGB;

PUtilData* PUtilData::Instance()
{
    static PUtilData instance;
    return &instance;
}

const std::array<COLORREF, PUtilData::kThemeColorCount>& PUtilData::DefaultColors()
{
    // The position in this list is the theme colour number, so the order must match PThemeColor.
    // The enum names 0 to 30; the last two entries have no name there.
    static const std::array<COLORREF, kThemeColorCount> colors = {
        RGB(255, 255, 255), RGB(0, 128, 0),   RGB(0, 128, 0),     RGB(255, 0, 0),     RGB(255, 0, 0),
        RGB(0, 0, 0),       RGB(0, 128, 0),   RGB(255, 0, 0),     RGB(0, 0, 0),       RGB(255, 0, 0),
        RGB(128, 128, 128), RGB(0, 0, 0),     RGB(128, 128, 128), RGB(0, 0, 0),       RGB(0, 0, 0),
        RGB(0, 0, 0),       RGB(0, 128, 0),   RGB(255, 0, 0),     RGB(0, 128, 0),     RGB(255, 0, 0),
        RGB(0, 0, 0),       RGB(128, 128, 0), RGB(166, 202, 240), RGB(0, 0, 255),     RGB(255, 255, 255),
        RGB(255, 0, 0),     RGB(255, 255, 255), RGB(0, 128, 0),   RGB(255, 255, 255), RGB(0, 128, 0),
        RGB(255, 255, 255), RGB(255, 0, 255), RGB(255, 255, 255),
    };
    return colors;
}

const std::array<COLORREF, PUtilData::kPaletteSize>& PUtilData::DefaultLineColors()
{
    static const std::array<COLORREF, kPaletteSize> colors = {
        RGB(0, 0, 0),     RGB(255, 0, 0),   RGB(0, 128, 0),   RGB(0, 0, 255),
        RGB(128, 128, 0), RGB(0, 128, 128), RGB(128, 0, 128), RGB(128, 0, 0),
    };
    return colors;
}

PUtilData::PUtilData()
{
    RestoreDefaults();
}

void PUtilData::RestoreDefaults()
{
    m_colors = DefaultColors();
    m_lineColors = DefaultLineColors();
}

COLORREF PUtilData::GetColor(int n) const
{
    // The 0 returned here is also RGB black, so a caller can't tell a bad number from a black
    // entry.
    if (n < 0 || n >= kThemeColorCount)
        return 0;
    return m_colors[static_cast<size_t>(n)];
}

COLORREF PUtilData::GetLineColor(int i) const
{
    int k = i % kPaletteSize;
    // In C++ the remainder takes the sign of i: -1 % 8 is -1, which becomes 7, while 8 gives 0.
    if (k < 0)
        k += kPaletteSize;
    return m_lineColors[static_cast<size_t>(k)];
}

COLORREF PUtilData::NextLineColor()
{
    const COLORREF c = GetLineColor(m_counter);
    // Starting over at 0 avoids signed overflow and keeps the sequence unbroken, because INT_MAX %
    // 8 is 7.
    m_counter = m_counter == INT_MAX ? 0 : m_counter + 1;
    return c;
}

void PUtilData::SetColor(int n, COLORREF color)
{
    if (n >= 0 && n < kThemeColorCount)
        m_colors[static_cast<size_t>(n)] = color;
}

void PUtilData::SetLineColor(int i, COLORREF color)
{
    if (i >= 0 && i < kPaletteSize)
        m_lineColors[static_cast<size_t>(i)] = color;
}

COLORREF PUtilData::ReadColor(const platform::IniFile& ini, const std::string& section, const std::string& key,
                             COLORREF fallback)
{
    const auto v = platform::parseInt(ini.readString(section, key));
    // Conversion to unsigned wraps a negative number before the mask is applied, so -1 becomes
    // 0xFFFFFF.
    return v ? static_cast<COLORREF>(static_cast<unsigned long long>(*v) & 0xFFFFFFu) : fallback;
}

void PUtilData::Load(const std::string& iniPath)
{
    platform::IniFile ini(iniPath);
    const int current = ini.readInt("themes", "current", 0);
    // Without a "current" key the section read is "themes.0".
    const std::string section = "themes." + std::to_string(current);
    for (int i = 0; i < kThemeColorCount; ++i) {
        auto& c = m_colors[static_cast<size_t>(i)];
        // The held colour is its own fallback, so a theme with few keys is laid over the colours
        // loaded before it. Call RestoreDefaults first to lay it over the built-in ones.
        c = ReadColor(ini, section, "color" + std::to_string(i), c);
    }
    for (int j = 0; j < kPaletteSize; ++j) {
        auto& c = m_lineColors[static_cast<size_t>(j)];
        c = ReadColor(ini, section, "simplelinecolor" + std::to_string(j), c);
    }
}
