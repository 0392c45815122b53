#pragma once

#include <QDialog>

#include <thread>

class CTaskManager;
class IMainFrame;
class QLabel;
class QLineEdit;
class QPushButton;

// The modeless password change dialog. The old password is checked against the one the
// core holds from the login; the change itself runs off the user-interface thread.
class CModifyPassword : public QDialog
{
    Q_OBJECT
public:
    CModifyPassword(CTaskManager& hub, QWidget* parent);
    ~CModifyPassword() override;

    // Shows the dialog for a user id (command 2304); QDialog's own open() stays callable.
    using QDialog::open;
    void open(const std::wstring& userId);
    void relabel();
    void onOk();
    void onCancel();
    bool busy() const { return m_busy; }

    QLineEdit* userEdit() const { return m_user; }
    QLineEdit* oldEdit() const { return m_old; }
    QLineEdit* newEdit() const { return m_new; }
    QLineEdit* confirmEdit() const { return m_confirm; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

signals:
    // The change ended: 1 accepted, 0 refused.
    void changeFinished(int result);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void onResult(int result, const std::wstring& userId);
    void setBusy(bool busy);

    CTaskManager& m_hub;
    QLabel* m_labels[4];
    QLineEdit* m_user;
    QLineEdit* m_old;
    QLineEdit* m_new;
    QLineEdit* m_confirm;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    bool m_busy = false;
    std::thread m_worker;
};
