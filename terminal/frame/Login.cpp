/*
 * Runs one dialog through login, logout or unlocking, with the mode fixed at construction. For
 * login, onOk() shows the disclaimer, switches to the progress layout and starts a worker; logout
 * starts its worker straight from the constructor. The worker calls the hub and touches no
 * widgets: progress and the final result are posted to the UI thread, where setProgress() and
 * onResult() handle them. Unlocking needs no worker and compares the password in onOk(). m_busy
 * and m_workerRunning keep the user from starting twice or closing the dialog midway.
 */
#include "frame/Login.h"

#include "app/Profile.h"
#include "app/StringTable.h"
#include "frame/Disclaimer.h"
#include "frame/MainFrame.h"
#include "frame/Pictures.h"
#include "hub/CTaskManager.h"
#include "hub/UiServices.h"

#include "platform/base/Text.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QValidator>

namespace {

constexpr int kBannerHeight = 96;

// Letters typed into the user box become capitals.
class UpperCaseValidator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        // The text is rewritten in place and accepted whatever it holds, so "b12" becomes "B12"
        // and nothing typed is refused.
        input = input.toUpper();
        return Acceptable;
    }
};

QString qs(const std::wstring& s) { return QString::fromStdWString(s); }

} // namespace

// Matches exact values only, and the ids do not rise with the values: 20 gives 405, 85 gives 401,
// and 15 gives 0.
int LoginProgressTextId(int value)
{
    switch (value) {
    case 10: return 400;
    case 20: return 405;
    case 21: return 412;
    case 30: return 406;
    case 40: return 407;
    case 41: return 413;
    case 50: return 408;
    case 61: return 414;
    case 70: return 409;
    case 75: return 410;
    case 80: return 411;
    case 81: return 415;
    case 85: return 401;
    case 90: return 402;
    case 95: return 403;
    case 99: return 416;
    case 100: return 404;
    default: return 0;
    }
}

