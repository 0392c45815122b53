/*
 * Keeps one list per history tab and mirrors the history model in them. An added order goes into
 * the model first, and the cells it returns become the list's top row; a removal asks the model
 * for the row and deletes the same row from the list. The tab's enumerator value serves as index
 * into both the list array and the tab widget, which ties the three together.
 */
#include "TradeHistoryWnd.h"

#include "PaneLook.h"
#include "app/TradeSettings.h"

#include "app/StringTable.h"
#include "hub/ITraderManager.h"

#include <GlentaCtrl/GlentaListCtrl.h>

#include <QMainWindow>
#include <QTabWidget>

using panes::HistoryTab;

CTradeHistoryWnd* CTradeHistoryWnd::create(ITraderManager& hub, QMainWindow* frame)
{
    return new CTradeHistoryWnd(hub, frame);
}

CTradeHistoryWnd::CTradeHistoryWnd(ITraderManager& hub, QWidget* parent)
    : CPaneDialogEx(hub, PaneObjectName(PaneKind::TradeHistory), PaneCaptionId(PaneKind::TradeHistory), parent)
{
    m_tabs = new QTabWidget(this);
    m_tabs->setTabPosition(QTabWidget::North);
    m_tabs->setDocumentMode(true);
    const TradeSettings& settings = hub.GetSettings();
    // Tabs are added in this order and later addressed by enumerator value, so the sequence must
    // agree with those values or captions would land on the wrong tab.
    for (HistoryTab tab : {HistoryTab::Done, HistoryTab::Withdrawn, HistoryTab::Rejected}) {
        auto* list = new CGlentaListCtrl(m_tabs);
        list->SetExtendedStyle(glenta::LVS_EX_FULLROWSELECT | glenta::LVS_EX_TRACKSELECT | glenta::LVS_EX_DOUBLEBUFFER);
        list->SetFont(settings.FontName, settings.FontSize, 1);
        list->SetBkColor(settings.backQColor());
        m_lists[static_cast<int>(tab)] = list;
        // The English label is provisional; SwitchLanguage at the end of the constructor replaces
        // it when the hub's language is in range.
        m_tabs->addTab(list, EnglishResString(panes::HistoryTabLabel(tab)));
    }
    m_tabs->setCurrentIndex(0);
    setWidget(m_tabs);
    SwitchLanguage(hub.GetLanguage());
}

void CTradeHistoryWnd::SwitchLanguage(int language)
{
    if (language < 0 || language > 2)
        return;
    CPaneDialogEx::SwitchLanguage(language);
    const TradeSettings& settings = hub().GetSettings();
    for (HistoryTab tab : {HistoryTab::Done, HistoryTab::Withdrawn, HistoryTab::Rejected}) {
        CGlentaListCtrl* list = m_lists[static_cast<int>(tab)];
        m_tabs->setTabText(static_cast<int>(tab), LoadResString(panes::HistoryTabLabel(tab)));
        const std::vector<int> ids = panes::HistoryColumns(tab);
        for (std::size_t i = 0; i < ids.size(); ++i) {
            const int column = static_cast<int>(i);
            // The lists start without columns. The first pass creates them, and later language
            // switches find them present and only change captions and widths.
            if (column >= list->GetColumnCount())
                list->InsertColumn(column, QStringLiteral(" "), glenta::LVCFMT_LEFT, 100);
            const QString caption = LoadResString(ids[i]);
            list->SetColumnTitle(column, caption);
            list->SetColumnWidth(column, static_cast<int>(caption.size()) *
                                             (language == 0 ? settings.NarrowCharWidth : settings.WideCharWidth));
            list->AutoSizeColumn(column);
        }
    }
}

void CTradeHistoryWnd::add(HistoryTab tab, const COrder& order)
{
    const QStringList& cells = m_model.Add(tab, order);
    CGlentaListCtrl* list = m_lists[static_cast<int>(tab)];
    // Inserting at row 0 pushes older orders down, so the model must number its rows newest first
    // too for RemoveDone to delete the right one.
    list->InsertItem(0, cells.value(0));
    for (int c = 1; c < cells.size(); ++c)
        list->SetItemText(0, c, cells[c]);
    FitColumns(*list);
}

void CTradeHistoryWnd::AddDone(const COrder& order) { add(HistoryTab::Done, order); }
void CTradeHistoryWnd::AddWithdrawn(const COrder& order) { add(HistoryTab::Withdrawn, order); }
void CTradeHistoryWnd::AddRejected(const COrder& order) { add(HistoryTab::Rejected, order); }

bool CTradeHistoryWnd::RemoveDone(const COrder& order)
{
    // The model drops the order and reports the row it had; a negative row means it was not among
    // the done orders, and the list stays untouched.
    const int row = m_model.RemoveDone(order);
    if (row < 0)
        return false;
    m_lists[static_cast<int>(HistoryTab::Done)]->DeleteItem(row);
    return true;
}

void CTradeHistoryWnd::ClearAll()
{
    // Model and lists are emptied together, since a leftover row on either side would shift the
    // indexes that RemoveDone relies on.
    m_model.Clear();
    for (CGlentaListCtrl* list : m_lists)
        list->DeleteAllItems();
}
