/*
 * Shows a built-in help page for the chosen language in a non-modal window that can be reused:
 * ShowPage() asks PageUrl() for the address, loads it if needed and brings the window forward.
 */
#include "frame/HelpWindow.h"

#include "app/StringTable.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTextBrowser>
#include <QVBoxLayout>

CHelpWindow::CHelpWindow(QWidget* parent) : QDialog(parent)
{
    // The pages live in the terminal's static library: registering them here also keeps
    // the linker from leaving them out.
    Q_INIT_RESOURCE(help);
    setObjectName(QStringLiteral("HelpDlg"));
    setModal(false);
    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("HelpPage"));
    m_browser->setOpenExternalLinks(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
    QSize size(760, 680);
    // At most nine tenths of the free screen area: with 1366x728 available the window opens at
    // 760x655.
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    resize(size);
}

QUrl CHelpWindow::PageUrl(int language)
{
    static const char* pages[3] = {"en.html", "zh_CN.html", "zh_TW.html"};
    const int index = language >= 0 && language <= 2 ? language : 0;
    return QUrl(QStringLiteral("qrc:/help/") + QString::fromLatin1(pages[index]));
}

void CHelpWindow::ShowPage(int language)
{
    setWindowTitle(QStringLiteral("VUKA - ") + LoadResString(213));
    const QUrl page = PageUrl(language);
    // A page already loaded is left alone, so the reader keeps the place reached.
    if (m_browser->source() != page)
        m_browser->setSource(page);
    show();
    raise();
    activateWindow();
}
