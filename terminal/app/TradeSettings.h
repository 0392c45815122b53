#pragma once

#include <QColor>
#include <QString>

#include <cstdint>
#include <string>

class Profile;

// The terminal's settings record: one instance, held by the hub and handed out by
// reference (ITraderManager::GetSettings).
struct TradeSettings
{
    QString FontName = QStringLiteral("Arial");
    int FontSize = 18;
    std::uint32_t BackColor = 0x00E2D2C9; // COLORREF: red 201, green 210, blue 226
    int WideCharWidth = 24;               // column pixels per caption character, languages 1 and 2
    int NarrowCharWidth = 10;             // the same for language 0
    int TradeMode = 0;                    // 0 click and confirm, 1 one click, 2 double click
    double MaxPips = -1.0;                // -1 means "At Best"
    int Language = 0;                     // 0 English, 1 Simplified, 2 Traditional Chinese
    bool Minimized = false;               // true while the lock keeps the main window minimised
    std::string RegistryBase;             // the profile base of the logged-in user's workspace

    // Sets every field to its initial value and reads TradeMode, MaxPips and Language
    // under the profile's current base; RegistryBase := that base.
    void load(const Profile& profile);

    QColor backQColor() const;
    // Column width of a header caption of `characters` characters in the current language.
    int captionWidth(int characters) const;
};