CLogin::CLogin(CTaskManager& hub, CMainFrame* frame, int mode, TerminalSettings settings, QWidget* parent)
    : QDialog(parent), m_hub(hub), m_frame(frame), m_mode(mode), m_settings(std::move(settings))
{
    setObjectName(QStringLiteral("Login"));
    setWindowIcon(Pictures::appIcon());
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(QStringLiteral("Login"));
    static const char* labelNames[3] = {"Name:", "PassWord:", "Language:"};
    static const int labelIds[3] = {1065, 1066, 1072};
    for (int i = 0; i < 3; ++i) {
        m_labels[i] = new QLabel(QString::fromLatin1(labelNames[i]), this);
        m_labels[i]->setObjectName(QStringLiteral("ctl_%1").arg(labelIds[i]));
    }
    m_userBox = new QComboBox(this);
    m_userBox->setObjectName(QStringLiteral("ctl_722"));
    m_userBox->setEditable(true);
    m_userBox->setInsertPolicy(QComboBox::NoInsert);
    m_userBox->lineEdit()->setValidator(new UpperCaseValidator(m_userBox));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("ctl_724"));
    m_password->setEchoMode(QLineEdit::Password);
    m_language = new QComboBox(this);
    m_language->setObjectName(QStringLiteral("ctl_1070"));
    m_language->addItems({QStringLiteral("English"), QString::fromUtf8("简体中文"), QString::fromUtf8("繁体中文")});
    m_progressText = new QLabel(this);
    m_progressText->setObjectName(QStringLiteral("ctl_1067"));
    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName(QStringLiteral("ctl_1073"));
    m_progressBar->setRange(0, 100);
    m_progressBar->setTextVisible(false);
    m_loginButton = new QPushButton(QStringLiteral("Login"), this);
    m_loginButton->setObjectName(QStringLiteral("ctl_1"));
    m_loginButton->setAutoDefault(false);
    m_cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("ctl_2"));
    m_cancelButton->setAutoDefault(false);
    // The filter has to sit on the controls themselves to see Return before they act on it; the
    // editable user box needs it on its inner line edit as well.
    for (QWidget* w : {static_cast<QWidget*>(m_userBox), static_cast<QWidget*>(m_userBox->lineEdit()),
                       static_cast<QWidget*>(m_password), static_cast<QWidget*>(m_language),
                       static_cast<QWidget*>(m_loginButton), static_cast<QWidget*>(m_cancelButton)})
        w->installEventFilter(this);
    connect(m_loginButton, &QPushButton::clicked, this, [this] { onOk(); });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { reject(); });
    // activated fires for a choice made by the user, not for setCurrentIndex(), which is why the
    // constructor calls SwitchLanguageAll() and relabel() itself.
    connect(m_language, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        m_hub.SwitchLanguageAll(index);
        relabel();
    });

    // Input layout geometry (pixels): labels left of the inputs, buttons below them.
    const int labelX = 28, inputX = 118, inputW = 170, rowH = 26;
    // The 44-pixel step must match the input rows below: the second label lands at 96 + 34 + 44 =
    // 174, the same as the password box at 96 + 78.
    for (int i = 0; i < 3; ++i)
        m_labels[i]->setGeometry(labelX, kBannerHeight + 34 + i * 44, inputX - labelX - 6, rowH);
    m_userBox->setGeometry(inputX, kBannerHeight + 34, inputW, rowH);
    m_password->setGeometry(inputX, kBannerHeight + 78, inputW, rowH);
    m_language->setGeometry(inputX, kBannerHeight + 122, inputW, rowH);
    m_loginButton->setGeometry(labelX + 30, kBannerHeight + 190, 100, 30);
    m_cancelButton->setGeometry(labelX + 150, kBannerHeight + 190, 100, 30);

    if (m_mode == Login) {
        fillUsers();
        inputLayout();
        const int language = m_hub.GetLanguage();
        m_language->setCurrentIndex(language);
        m_hub.SwitchLanguageAll(language);
        relabel();
    } else if (m_mode == Logout) {
        progressLayout();
        setWindowTitle(LoadResString(107));
        // The result is posted as a queued event, so onResult() cannot run before this constructor
        // has returned.
        startWorker(false);
    } else if (m_mode == Lock) {
        inputLayout();
        const int language = m_hub.GetLanguage();
        m_language->setCurrentIndex(language);
        m_hub.SwitchLanguageAll(language);
        relabel();
        raise();
        activateWindow();
    }
}

CLogin::~CLogin()
{
    // Destroying a joinable std::thread ends the program, and the worker uses this object until
    // the hub call returns. The join can therefore block the UI thread for as long as that call
    // takes.
    if (m_worker.joinable())
        m_worker.join();
}

void CLogin::fillUsers()
{
    Profile& profile = m_hub.GetProfile();
    for (const auto& user : profile.workspaceUsers())
        m_userBox->addItem(qs(user));
    const QString last = QString::fromStdString(profile.getString("LastUserID", ""));
    int select = -1;
    // Takes the first entry that begins with the stored id. When none does, the index stays -1 and
    // the edit text is emptied, so no user is preset.
    for (int i = 0; i < m_userBox->count(); ++i)
        if (m_userBox->itemText(i).startsWith(last)) {
            select = i;
            break;
        }
    m_userBox->setCurrentIndex(select);
    if (select < 0)
        m_userBox->setEditText(QString());
    m_password->clear();
}

void CLogin::inputLayout()
{
    // Clearing the flag makes onOk() and reject() work again after a failed login. Outside lock
    // mode the user and password are left as typed, ready for another try.
    m_busy = false;
    m_progressText->hide();
    m_progressBar->hide();
    if (m_mode == Lock) {
        if (ITradeCore* core = m_hub.GetTradeCore())
            m_userBox->setEditText(qs(core->GetUserID()));
        // Only the user already logged in can unlock, so the id comes from the trade core and
        // cannot be edited.
        m_userBox->setEnabled(false);
        m_password->clear();
    }
    for (QWidget* w : {static_cast<QWidget*>(m_userBox), static_cast<QWidget*>(m_password),
                       static_cast<QWidget*>(m_language), static_cast<QWidget*>(m_loginButton),
                       static_cast<QWidget*>(m_cancelButton)})
        w->show();
    for (auto* l : m_labels)
        l->show();
    setFixedSize(318, 380);
    if (m_mode == Lock)
        m_password->setFocus();
    else
        m_userBox->setFocus();
}

