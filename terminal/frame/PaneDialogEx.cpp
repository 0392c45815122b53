/*
 * Tracks which panes have floated and carries them between the frame and the desktop. Qt's move,
 * resize, show, hide and float notifications all end in applySetRule, which edits one list shared
 * by every pane. DetachFloatingPanes walks that list and turns the visible floating panes into
 * top-level windows; RestoreDetachedPanes or closing such a window reverses this through
 * ReattachToFrame. A host must be registered with setHost first, because without one the list
 * never fills.
 */
#include "frame/PaneDialogEx.h"

#include "app/StringTable.h"
#include "hub/ITraderManager.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>

#include <algorithm>
#include <vector>

namespace {

struct Shared
{
    IPaneHost* host = nullptr;
    std::vector<CPaneDialogEx*> floating; // insertion order; no duplicates
    QRect defaultRect;
};

Shared& shared()
{
    // Built on first call, so it does not depend on the order in which globals are initialised.
    static Shared s;
    return s;
}

} // namespace

CPaneDialogEx::CPaneDialogEx(ITraderManager& hub, const QString& objectName, int captionId, QWidget* parent)
    : QDockWidget(parent), m_hub(hub), m_captionId(captionId)
{
    setObjectName(objectName);
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    relabelCaption(L"");
    connect(this, &QDockWidget::topLevelChanged, this, [this] { applySetRule(); });
}

CPaneDialogEx::~CPaneDialogEx()
{
    // The shared list holds raw pointers, so a destroyed pane must leave it or the next walk would
    // touch freed memory.
    PaneInfrastructure::forget(this);
}

void CPaneDialogEx::setCaptionId(int id)
{
    m_captionId = id;
}

void CPaneDialogEx::relabelCaption(const std::wstring& account)
{
    QString caption = LoadResString(m_captionId);
    if (!account.empty())
        caption += QStringLiteral(" (") + QString::fromStdWString(account) + QStringLiteral(")");
    setWindowTitle(caption);
}

void CPaneDialogEx::SwitchLanguage(int language)
{
    if (language < 0 || language > 2)
        return;
    relabelCaption(m_hub.GetCurrentAccountText());
}

void CPaneDialogEx::applySetRule()
{
    IPaneHost* host = shared().host;
    // The list freezes while panes are out on the desktop and before a layout exists, so the
    // events caused by moving panes around do not edit it.
    if (!host || host->panesDetached() || !host->layoutReady() || m_takenOut)
        return;
    if (!(features() & QDockWidget::DockWidgetFloatable))
        return;
    auto& set = shared().floating;
    const bool inSet = std::find(set.begin(), set.end(), this) != set.end();
    // Floating on its own: not docked, not one of the tabs of a floating group.
    if (isFloating()) {
        // Leaving takes both docked and hidden: a pane hidden while floating stays listed, and so
        // does one docked but still visible.
        if (!inSet)
            set.push_back(this);
    } else if (isHidden() && inSet) {
        set.erase(std::remove(set.begin(), set.end(), this), set.end());
    }
}

void CPaneDialogEx::moveEvent(QMoveEvent* event)
{
    if (m_takenOut)
        raise();
    QDockWidget::moveEvent(event);
    applySetRule();
}

void CPaneDialogEx::resizeEvent(QResizeEvent* event)
{
    if (m_takenOut && isVisible())
        raise();
    QDockWidget::resizeEvent(event);
    applySetRule();
}

void CPaneDialogEx::showEvent(QShowEvent* event)
{
    QDockWidget::showEvent(event);
    applySetRule();
}

void CPaneDialogEx::hideEvent(QHideEvent* event)
{
    QDockWidget::hideEvent(event);
    applySetRule();
}

void CPaneDialogEx::closeEvent(QCloseEvent* event)
{
    if (m_takenOut) {
        // Closing a pane that is out on the desktop puts it back; it is not closed.
        event->ignore();
        ReattachToFrame();
        return;
    }
    QDockWidget::closeEvent(event);
}

void CPaneDialogEx::DetachToDesktop(const QRect& screenRect)
{
    auto* window = qobject_cast<QMainWindow*>(parentWidget());
    if (!window && shared().host)
        window = shared().host->hostWindow();
    m_frame = window;
    if (window)
        window->removeDockWidget(this);
    // Changing parent and window flags hides the widget, hence the explicit show() further down.
    setParent(nullptr);
    setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    m_takenOut = true;
    setGeometry(screenRect);
    show();
    raise();
    activateWindow();
}

void CPaneDialogEx::ReattachToFrame()
{
    if (!m_takenOut)
        return;
    // Cleared before the pane is docked again, so the events that follow are no longer treated as
    // those of a desktop window.
    m_takenOut = false;
    QMainWindow* window = m_frame ? m_frame.data() : (shared().host ? shared().host->hostWindow() : nullptr);
    if (!window)
        return;
    setParent(window);
    setWindowFlags(Qt::Widget);
    window->addDockWidget(Qt::RightDockWidgetArea, this);
    setFloating(true);
    show();
}

namespace PaneInfrastructure {

void setHost(IPaneHost* host) { shared().host = host; }
IPaneHost* host() { return shared().host; }

QRect CalcFloatRect(const QRect& workArea)
{
    const int W = workArea.width(), H = workArea.height();
    // Both corners are inclusive, hence the -1. A 1920x1080 area gives (384,270) to (1151,809),
    // which is 768 wide and 540 high.
    return QRect(QPoint(W / 5, H / 4), QPoint(3 * (W / 5) - 1, 3 * (H / 4) - 1));
}

QRect CalcFloatRect()
{
    QRect work(0, 0, 1920, 1080);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        work = screen->availableGeometry();
    shared().defaultRect = CalcFloatRect(work);
    return shared().defaultRect;
}

QRect defaultFloatRect() { return shared().defaultRect; }

int floatingCount() { return static_cast<int>(shared().floating.size()); }

bool inFloatingSet(const CPaneDialogEx* pane)
{
    const auto& set = shared().floating;
    return std::find(set.begin(), set.end(), pane) != set.end();
}

void forget(const CPaneDialogEx* pane)
{
    auto& set = shared().floating;
    set.erase(std::remove(set.begin(), set.end(), pane), set.end());
}

void DetachFloatingPanes()
{
    // Walks a copy, because detaching fires events that may edit the shared list and invalidate
    // its iterators.
    const auto panes = shared().floating;
    for (CPaneDialogEx* pane : panes) {
        if (!pane->isVisible() || !pane->isFloating())
            continue;
        const QRect rect = pane->geometry();
        pane->DetachToDesktop(rect);
    }
}

void RestoreDetachedPanes(QMainWindow* frame)
{
    const auto panes = shared().floating;
    for (CPaneDialogEx* pane : panes)
        if (pane->isTakenOut())
            pane->ReattachToFrame();
    // Cleared last, since reattaching floats and shows each pane and may list it again.
    shared().floating.clear();
    (void)frame;
}

} // namespace PaneInfrastructure
