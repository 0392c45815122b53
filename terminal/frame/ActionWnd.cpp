/*
 * Shows the message log as a two-column list that fills its window, inside a view that the log
 * fills in turn. The constructor makes the columns first and then calls SwitchLanguage, which
 * gives them captions and starting widths. AddLine puts each entry on top and widens columns where
 * needed.
 */
#include "frame/ActionWnd.h"

#include "app/StringTable.h"
#include "app/TradeSettings.h"
#include "hub/ITraderManager.h"

#include "GlentaCtrl/GlentaListCtrl.h"

#include <QFontMetrics>
#include <QResizeEvent>

#include <algorithm>

CActionWnd::CActionWnd(ITraderManager* manager, QWidget* parent) : QWidget(parent), m_pManager(manager)
{
    setObjectName(QStringLiteral("ActionWnd"));
    m_list = new CGlentaListCtrl(this);
    m_list->setObjectName(QStringLiteral("MessageList"));
    m_list->resize(600, 400);
    m_list->SetSortHeader(false);
    // Without a manager the list keeps its own font and colour, and the captions are those of
    // language 0.
    if (m_pManager) {
        const TradeSettings& s = m_pManager->GetSettings();
        m_list->SetFont(s.FontName, s.FontSize, 1);
        m_list->SetBkColor(s.backQColor());
    }
    m_list->InsertColumn(0, QStringLiteral("Messages"), glenta::LVCFMT_CENTER, 300);
    m_list->InsertColumn(1, QStringLiteral("Time"), glenta::LVCFMT_CENTER, 300);
    SwitchLanguage(m_pManager ? m_pManager->GetLanguage() : 0);
}

void CActionWnd::SwitchLanguage(int language)
{
    static const char16_t* captions[3][2] = {
        {u"Messages", u"Time"}, {u"消息", u"时间"}, {u"消息", u"時間"}};
    if (language < 0 || language > 2)
        return;
    // The title comes from the string table as loaded now, not from the argument, so the table
    // must be switched first.
    setWindowTitle(LoadResString(203));
    for (int c = 0; c < 2 && c < m_list->GetColumnCount(); ++c) {
        const QString caption = QString::fromUtf16(captions[language][c]);
        m_list->SetColumnTitle(c, caption);
        // At least the caption and the longest entry (a two-character Chinese caption
        // alone would give a column that cuts every message).
        m_list->AutoSizeColumn(c);
        // Allows 40 pixels per caption character: "Messages" gives at least 320, a two-character
        // caption 80.
        m_list->SetColumnWidth(c, std::max(m_list->GetColumnWidth(c), static_cast<int>(caption.size()) * 40));
    }
}

void CActionWnd::AddLine(const QString& text, const QString& time)
{
    // The new entry becomes row 0 and pushes the others down, so its time is set on row 0 too.
    m_list->InsertItem(0, text);
    m_list->SetItemText(0, 1, time);
    // A longer entry widens its column; the columns never shrink while the log runs.
    const QFontMetrics metrics(m_list->GetFont());
    const QString texts[2] = {text, time};
    for (int c = 0; c < 2 && c < m_list->GetColumnCount(); ++c) {
        // The 20 extra pixels keep the text off the column's edges.
        const int wanted = metrics.horizontalAdvance(texts[c]) + 20;
        if (wanted > m_list->GetColumnWidth(c))
            m_list->SetColumnWidth(c, wanted);
    }
}

void CActionWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_list->setGeometry(rect());
}

CVUKAView::CVUKAView(ITraderManager* manager, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("VUKAView"));
    m_log = new CActionWnd(manager, this);
    m_log->show();
}

void CVUKAView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_log->setGeometry(rect());
    m_log->show();
}
