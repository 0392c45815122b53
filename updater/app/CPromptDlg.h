#pragma once

#include <QDialog>

#include <functional>

class QLabel;

namespace vukaupdate {

// The small modeless window that asks the user to close the running programs.
class CPromptDlg : public QDialog
{
    Q_OBJECT
public:
    CPromptDlg(QWidget* owner, const QString& title, const QString& text, std::function<void()> onClosed);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void OnClose();
    std::function<void()> m_onClosed;
    bool m_closed = false;
};

} // namespace vukaupdate
