#pragma once

#include "app/TradeSettings.h"

#include <QFont>

// The list and tree font of the panes: the settings' face and pixel height, bold.
// Sizes every column of a list to its contents and its header; the panes call it while
// their lists are short, so the first rows come out readable.
template <typename List> void FitColumns(List& list, int rowLimit = 20)
{
    if (list.GetItemCount() > rowLimit)
        return;
    for (int i = 0; i < list.GetColumnCount(); ++i)
        list.AutoSizeColumn(i);
}

inline QFont PaneFont(const TradeSettings& settings)
{
    QFont font(settings.FontName);
    font.setPixelSize(settings.FontSize > 0 ? settings.FontSize : 18);
    font.setBold(true);
    return font;
}
