/*
 * Keeps the colour themes in memory between an ini file and the live colour tables, with one
 * position marking the theme that edits apply to. Load takes the live colours as defaults for
 * whatever the file lacks, and Save writes the whole list back. Loading and editing never touch
 * the live tables; a caller does that slot by slot through SetLiveColor. The selection is either a
 * valid index or -1, and the other methods rely on that when they index the vector.
 */
#include "PThemeList.h"

#include "PUtilData.h"
#include "platform/base/IniFile.h"

#include <cstdio>

using platform::gdi::COLORREF;

namespace {
std::string themeSection(int n) { return "themes." + std::to_string(n); }
// Line colours restart their numbering at zero in the file: slot 32 gives "color32", slot 33
// "simplelinecolor0" and slot 40 "simplelinecolor7".
std::string colorKey(int slot)
{
    return slot < kThemeLineSlot ? "color" + std::to_string(slot)
                                 : "simplelinecolor" + std::to_string(slot - kThemeLineSlot);
}
// Folds A to Z and leaves other bytes alone, so names with non-ASCII letters match only when those
// bytes are equal.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool sameName(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}
} // namespace

PThemeColors PThemeList::LiveColors()
{
    PThemeColors c{};
    const PUtilData* u = PUtilData::Instance();
    for (int i = 0; i < kThemeLineSlot; ++i) c[static_cast<size_t>(i)] = u->GetColor(i);
    // The palette must have no more than kThemeSlotCount - kThemeLineSlot = 8 entries, since the
    // array index is unchecked.
    for (int j = 0; j < PUtilData::kPaletteSize; ++j)
        c[static_cast<size_t>(kThemeLineSlot + j)] = u->GetLineColor(j);
    return c;
}

void PThemeList::SetLiveColor(int slot, COLORREF color)
{
    if (slot < 0 || slot >= kThemeSlotCount) return;
    if (slot < kThemeLineSlot) PUtilData::Instance()->SetColor(slot, color);
    else PUtilData::Instance()->SetLineColor(slot - kThemeLineSlot, color);
}

std::string PThemeList::Trim(const std::string& text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    // The text kept is the half-open range from b to e; for a text of blanks b meets e and the
    // result is empty.
    size_t b = 0, e = text.size();
    while (b < e && blank(text[b])) ++b;
    while (e > b && blank(text[e - 1])) --e;
    return text.substr(b, e - b);
}

void PThemeList::Load(const std::string& iniPath, const std::string& defaultName)
{
    m_themes.clear();
    m_selected = -1;
    platform::IniFile ini(iniPath);
    int count = ini.readInt("themes", "count", 1);
    // A damaged count must not make the dialog build millions of themes; no user keeps
    // more than a few.
    constexpr int kMaxThemes = 1000;
    // At least one theme is built even from an absent or empty file, so the list is not empty
    // after a load.
    if (count < 1) count = 1;
    if (count > kMaxThemes) count = kMaxThemes;
    const PThemeColors live = LiveColors();
    for (int i = 0; i < count; ++i) {
        const std::string section = themeSection(i);
        PTheme t;
        for (int s = 0; s < kThemeSlotCount; ++s) {
            const auto def = live[static_cast<size_t>(s)];
            t.colors[static_cast<size_t>(s)] = PUtilData::ReadColor(ini, section, colorKey(s), def);
        }
        t.name = ini.readString(section, "name", defaultName);
        m_themes.push_back(std::move(t));
    }
    // Must follow the loop, because Select checks against the number of themes loaded: a stored 5
    // with three themes selects nothing.
    Select(ini.readInt("themes", "current", 0));
}

bool PThemeList::Save(const std::string& iniPath) const
{
    if (m_selected < 0) return false;
    platform::IniFile ini(iniPath);
    platform::IniFile::Batch batch(ini);
    bool ok = ini.writeInt("themes", "count", Count());
    // The write stands before "&& ok" so that it still runs after an earlier one has failed.
    ok = ini.writeInt("themes", "current", m_selected) && ok;
    for (int n = 0; n < Count(); ++n) {
        const PTheme& t = m_themes[static_cast<size_t>(n)];
        const std::string section = themeSection(n);
        ok = ini.writeString(section, "name", t.name) && ok;
        for (int s = 0; s < kThemeSlotCount; ++s)
            ok = ini.writeInt(section, colorKey(s), static_cast<long long>(t.colors[static_cast<size_t>(s)])) && ok;
    }
    const bool written = batch.commit();
    if (!written) std::fprintf(stderr, "colour themes: %s could not be written\n", iniPath.c_str());
    return ok && written;
}

void PThemeList::Select(int position)
{
    m_selected = position >= 0 && position < Count() ? position : -1;
}

// The pointer goes into the vector, so it must not be kept across Load, Create or RemoveSelected,
// which may move or destroy the themes.
const PTheme* PThemeList::Current() const
{
    return m_selected >= 0 ? &m_themes[static_cast<size_t>(m_selected)] : nullptr;
}

PTheme* PThemeList::Current()
{
    return m_selected >= 0 ? &m_themes[static_cast<size_t>(m_selected)] : nullptr;
}

int PThemeList::Find(const std::string& name) const
{
    // The first match wins; a loaded file may hold the same name twice, since only Create checks
    // for duplicates.
    for (int i = 0; i < Count(); ++i)
        if (sameName(m_themes[static_cast<size_t>(i)].name, name)) return i;
    return -1;
}

bool PThemeList::CanCreate(const std::string& typedName) const
{
    const std::string name = Trim(typedName);
    return !name.empty() && Find(name) < 0;
}

bool PThemeList::Create(const std::string& typedName, const PThemeColors& colors)
{
    if (!CanCreate(typedName)) return false;
    m_themes.push_back(PTheme{Trim(typedName), colors});
    m_selected = Count() - 1;
    return true;
}

bool PThemeList::RemoveSelected()
{
    if (Count() <= 1 || m_selected < 0) return false;
    const int at = m_selected;
    m_themes.erase(m_themes.begin() + at);
    // After the erase the next theme has moved into the gap. With three themes, removing position
    // 0 keeps 0 selected, while removing position 2 leaves two themes and selects 1.
    m_selected = at < Count() ? at : Count() - 1;
    return true;
}

void PThemeList::SetColor(int slot, COLORREF color)
{
    if (PTheme* t = Current(); t && slot >= 0 && slot < kThemeSlotCount) t->colors[static_cast<size_t>(slot)] = color;
}
