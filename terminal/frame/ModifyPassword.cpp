/*
 * Lets the user change the password in a dialog that stays usable alongside the main window.
 * onOk() checks the input, asks for confirmation and runs the hub's network call on a worker
 * thread, whose result is queued back to onResult(). While that call runs, m_busy blocks a second
 * start, cancelling and closing, so the dialog normally outlives its worker. Cancelling or closing
 * deletes the dialog, whereas a successful change only hides it for the next open().
 */
#include "frame/ModifyPassword.h"

#include "app/Profile.h"
#include "app/StringTable.h"
#include "frame/Pictures.h"
#include "hub/CTaskManager.h"
#include "hub/IMainFrame.h"
#include "hub/UiServices.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

CModifyPassword::CModifyPassword(CTaskManager& hub, QWidget* parent) : QDialog(parent), m_hub(hub)
{
    setObjectName(QStringLiteral("ModifyPassword"));
    setWindowIcon(Pictures::appIcon());
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(18, 16, 18, 14);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    static const int labelIds[4] = {716, 717, 1034, 1035};
    static const int editIds[4] = {715, 1027, 713, 714};
    // Pointers to the member pointers let one loop create the four fields; the order here must
    // match both id tables and the label order in relabel().
    QLineEdit** edits[4] = {&m_user, &m_old, &m_new, &m_confirm};
    for (int i = 0; i < 4; ++i) {
        m_labels[i] = new QLabel(this);
        m_labels[i]->setObjectName(QStringLiteral("ctl_%1").arg(labelIds[i]));
        *edits[i] = new QLineEdit(this);
        (*edits[i])->setObjectName(QStringLiteral("ctl_%1").arg(editIds[i]));
        (*edits[i])->setMinimumWidth(200);
        // Row 0 is the user name and stays readable; the three password rows show masked
        // characters.
        if (i > 0)
            (*edits[i])->setEchoMode(QLineEdit::Password);
        grid->addWidget(m_labels[i], i, 0);
        grid->addWidget(*edits[i], i, 1);
        (*edits[i])->installEventFilter(this);
    }
    m_user->setReadOnly(true);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    m_ok = new QPushButton(this);
    m_ok->setObjectName(QStringLiteral("ctl_1036"));
    // Cancel is the default button and OK gives up its automatic default, so a stray Enter does
    // not start a password change.
    m_ok->setAutoDefault(false);
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("ctl_719"));
    m_cancel->setDefault(true);
    row->addWidget(m_ok);
    row->addWidget(m_cancel);
    grid->addLayout(row, 4, 0, 1, 2);
    m_ok->installEventFilter(this);
    m_cancel->installEventFilter(this);
    connect(m_ok, &QPushButton::clicked, this, [this] { onOk(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { onCancel(); });
    relabel();
}

// Waits for a running change, as the thread uses m_hub and this object. The frame relies on this
// wait when it deletes the dialog before releasing the core. A result still in the queue is
// dropped by Qt together with the object.
CModifyPassword::~CModifyPassword()
{
    if (m_worker.joinable())
        m_worker.join();
}

// Languages 1 and 2 take their texts from the string table; any other value gets the English texts
// written here. open() calls this each time, so a reused dialog follows a language change.
void CModifyPassword::relabel()
{
    const int language = static_cast<int>(m_hub.GetProfile().getInt("Language", 0));
    if (language == 1 || language == 2) {
        setWindowTitle(LoadResString(423));
        m_labels[0]->setText(LoadResString(427));
        m_labels[1]->setText(LoadResString(424));
        m_labels[2]->setText(LoadResString(425));
        m_labels[3]->setText(LoadResString(426));
        m_ok->setText(LoadResString(428));
        m_cancel->setText(LoadResString(429));
        return;
    }
    setWindowTitle(QStringLiteral("Change Password"));
    m_labels[0]->setText(QStringLiteral("User Account:"));
    m_labels[1]->setText(QStringLiteral("Old Password:"));
    m_labels[2]->setText(QStringLiteral("New Password:"));
    m_labels[3]->setText(QStringLiteral("Confirm Password:"));
    m_ok->setText(QStringLiteral("OK"));
    m_cancel->setText(QStringLiteral("Cancel"));
}

void CModifyPassword::open(const std::wstring& userId)
{
    relabel();
    m_user->setText(QString::fromStdWString(userId));
    show();
    if (parentWidget()) {
        // Centres the dialog on its parent: with the parent's centre at (960, 540) and a dialog of
        // 400 by 240, rect().center() is (199, 119) and the corner goes to (761, 421).
        const QRect p = parentWidget()->frameGeometry();
        move(p.center() - rect().center());
    }
    raise();
    activateWindow();
}

// Checks in a fixed order: old password, empty new one, then the confirmation. The first failure
// shows its message, puts the focus in the field concerned and stops, so nothing is sent until all
// three pass and the user agrees.
void CModifyPassword::onOk()
{
    if (m_busy)
        return;
    const QString oldText = m_old->text(), newText = m_new->text(), confirm = m_confirm->text();
    ITradeCore* core = m_hub.GetTradeCore();
    const std::wstring held = core ? core->GetPassWord() : std::wstring();
    if (oldText.toStdWString() != held) {
        messageBox().information(this, LoadResString(430), windowTitle());
        m_old->setFocus();
        return;
    }
    if (newText.isEmpty()) {
        messageBox().information(this, LoadResString(431), windowTitle());
        m_new->setFocus();
        return;
    }
    if (newText != confirm) {
        messageBox().information(this, LoadResString(432), windowTitle());
        m_confirm->setFocus();
        return;
    }
    if (!messageBox().askOkCancel(this, LoadResString(433), LoadResString(436), true)) {
        m_new->setFocus();
        return;
    }
    IMainFrame* frame = m_hub.frame();
    const std::wstring user = frame ? frame->UserId() : m_user->text().toStdWString();
    // A finished thread stays joinable until it is joined, and assigning over it would end the
    // program.
    if (m_worker.joinable())
        m_worker.join();
    setBusy(true);
    QPointer<CModifyPassword> self(this);
    // The thread works on its own copies of the user and both passwords, so it never reads the
    // input fields, which belong to the user-interface thread.
    m_worker = std::thread([this, self, user, o = oldText.toStdWString(), n = newText.toStdWString()] {
        const int r = m_hub.ChangePassword(user, o, n);
        QMetaObject::invokeMethod(this, [this, r, user] { onResult(r, user); }, Qt::QueuedConnection);
    });
}

// Runs on the user-interface thread after the worker has posted its result, so the join hardly
// waits. Only 1 counts as success: the frame gets the user id and the fields are emptied.
// Otherwise the dialog stays open with its input for another try.
void CModifyPassword::onResult(int r, const std::wstring& user)
{
    if (m_worker.joinable())
        m_worker.join();
    setBusy(false);
    if (r == 1) {
        messageBox().information(this, LoadResString(434), windowTitle());
        if (IMainFrame* frame = m_hub.frame())
            frame->SetCredentials(user);
        m_old->clear();
        m_new->clear();
        m_confirm->clear();
        m_old->setFocus();
        hide();
    } else {
        messageBox().information(this, LoadResString(435), windowTitle());
    }
    emit changeFinished(r);
}

// Disables the inputs and both buttons along with the flag. The flag is still needed, because
// Escape and the window's close button do not go through these widgets.
void CModifyPassword::setBusy(bool busy)
{
    m_busy = busy;
    for (QWidget* w : {static_cast<QWidget*>(m_old), static_cast<QWidget*>(m_new),
                       static_cast<QWidget*>(m_confirm), static_cast<QWidget*>(m_ok),
                       static_cast<QWidget*>(m_cancel)})
        w->setEnabled(!busy);
    if (busy)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

void CModifyPassword::onCancel()
{
    if (m_busy)
        return;
    hide();
    // Deletion is put off until control is back in the event loop, since this runs inside a
    // handler of the dialog's own button. It also discards the typed passwords.
    deleteLater();
}

// QDialog calls this for Escape; sending it to onCancel() makes the key respect the busy state and
// delete the dialog as the button does.
void CModifyPassword::reject()
{
    onCancel();
}

void CModifyPassword::closeEvent(QCloseEvent* event)
{
    if (m_busy) {
        event->ignore();
        return;
    }
    event->accept();
    deleteLater();
}

// Enter moves from user to old, new and confirm, and then to Cancel, so OK has to be chosen
// deliberately. Returning true consumes the key; otherwise QDialog would also press the default
// button, and Enter in a field would cancel.
bool CModifyPassword::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (watched == m_ok)
                onOk();
            else if (watched == m_cancel)
                onCancel();
            else if (watched == m_old)
                m_new->setFocus();
            else if (watched == m_new)
                m_confirm->setFocus();
            else if (watched == m_confirm)
                m_cancel->setFocus();
            else if (watched == m_user)
                m_old->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
