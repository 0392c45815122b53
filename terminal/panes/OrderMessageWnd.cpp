#include "OrderMessageWnd.h"

#include "frame/CommandButton.h"

#include <GlentaCtrl/GlentaListCtrl.h>

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace {
constexpr int kPopupWidth = 300;
constexpr int kPopupHeight = 350;

// The frame a window manager draws around a window: the distances between its frame and
// its client area.
QMargins marginsOf(const QWidget& window)
{
    const QRect frame = window.frameGeometry();
    const QRect client = window.geometry();
    return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                    frame.bottom() - client.bottom());
}
} // namespace

QRect PopupFrameRect(const QRect& available, const QSize& client, const QMargins& frame)
{
    const int width = std::min(client.width() + frame.left() + frame.right(), available.width());
    const int height = std::min(client.height() + frame.top() + frame.bottom(), available.height());
    return QRect(available.right() + 1 - width, available.bottom() + 1 - height, width, height);
}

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
    resize(kPopupWidth, kPopupHeight);
}

void COrderMessage::SwitchLanguage(int)
{
    // The window's texts are the same in every language.
}

QMargins COrderMessage::frameMargins() const
{
    // The popup's own frame once the window manager has drawn it; before it is shown, the
    // frame of the window it belongs to (the same window manager frames both).
    const QMargins own = marginsOf(*this);
    if (!own.isNull() || !parentWidget())
        return own;
    return marginsOf(*parentWidget()->window());
}

void COrderMessage::placeAtBottomRight()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The available geometry already leaves out the task bar, wherever it stands.
    const QMargins margins = frameMargins();
    const QRect frame = PopupFrameRect(screen->availableGeometry(), QSize(kPopupWidth, kPopupHeight), margins);
    resize(frame.width() - margins.left() - margins.right(), frame.height() - margins.top() - margins.bottom());
    move(frame.topLeft()); // a window's position is that of its frame
}

void COrderMessage::AddOrder(const COrder& order, int kind)
{
    const bool opened = m_pager.Add(order, kind);
    if (opened) {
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
        // The window manager frames the window after it is shown; until the frame is
        // known the window is placed again, so the buttons at its bottom stay on screen.
        m_opened.start();
        keepOnScreen();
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

void COrderMessage::keepOnScreen()
{
    // Only while the window opens: afterwards it stays where the user puts it.
    constexpr qint64 kFramingMs = 2000;
    if (!isVisible() || !m_opened.isValid() || m_opened.elapsed() > kFramingMs)
        return;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen && !screen->availableGeometry().contains(frameGeometry()))
        QTimer::singleShot(0, this, [this] { placeAtBottomRight(); });
}

void COrderMessage::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    keepOnScreen();
}

void COrderMessage::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    keepOnScreen();
    const int cx = width();
    const int cy = height();
    m_list->setGeometry(0, 0, cx, std::max(0, cy - 40));
    m_list->SetColumnWidth(0, cx / 2);
    m_list->SetColumnWidth(1, cx / 2);
    m_prev->setGeometry(0, cy - 40, cx / 2, 40);
    m_next->setGeometry(cx / 2, cy - 40, cx / 2, 40);
}
