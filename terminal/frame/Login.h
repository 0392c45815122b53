#pragma once

#include "app/TerminalSettings.h"
#include "core/TradeCore.h"

#include <QDialog>

#include <thread>

class CMainFrame;
class CTaskManager;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// The text id of a login or logout progress value (0 when the value has none).
int LoginProgressTextId(int value);

// The login dialog in three modes: login (user, password, language, the disclaimer, then
// the login on a worker with progress), logout (the logout on a worker with progress) and
// lock (the locked terminal, opened again only with the user's password).
class CLogin : public QDialog, public ILoginGui
{
    Q_OBJECT
public:
    enum Mode { Login = 0, Logout = 1, Lock = 2 };
    CLogin(CTaskManager& hub, CMainFrame* frame, int mode, TerminalSettings settings, QWidget* parent);
    ~CLogin() override;

    // ILoginGui: on the worker thread.
    void OnLoginProgress(int value) override;

    int mode() const { return m_mode; }
    bool busy() const { return m_busy; }
    bool workerRunning() const { return m_workerRunning; }
    QComboBox* userBox() const { return m_userBox; }
    QLineEdit* passwordEdit() const { return m_password; }
    QComboBox* languageBox() const { return m_language; }
    QLabel* progressText() const { return m_progressText; }
    QProgressBar* progressBar() const { return m_progressBar; }
    QPushButton* loginButton() const { return m_loginButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    // The disclaimer shown before a login (tests accept or decline it).
    QDialog* disclaimer() const { return m_disclaimer; }

    void reject() override;   // Cancel, Escape: not in lock mode, not while a worker runs
    void onOk();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void fillUsers();
    void inputLayout();
    void progressLayout();
    void relabel();
    void startWorker(bool login);
    void onResult(int result);
    void setProgress(int value);
    void onEnter();

    CTaskManager& m_hub;
    CMainFrame* m_frame;
    int m_mode;
    TerminalSettings m_settings;
    bool m_busy = false;
    bool m_workerRunning = false;
    std::thread m_worker;
    QComboBox* m_userBox;
    QLineEdit* m_password;
    QComboBox* m_language;
    QLabel* m_labels[3];
    QLabel* m_progressText;
    QProgressBar* m_progressBar;
    QPushButton* m_loginButton;
    QPushButton* m_cancelButton;
    QDialog* m_disclaimer = nullptr;
};