void CLogin::progressLayout()
{
    // Set before the worker starts, so that another onOk() returns at once. Hiding the inputs
    // keeps their contents, which startWorker() reads afterwards.
    m_busy = true;
    m_progressText->setGeometry(40, 110, 238, 20);
    m_progressBar->setGeometry(40, 134, 238, 18);
    m_progressText->show();
    m_progressBar->show();
    for (QWidget* w : {static_cast<QWidget*>(m_userBox), static_cast<QWidget*>(m_password),
                       static_cast<QWidget*>(m_language), static_cast<QWidget*>(m_loginButton),
                       static_cast<QWidget*>(m_cancelButton)})
        w->hide();
    for (auto* l : m_labels)
        l->hide();
    setFixedSize(318, 200);
}

// Reads the texts anew from the string table, so after a language change it must run after
// SwitchLanguageAll().
void CLogin::relabel()
{
    setWindowTitle(LoadResString(m_mode == Login ? 101 : m_mode == Logout ? 107 : 209));
    m_labels[0]->setText(LoadResString(103));
    m_labels[1]->setText(LoadResString(104));
    m_labels[2]->setText(LoadResString(206));
    m_loginButton->setText(LoadResString(207));
    m_cancelButton->setText(LoadResString(208));
}

void CLogin::onOk()
{
    if (m_busy)
        return;
    if (m_mode == Login) {
        const int language = m_language->currentIndex();
        const QString url = DisclaimerUrl(QString::fromStdString(m_settings.disclaimerSite),
                                          m_userBox->currentText(), language);
        CDisclaimer disclaimer(language, url, m_settings.caFile, this);
        // Points to a local object, so it is valid only while exec() runs and is reset right
        // after.
        m_disclaimer = &disclaimer;
        const int accepted = disclaimer.exec();
        m_disclaimer = nullptr;
        if (accepted != QDialog::Accepted) {
            // Declining the disclaimer closes the whole login dialog, not just the page.
            done(QDialog::Rejected);
            return;
        }
        progressLayout();
        startWorker(true);
    } else if (m_mode == Lock) {
        ITradeCore* core = m_hub.GetTradeCore();
        // Without a trade core there is no password to compare with, so the terminal stays locked.
        if (core && m_password->text().toStdWString() == core->GetPassWord()) {
            m_password->clear();
            m_hub.MinimizeMainWindow(0);
            // done() is called directly because reject() refuses to close in lock mode.
            done(QDialog::Accepted);
        } else {
            m_password->clear();
            messageBox().information(this, QStringLiteral("Wrong Password!"), windowTitle());
        }
    }
}

void CLogin::startWorker(bool login)
{
    // Assigning to a std::thread that is still joinable would end the program, so an earlier
    // worker is joined first.
    if (m_worker.joinable())
        m_worker.join();
    // The widgets are read here, on the UI thread, and the worker gets its own copies of the
    // strings.
    const std::wstring user = m_userBox->currentText().toStdWString();
    const std::wstring password = m_password->text().toStdWString();
    // Set here and cleared in onResult(), both on the UI thread, so a plain bool is enough.
    m_workerRunning = true;
    QPointer<CLogin> self(this);
    m_worker = std::thread([this, self, login, user, password] {
        const int r = login ? m_hub.Login(user, password, this) : m_hub.Logout(this);
        // Queued so that onResult() runs on the UI thread: it joins this worker, which a thread
        // cannot do to itself.
        QMetaObject::invokeMethod(this, [this, r] { onResult(r); }, Qt::QueuedConnection);
    });
}

void CLogin::OnLoginProgress(int value)
{
    // Posted from the same thread as the result, so progress steps arrive in order and ahead of
    // onResult().
    QMetaObject::invokeMethod(this, [this, value] { setProgress(value); }, Qt::QueuedConnection);
}

