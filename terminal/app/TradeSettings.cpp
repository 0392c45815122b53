/*
 * Reads the trade settings from the profile, replacing missing or out-of-range values by defaults,
 * and derives a colour and column widths from them.
 */
#include "app/TradeSettings.h"

#include "app/Profile.h"

#include "platform/base/Numbers.h"
#include "platform/gdi/QtColor.h"

void TradeSettings::load(const Profile& profile)
{
    *this = TradeSettings{};
    TradeMode = static_cast<int>(profile.getInt("TradeMode", 0));
    if (TradeMode < 0 || TradeMode > 2)
        TradeMode = 0;
    const auto pips = platform::parseDouble(profile.getString("MaxPips", "-1"));
    MaxPips = pips ? *pips : -1.0;
    const auto language = profile.getInt("Language", 0);
    // Checked before narrowing, so a huge stored number can't wrap into 0 to 2.
    Language = (language >= 0 && language <= 2) ? static_cast<int>(language) : 0;
    RegistryBase = profile.registryBase();
}

QColor TradeSettings::backQColor() const
{
    return platform::gdi::toQColor(BackColor);
}

int TradeSettings::captionWidth(int characters) const
{
    // Ten characters give 100 pixels in English, 240 otherwise.
    return characters * (Language == 0 ? NarrowCharWidth : WideCharWidth);
}
