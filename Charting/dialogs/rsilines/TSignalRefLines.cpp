/*
 * Builds the two-field reference-line dialog and lets OK close it only when the fields pass.
 * SetValues() fills the edits before exec(); a click on OK runs ButtonOkClick(), which either
 * accepts or leaves its reason in m_lastError and keeps the dialog open. Texts() and Values() read
 * the edits afresh on each call, so they reflect what the edits hold at that moment.
 */
#include "TSignalRefLines.h"

#include <platform/base/Numbers.h>

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace {
QString translated(const char* text) { return QString::fromStdString(PChartStringResource::Instance()->Tr(text)); }

// An RSI lies between 0 and 100; a reference line outside that range never meets it.
bool insideScale(double v) { return v > 0 && v < 100; }
} // namespace

TSignalRefLines::TSignalRefLines(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("TSignalRefLines"));
    setWindowTitle(QStringLiteral("SignalRefLines"));
    setModal(true);
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    setFont(f);
    setFixedSize(263, 142);

    m_label1 = new QLabel(QStringLiteral("Reference Line 1"), this);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setGeometry(24, 22, 110, 21);
    m_edit1 = new QLineEdit(this);
    m_edit1->setObjectName(QStringLiteral("Edit1"));
    m_edit1->setGeometry(140, 22, 97, 21);
    m_label2 = new QLabel(QStringLiteral("Reference Line 2"), this);
    m_label2->setObjectName(QStringLiteral("Label2"));
    m_label2->setGeometry(24, 58, 110, 21);
    m_edit2 = new QLineEdit(this);
    m_edit2->setObjectName(QStringLiteral("Edit2"));
    m_edit2->setGeometry(140, 58, 97, 21);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("ButtonOk"));
    // Makes Enter in either edit press OK, and so run the checks.
    m_ok->setDefault(true);
    m_ok->setGeometry(64, 102, 75, 25);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("ButtonCancel"));
    m_cancel->setGeometry(162, 102, 75, 25);

    // OK goes to the check and not straight to accept(); Cancel needs no check and leaves the
    // edits as they are.
    connect(m_ok, &QPushButton::clicked, this, [this] { ButtonOkClick(); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

TSignalRefLines::~TSignalRefLines() = default;

void TSignalRefLines::SetValues(double first, double second)
{
    // Written as a negation so that NaN is turned away as well. One bad value blocks both: 70 with
    // 0 changes neither edit.
    if (!(first > 0 && second > 0)) return;
    m_edit1->setText(QString::fromStdString(platform::formatNumber(first)));
    m_edit2->setText(QString::fromStdString(platform::formatNumber(second)));
}

// Blank edits leave no gap: with only 30 in Edit2 the result is that single entry, and its
// position does not tell which edit it came from.
std::vector<QString> TSignalRefLines::Texts() const
{
    std::vector<QString> texts;
    for (const QLineEdit* e : {m_edit1, m_edit2}) {
        const QString t = e->text().trimmed();
        if (!t.isEmpty()) texts.push_back(t);
    }
    return texts;
}

std::vector<double> TSignalRefLines::Values() const
{
    std::vector<double> values;
    // Text that does not parse becomes 0.0, a value an accepted OK rules out.
    for (const QString& t : Texts()) values.push_back(platform::parseDouble(t.toStdString()).value_or(0.0));
    return values;
}

void TSignalRefLines::ButtonOkClick()
{
    // Cleared first, because an empty m_lastError is what lets the loop go on and the dialog
    // close.
    m_lastError.clear();
    std::optional<double> upper;
    std::optional<double> lower;
    for (QLineEdit* e : {m_edit1, m_edit2}) {
        const QString t = e->text().trimmed();
        if (t.isEmpty()) continue;
        const std::optional<double> v = platform::parseDouble(t.toStdString());
        if (!v) {
            // The %s is filled in after translation, so a translated text has to keep it.
            m_lastError = translated("'%s' is not a valid floating point value").replace(QStringLiteral("%s"), t);
        } else if (!insideScale(*v)) {
            m_lastError = translated("A reference line must lie between 0 and 100.");
        }
        if (!m_lastError.isEmpty()) {
            // The first bad edit gets the focus with its text selected, ready to be typed over,
            // and the second is not looked at.
            e->setFocus();
            e->selectAll();
            break;
        }
        (e == m_edit1 ? upper : lower) = v;
    }
    // Equal lines are refused too: 70 over 30 passes, 70 over 70 does not. With one edit blank
    // there is nothing to compare.
    if (m_lastError.isEmpty() && upper && lower && !(*lower < *upper))
        m_lastError = translated("Reference Line 2 must lie below Reference Line 1.");
    if (!m_lastError.isEmpty()) {
        if (!m_quiet) QMessageBox::warning(this, windowTitle(), m_lastError);
        return;
    }
    accept();
}
