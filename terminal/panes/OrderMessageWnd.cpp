#include "OrderMessageWnd.h"

#include "frame/CommandButton.h"

#include <GlentaCtrl/GlentaListCtrl.h>

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPropertyAnimation>
#include <QScreen>

COrderMessage::COrderMessage(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setWindowTitle(QStringLiteral("Order Message"));
    m_list = new CGlentaListCtrl(this, CGlentaListCtrl::Creation::Attached);
    m_list->GetHeaderCtrl()->hide();
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->InsertColumn(0, QString(), glenta::LVCFMT_CENTER, 150);
    m_list->InsertColumn(1, QString(), glenta::LVCFMT_CENTER, 150);
    m_list->SetExtendedStyle(glenta::LVS_EX_FULLROWSELECT | glenta::LVS_EX_TRACKSELECT | glenta::LVS_EX_DOUBLEBUFFER);
    m_prev = new CCommandButton(QStringLiteral("Prev"), QString(), this);
    m_next = new CCommandButton(QStringLiteral("Next"), QString(), this);
    connect(m_prev, &QAbstractButton::clicked, this, &COrderMessage::OnPrev);
    connect(m_next, &QAbstractButton::clicked, this, &COrderMessage::OnNext);
    resize(300, 350);
}

void COrderMessage::SwitchLanguage(int)
{
    // The window's texts are the same in every language.
}

void COrderMessage::placeAtBottomRight()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The available geometry already leaves out the task bar, wherever it stands.
    const QRect area = screen->availableGeometry();
    move(area.right() + 1 - 300, area.bottom() + 1 - 350);
}

void COrderMessage::AddOrder(const COrder& order, int kind)
{
    const bool opened = m_pager.Add(order, kind);
    if (opened) {
        resize(300, 350);
        placeAtBottomRight();
        showCurrent();
        setWindowOpacity(0.0);
        show();
        auto* fade = new QPropertyAnimation(this, "windowOpacity", this);
        fade->setDuration(1000);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        fade->start(QAbstractAnimation::DeleteWhenStopped);
        raise();
        activateWindow();
    }
    setWindowTitle(m_pager.Caption());
}

void COrderMessage::showCurrent()
{
    m_list->DeleteAllItems();
    const auto rows = m_pager.CurrentRows();
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        m_list->InsertItem(i, rows[static_cast<std::size_t>(i)].first);
        m_list->SetItemText(i, 1, rows[static_cast<std::size_t>(i)].second);
    }
    setWindowTitle(m_pager.Caption());
}

void COrderMessage::OnPrev()
{
    if (m_pager.Prev())
        showCurrent();
}

void COrderMessage::OnNext()
{
    if (m_pager.Next())
        showCurrent();
}

void COrderMessage::closeEvent(QCloseEvent* event)
{
    hide();
    m_pager.Close();
    m_list->DeleteAllItems();
    event->ignore(); // the window stays for the next message
}

void COrderMessage::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    const int cx = width();
    const int cy = height();
    m_list->setGeometry(0, 0, cx, std::max(0, cy - 40));
    m_list->SetColumnWidth(0, cx / 2);
    m_list->SetColumnWidth(1, cx / 2);
    m_prev->setGeometry(0, cy - 40, cx / 2, 40);
    m_next->setGeometry(cx / 2, cy - 40, cx / 2, 40);
}
