/*
 * Two in-place cell editors that report back and leave closing to others. The combo box strips
 * typed text to digits, signals edits and list choices, and posts an event on Enter. The line edit
 * signals its end once, with true for commit or false for Escape, and holds itself to its cell's
 * rectangle.
 */
#include "GlentaCtrl/CellEditors.h"

#include "GlentaCtrl/GlentaMessages.h"

#include <QCoreApplication>
#include <QKeyEvent>

// ---------------------------------------------------------------------------------------
// CCellComboBox

CCellComboBox::CCellComboBox(QWidget* parent, QObject* owner, int row, int column)
    : QComboBox(parent), m_owner(owner), m_row(row), m_column(column)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString&) {
        // Filtering runs first, so fieldEdited carries digits only.
        OnEditUpdate();
        emit fieldEdited(currentText());
    });
    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        m_chosen = true;
        if (index >= 0)
            emit selectionEndOk(itemText(index));
    });
}

void CCellComboBox::OnEditUpdate()
{
    QLineEdit* edit = lineEdit();
    const QString text = edit->text();
    const int caret = edit->cursorPosition();
    QString digits;
    int removedBeforeCaret = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c >= u'0' && c <= u'9')
            digits.append(c);
        else if (i < caret)
            ++removedBeforeCaret;
    }
    if (digits.size() == text.size())
        return;
    // setText emits textChanged, not textEdited, so this doesn't re-enter the filter. It moves the
    // caret to the end, hence the restore: "1a2b" with the caret at 2 becomes "12" with the caret
    // at 1.
    edit->setText(digits);
    edit->setCursorPosition(caret - removedBeforeCaret);
}

void CCellComboBox::hidePopup()
{
    QComboBox::hidePopup();
    // The list closes before the choice is reported; decide once the choice had its turn.
    m_chosen = false;
    // With this as context, the queued call is dropped if the combo box is destroyed first.
    QMetaObject::invokeMethod(this, [this] {
        if (!m_chosen)
            emit selectionEndCancel();
        m_chosen = false;
    }, Qt::QueuedConnection);
}

void CCellComboBox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        QObject* target = m_owner ? m_owner : parent();
        // postEvent takes ownership of the event, so it must be heap-allocated.
        if (target)
            QCoreApplication::postEvent(target, new glenta::CGlentaMessageEvent(glenta::WM_CELL_RETURN, 0, 0));
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------
// CCellEdit

CCellEdit::CCellEdit(QWidget* parent, const QRect& rect, int row, int column, const QString& text)
    : QLineEdit(parent), m_rect(rect), m_row(row), m_column(column)
{
    setFrame(false);
    setText(text);
    selectAll();
    setGeometry(rect);
}

void CCellEdit::setCellRect(const QRect& rect)
{
    // Store the rectangle before moving, or moveEvent would pull the editor back to the old one.
    m_rect = rect;
    setGeometry(rect);
}

void CCellEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
        // m_done is set before emitting, so a focus loss caused by the handler can't report a
        // second end.
        if (!m_done) {
            m_done = true;
            emit editFinished(event->key() != Qt::Key_Escape);
        }
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void CCellEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (!m_done) {
        m_done = true;
        emit editFinished(true);
    }
}

void CCellEdit::moveEvent(QMoveEvent* event)
{
    QLineEdit::moveEvent(event);
    // The nested move event finds the geometry matching and stops.
    if (pos() != m_rect.topLeft() || size() != m_rect.size())
        setGeometry(m_rect);
}
