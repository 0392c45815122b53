/*
 * Notes the geometry of each window it hides, so that lift() can put it back.
 */
#include "frame/LockCurtain.h"

#include <QApplication>

LockCurtain::LockCurtain(QWidget* mainWindow)
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == mainWindow || !w->isWindow() || !w->isVisible())
            continue;
        m_hidden.push_back({w, w->geometry()});
        w->hide();
    }
}

LockCurtain::~LockCurtain()
{
    lift();
}

void LockCurtain::lift()
{
    for (const Hidden& h : m_hidden) {
        if (!h.window)
            continue;
        h.window->setGeometry(h.geometry);
        h.window->show();
    }
    // With the list emptied, the destructor's lift() does nothing after an earlier one.
    m_hidden.clear();
}
