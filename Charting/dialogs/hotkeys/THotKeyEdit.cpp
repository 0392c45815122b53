#include "THotKeyEdit.h"

#include "VirtualKeys.h"

#include "service/PChartStringResource.h"

#include <QKeyEvent>

namespace {
QString noneText() { return QString::fromStdString(PChartStringResource::Instance()->Tr("None")); }

bool isModifierKey(int key)
{
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
           key == Qt::Key_AltGr;
}
} // namespace

THotKeyEdit::THotKeyEdit(QWidget* parent) : QLineEdit(parent)
{
    setReadOnly(true);
    setContextMenuPolicy(Qt::NoContextMenu);
    setFocusPolicy(Qt::StrongFocus);
    showValue();
}

void THotKeyEdit::SetHotKey(int shortcut)
{
    m_shortcut = shortcut & 0xFFFF;
    showValue();
}

void THotKeyEdit::showValue() { setText(ChartKeys::shortcutText(m_shortcut, noneText())); }

bool THotKeyEdit::event(QEvent* e)
{
    // Keys that would otherwise close the dialog or press its default button are keys
    // for this field; Tab still moves the focus.
    if (e->type() == QEvent::ShortcutOverride) {
        e->accept();
        return true;
    }
    return QLineEdit::event(e);
}

void THotKeyEdit::keyPressEvent(QKeyEvent* e)
{
    const int key = e->key();
    if (isModifierKey(key)) {
        // Show the modifiers held so far, as the key fields of the desktop do.
        QString held;
        if (e->modifiers() & Qt::ControlModifier) held += QStringLiteral("Ctrl+");
        if (e->modifiers() & Qt::ShiftModifier) held += QStringLiteral("Shift+");
        if (e->modifiers() & Qt::AltModifier) held += QStringLiteral("Alt+");
        setText(held.isEmpty() ? ChartKeys::shortcutText(m_shortcut, noneText()) : held);
        e->accept();
        return;
    }
    if (key == Qt::Key_Backspace && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        m_shortcut = 0;
        showValue();
        emit hotKeyChanged(m_shortcut);
        e->accept();
        return;
    }
    const int shortcut = ChartKeys::shortcutFromKeyEvent(*e);
    e->accept();
    if (shortcut == 0) return; // a key without a code (e.g. a dead key): nothing to store
    m_shortcut = shortcut;
    showValue();
    emit hotKeyChanged(m_shortcut);
}

void THotKeyEdit::keyReleaseEvent(QKeyEvent* e)
{
    // Modifiers let go without a key: the stored key shows again.
    if (isModifierKey(e->key())) showValue();
    e->accept();
}

void THotKeyEdit::focusOutEvent(QFocusEvent* e)
{
    showValue();
    QLineEdit::focusOutEvent(e);
}
