#pragma once

#include "app/TradeSettings.h"

#include <QFont>

// The list and tree font of the panes: the settings' face and pixel height, bold.
inline QFont PaneFont(const TradeSettings& settings)
{
    QFont font(settings.FontName);
    font.setPixelSize(settings.FontSize > 0 ? settings.FontSize : 18);
    font.setBold(true);
    return font;
}
