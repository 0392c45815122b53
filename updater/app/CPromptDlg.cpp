/*
 * Shows a small modeless window that stays on top and tells its owner once when it is closed. The
 * OK button and the window's own close both lead to OnClose, where a flag stops a second pass.
 */
#include "CPromptDlg.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vukaupdate {

CPromptDlg::CPromptDlg(QWidget* owner, const QString& title, const QString& text,
                       std::function<void()> onClosed)
    : QDialog(owner), m_onClosed(std::move(onClosed))
{
    setWindowTitle(title);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(text, this);
    label->setObjectName("label1005");
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumWidth(420);
    auto* ok = new QPushButton(tr("OK"), this);
    ok->setDefault(true);
    ok->setFixedWidth(90);
    layout->addWidget(label);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    connect(ok, &QPushButton::clicked, this, [this] { OnClose(); });
}

void CPromptDlg::closeEvent(QCloseEvent* event)
{
    event->accept();
    OnClose();
}

void CPromptDlg::OnClose()
{
    if (m_closed)
        return;
    m_closed = true;
    hide();
    // Deletion is deferred because this runs inside the window's own click or close handler, which
    // must still return.
    deleteLater();
    if (m_onClosed)
        m_onClosed();
}

} // namespace vukaupdate