void CLogin::setProgress(int value)
{
    // A value without a text blanks the label but still moves the bar: 55 shows no words and a bar
    // at 55.
    const int id = LoginProgressTextId(value);
    m_progressText->setText(id ? LoadResString(id) : QString());
    m_progressBar->setValue(value);
}

void CLogin::onResult(int r)
{
    // The worker posts the result as its last act, so this join waits only for the thread to end.
    if (m_worker.joinable())
        m_worker.join();
    m_workerRunning = false;
    ITradeCore* core = m_hub.GetTradeCore();
    if (m_mode == Login) {
        // Zero means failure for both login and logout. A failed login returns to the input layout
        // and keeps the dialog open.
        if (r == 0) {
            inputLayout();
            return;
        }
        std::map<std::wstring, CContract> contracts;
        // The hub learns the contract codes from the core's cache; when the cache cannot be read,
        // the log entry is skipped too, but the login still completes.
        if (core && core->GetContractCache(contracts)) {
            for (const auto& [code, contract] : contracts)
                m_hub.InsertContract(code);
            m_hub.AddActionLog(L"Logined", std::nullopt);
        }
        // The id is taken from the core rather than from the box, and fillUsers() looks for it at
        // the next login.
        if (core)
            m_hub.GetProfile().setString("LastUserID", platform::wideToUtf8(core->GetUserID()));
        m_hub.SetLanguage(m_language->currentIndex());
        // With no core the user counts as a client and gets neither the account panel nor the
        // pending order alert. An account executive gets the panel only, a supervisor both.
        const int type = core ? core->GetUserType() : UserType::Client;
        if ((type == UserType::Supervisor || type == UserType::AccountExecutive) && m_frame)
            m_frame->AddAccountPanel();
        if (type == UserType::Supervisor)
            m_hub.StartPendingOrderAlert();
        done(QDialog::Accepted);
        return;
    }
    // The dialog closes as Accepted whether or not the logout worked, so its result code does not
    // tell the caller which; the contracts are removed only on success.
    if (r != 0)
        m_hub.RemoveAllContracts();
    else
        messageBox().information(this, QStringLiteral("Logout Fail!"), windowTitle());
    done(QDialog::Accepted);
}

void CLogin::reject()
{
    // The one gate for Cancel, Escape and the window's close button. Code that must close the
    // dialog regardless calls done() instead.
    if (m_mode == Lock || m_workerRunning || m_busy)
        return;
    QDialog::reject();
}

void CLogin::closeEvent(QCloseEvent* event)
{
    // The event is always ignored, and reject() decides whether the dialog really closes.
    event->ignore();
    if (m_workerRunning)
        return;
    reject();
}

void CLogin::keyPressEvent(QKeyEvent* event)
{
    // Return is kept from QDialog, whose own handling could click a default button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        onEnter();
        return;
    }
    QDialog::keyPressEvent(event); // Escape: reject(), which the lock mode refuses
}

bool CLogin::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            onEnter();
            return true; // always consumed
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CLogin::onEnter()
{
    // Return acts on the focused control: it presses a focused button, and elsewhere moves the
    // focus on.
    QWidget* focus = focusWidget();
    if (!focus)
        return;
    if (focus == m_loginButton) {
        onOk();
        return;
    }
    if (focus == m_cancelButton) {
        reject();
        return;
    }
    // The next control in tab order: user box -> password -> language box -> Login.
    QWidget* next = nullptr;
    if (focus == m_userBox || focus == m_userBox->lineEdit())
        next = m_password;
    else if (focus == m_password)
        next = m_language;
    else if (focus == m_language)
        next = m_loginButton;
    // The language box is passed over: from the password the focus goes straight to Login.
    // Starting in the user box, the first Return reaches the password, the second the Login
    // button, and the third calls onOk().
    if (next == m_password)
        m_password->setFocus();
    else if (next == m_language || next == m_loginButton)
        m_loginButton->setFocus();
}

void CLogin::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    QPainter p(this);
    // Both layouts leave the top 96 pixels to the banner: the progress text starts at 110 and the
    // first input row at 130.
    p.drawPixmap(0, 0, Pictures::loginBanner(width(), kBannerHeight));
}
