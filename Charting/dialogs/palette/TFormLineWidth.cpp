/*
 * Lets the user edit a line width and closes with OK only when the text is a whole number in
 * range. The caller puts the current width into EditLineWidth before exec and reads the text back
 * after acceptance, so the edit field is both input and result.
 */
#include "TFormLineWidth.h"

#include <platform/base/Numbers.h>

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

TFormLineWidth::TFormLineWidth(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TFormLineWidth"));
    setWindowTitle(QStringLiteral("LineWidth"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    setFont(f);

    EditLineWidth = new QLineEdit(this);
    EditLineWidth->setObjectName(QStringLiteral("EditLineWidth"));
    ButtonOk = new QPushButton(QStringLiteral("OK"), this);
    ButtonOk->setObjectName(QStringLiteral("ButtonOk"));
    // Enter presses OK and so goes through the same check.
    ButtonOk->setDefault(true);
    ButtonCancel = new QPushButton(QStringLiteral("Cancel"), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ButtonOk);
    buttons->addWidget(ButtonCancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);
    layout->addWidget(EditLineWidth);
    layout->addLayout(buttons);
    setFixedSize(220, 90);

    QObject::connect(ButtonOk, &QPushButton::clicked, this, [this] { ButtonOkClick(); });
    QObject::connect(ButtonCancel, &QPushButton::clicked, this, [this] { reject(); });
}

void TFormLineWidth::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    EditLineWidth->setFocus();
    // The old width is selected, so typing replaces it.
    EditLineWidth->selectAll();
}

void TFormLineWidth::ButtonOkClick()
{
    const std::string text = EditLineWidth->text().toStdString();
    const auto width = platform::parseInt(text);
    // Returning without accept() or reject() is what keeps the dialog open, here and below.
    if (!width) {
        QMessageBox::critical(this, windowTitle(), QString::fromStdString("'" + text + "' is not a valid integer value"));
        return;
    }
    // Both limits are allowed: 1 and 5 pass, 0 and 6 are refused.
    if (*width < kMinWidth || *width > kMaxWidth) {
        QMessageBox::warning(this, windowTitle(),
                             QString::fromStdString(PChartStringResource::Instance()->Tr("Line width out of range!")));
        return;
    }
    accept();
}
