#include "TChildView.h"

#include <QEvent>
#include <QKeyEvent>

TChildView::TChildView(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("ChildView"));
    setFocusPolicy(Qt::StrongFocus);
}

bool TChildView::event(QEvent* e)
{
    // Every key goes to the view, never to a shortcut of a surrounding window.
    if (e->type() == QEvent::ShortcutOverride) {
        e->accept();
        return true;
    }
    return QWidget::event(e);
}

bool TChildView::focusNextPrevChild(bool)
{
    return false; // Tab and Backtab are keys of the view
}
