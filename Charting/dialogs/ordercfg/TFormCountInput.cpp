/*
 * Builds a small modal dialog with one text field and turns its text into a positive count. OK
 * accepts without looking at the text, so an accepted dialog can still yield 0 and the caller has
 * to handle that. Count() reads the field itself, whose text survives closing until the next show
 * clears it.
 */
#include "TFormCountInput.h"

#include <platform/base/Numbers.h>

#include <QLineEdit>
#include <QPushButton>

#include <limits>

TFormCountInput::TFormCountInput(const QString& caption, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setWindowTitle(caption);
    setModal(true);
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    setFont(f);
    setFixedSize(328, 136);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("EditText"));
    m_edit->setGeometry(38, 32, 252, 21);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("ButtonOk"));
    m_ok->setGeometry(134, 80, 75, 25);
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("ButtonCancel"));
    m_cancel->setGeometry(215, 80, 75, 25);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormCountInput::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    m_edit->clear();
    m_edit->setFocus();
}

int TFormCountInput::CountOf(const QString& text)
{
    // The range is tested on the 64-bit value before the cast, so 99999999999 gives 0 rather than
    // a wrapped number. Blank or malformed text ends in the same 0.
    const std::optional<long long> v = platform::parseInt(text.trimmed().toStdString());
    if (!v || *v <= 0 || *v > std::numeric_limits<int>::max()) return 0;
    return int(*v);
}

int TFormCountInput::Count() const { return CountOf(m_edit->text()); }

TFormDaysInput::TFormDaysInput(QWidget* parent) : TFormCountInput(QStringLiteral("Days Input"), parent)
{
    setObjectName(QStringLiteral("TFormDaysInput"));
}

TFormMinInput::TFormMinInput(QWidget* parent) : TFormCountInput(QStringLiteral("Min Input"), parent)
{
    setObjectName(QStringLiteral("TFormMinInput"));
}
