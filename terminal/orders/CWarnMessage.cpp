/*
 * Puts a yes-or-no question as two large buttons wired to accept() and reject(), so the caller
 * reads the answer from the dialog's result; resizeEvent() shares the window between them.
 */
#include "CWarnMessage.h"

#include "DialogUnits.h"

#include "frame/CommandButton.h"

CWarnMessage::CWarnMessage(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CWarnMessage"));
    setWindowTitle(QStringLiteral("Cancel Order"));
    setFont(order_entry::shellDialogFont());
    setSizeGripEnabled(true);
    m_ok = new CCommandButton(QStringLiteral("Yes.Cancel This Order!"), QString(), this);
    m_cancel = new CCommandButton(QStringLiteral("No.Don't Cancel This Order!"), QString(), this);
    m_ok->setObjectName(QStringLiteral("ctl_1"));
    m_cancel->setObjectName(QStringLiteral("ctl_2"));
    connect(m_ok, &CCommandButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &CCommandButton::clicked, this, &QDialog::reject);
    resize(order_entry::dluToPxX(199), order_entry::dluToPxY(135));
}

void CWarnMessage::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    const int w = width();
    const int h = height();
    m_ok->setGeometry(0, 0, w, h / 2);
    // Both halves are rounded down and the lower one is aligned to the bottom edge. At a height of
    // 253 each gets 126 pixels and one row stays free between them, so they never overlap.
    m_cancel->setGeometry(0, h - h / 2, w, h / 2);
}
