#pragma once

#include "app/StringTable.h"
#include "app/TradeSettings.h"

#include <GlentaCtrl/GlentaListCtrl.h>

#include <QFont>

#include <vector>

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

// A pane's list: full-row selection, no sorting from the header, the settings' font and
// background, and right-aligned columns captioned from the language table.
inline CGlentaListCtrl* NewPaneList(QWidget* parent, const TradeSettings& settings, const std::vector<int>& columnIds)
{
    auto* list = new CGlentaListCtrl(parent);
    list->SetSortHeader(false);
    list->SetExtendedStyle(glenta::LVS_EX_FULLROWSELECT | glenta::LVS_EX_TRACKSELECT | glenta::LVS_EX_DOUBLEBUFFER);
    list->SetFont(settings.FontName, settings.FontSize, 1);
    list->SetBkColor(settings.backQColor());
    for (int id : columnIds)
        list->InsertColumn(list->GetColumnCount(), LoadResString(id), glenta::LVCFMT_RIGHT, 100);
    return list;
}
