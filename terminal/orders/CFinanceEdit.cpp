/*
 * Keeps the text of a line edit under the finance_edit rule functions, which work on plain text
 * and caret values and know nothing of Qt. An edit takes a snapshot with state(), passes it
 * through a rule function and writes the result back with apply(). The key, input-method, drop and
 * menu handlers exist to catch the ways QLineEdit would change its text by itself and send them
 * down that path. Setting a range and stepping work on the whole text instead, using the stored
 * m_range.
 */
#include "CFinanceEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>

namespace {

std::wstring toWide(const QString& s) { return s.toStdWString(); }
QString fromWide(const std::wstring& s) { return QString::fromStdWString(s); }

} // namespace

CFinanceEdit::CFinanceEdit(QWidget* parent) : QLineEdit(parent)
{
    // Numeric fields take no composed input; committed text still goes through the rule.
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

finance_edit::EditState CFinanceEdit::state() const
{
    finance_edit::EditState s;
    s.text = toWide(text());
    // With a selection the caret is reported at its start, whichever end the cursor is on. In
    // "1,234" with "234" selected the state is start 2, end 5, caret 2.
    if (hasSelectedText()) {
        s.selStart = selectionStart();
        s.selEnd = selectionEnd();
        s.caret = s.selStart;
    } else {
        s.caret = s.selStart = s.selEnd = cursorPosition();
    }
    return s;
}

void CFinanceEdit::apply(const finance_edit::EditState& next)
{
    const QString t = fromWide(next.text);
    // Skipping an equal text avoids a needless reset of the edit when the rule refuses a key.
    // setText moves the cursor to the end, so the caret is set after it; that also drops the
    // selection.
    if (t != text())
        setText(t);
    setCursorPosition(next.caret);
}

void CFinanceEdit::typeText(const QString& typed)
{
    apply(finance_edit::typeText(state(), toWide(typed)));
}

void CFinanceEdit::backspaceKey()
{
    apply(finance_edit::backspace(state()));
}

void CFinanceEdit::deleteKey()
{
    apply(finance_edit::deleteKey(state()));
}

// paste and cut are not virtual in QLineEdit. These versions hide the base ones but do not replace
// them for Qt's own calls, which is why the key and menu handlers call them directly.
void CFinanceEdit::paste()
{
    if (isReadOnly())
        return;
    typeText(QApplication::clipboard()->text());
}

void CFinanceEdit::cut()
{
    if (!hasSelectedText() || isReadOnly())
        return;
    // The copy has to come first, because backspaceKey removes the selection it reads.
    copy();
    backspaceKey();
}

bool CFinanceEdit::SetRange(double minimum, double maximum)
{
    const auto range = finance_edit::Range::make(minimum, maximum);
    if (!range)
        return false;
    m_range = *range;
    if (!text().isEmpty())
        setText(fromWide(finance_edit::ClampText(toWide(text()), m_range)));
    return true;
}

bool CFinanceEdit::SetStepRange(double minimum, double maximum)
{
    const auto range = finance_edit::Range::make(minimum, maximum);
    if (!range)
        return false;
    m_range = *range;
    return true;
}

QString CFinanceEdit::StepValue(int delta, double step)
{
    const QString t = fromWide(finance_edit::StepText(toWide(text()), delta, step, m_range));
    setText(t);
    return t;
}

QString CFinanceEdit::FormatValue(double value)
{
    return fromWide(finance_edit::FormatValue(value));
}

double CFinanceEdit::value() const
{
    return finance_edit::ValueOf(toWide(text()));
}

QString CFinanceEdit::plainText() const
{
    return fromWide(finance_edit::RemoveSeparators(toWide(text())));
}

// Uses the edit's own m_step, unlike the dialog's spin buttons, which call StepValue with a step
// of their own.
void CFinanceEdit::spinDelta(int delta)
{
    StepValue(delta, m_step);
    setCursorPosition(text().size());
}

// Tests run from the special to the general, and the order matters. Paste and cut come before the
// read-only test because they check it themselves. What is left for QLineEdit at the end is keys
// without text, such as the arrows.
void CFinanceEdit::keyPressEvent(QKeyEvent* event)
{
    if (event == QKeySequence::Paste) {
        paste();
        return;
    }
    if (event == QKeySequence::Cut) {
        cut();
        return;
    }
    if (event == QKeySequence::Undo || event == QKeySequence::Redo) {
        event->accept(); // the rule owns every change; no undo stack of raw edits
        return;
    }
    // Must come before the switch: Ctrl+Backspace and Ctrl+Delete carry the same key codes as the
    // plain keys and would be taken for a single deletion there.
    if (event == QKeySequence::DeleteEndOfLine || event == QKeySequence::DeleteStartOfWord ||
        event == QKeySequence::DeleteEndOfWord || event == QKeySequence::DeleteCompleteLine) {
        event->accept(); // edits of whole words or lines are not part of the rule
        return;
    }
    if (isReadOnly()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Backspace:
        backspaceKey();
        return;
    case Qt::Key_Delete:
        // Covers Shift+Delete on platforms where it is not already matched as Cut above.
        if (event->modifiers() & Qt::ShiftModifier) {
            cut();
            return;
        }
        deleteKey();
        return;
    // These keys carry control characters as text, so the branch further down would drop them.
    // Passed on here, Enter and Escape can still reach the dialog.
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
        QLineEdit::keyPressEvent(event);
        return;
    default:
        break;
    }
    const QString t = event->text();
    // The text test matters: Ctrl with an arrow key has no text, so it skips this block and still
    // moves the caret by QLineEdit's own handling.
    const bool shortcut = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    if (shortcut && !t.isEmpty()) {
        // Select-all and copy are the edit's; other control combinations change nothing.
        if (event == QKeySequence::SelectAll || event == QKeySequence::Copy)
            QLineEdit::keyPressEvent(event);
        else
            event->accept();
        return;
    }
    if (!t.isEmpty() && t.at(0).isPrint()) {
        typeText(t); // the rule drops what is not part of a number
        return;
    }
    if (!t.isEmpty()) {
        event->accept(); // control characters are dropped
        return;
    }
    // Caret movement and selection: the edit's own handling.
    QLineEdit::keyPressEvent(event);
}

void CFinanceEdit::inputMethodEvent(QInputMethodEvent* event)
{
    // Only committed text is used; text still being composed is not shown or stored.
    if (!event->commitString().isEmpty() && !isReadOnly())
        typeText(event->commitString());
    event->accept();
}

void CFinanceEdit::dropEvent(QDropEvent* event)
{
    if (isReadOnly() || !event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    // Moving the caret also clears any selection, so dropped text goes in at the mouse position
    // and does not replace what was selected.
    setCursorPosition(cursorPositionAt(event->position().toPoint()));
    typeText(event->mimeData()->text());
    event->acceptProposedAction();
    setFocus();
}

void CFinanceEdit::contextMenuEvent(QContextMenuEvent* event)
{
    // The edit's own menu: cut, paste and delete go through the rule; there is no undo,
    // which would bring back texts the rule never made.
    auto* menu = new QMenu(this);
    // popup returns at once, so the menu has to live on after this method and delete itself when
    // closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const bool editable = !isReadOnly();
    const bool selected = hasSelectedText();
    auto add = [&](const QString& text, const char* name, bool enabled, auto handler) {
        QAction* a = menu->addAction(text);
        a->setObjectName(QLatin1String(name));
        a->setEnabled(enabled);
        connect(a, &QAction::triggered, this, handler);
    };
    add(tr("Cu&t"), "edit-cut", editable && selected, [this] { cut(); });
    add(tr("&Copy"), "edit-copy", selected, [this] { copy(); });
    add(tr("&Paste"), "edit-paste", editable && !QApplication::clipboard()->text().isEmpty(), [this] { paste(); });
    // Enabled only with a selection, so backspaceKey acts on the selected text and not on the
    // character before the caret.
    add(tr("Delete"), "edit-delete", editable && selected, [this] { backspaceKey(); });
    menu->addSeparator();
    add(tr("Select All"), "select-all", !text().isEmpty(), [this] { selectAll(); });
    menu->popup(event->globalPos());
    event->accept();
}
