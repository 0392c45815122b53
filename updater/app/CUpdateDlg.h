/*
 * Declares a window that plays two roles for the sequence it owns: the view that shows progress
 * and the prompts that question the user. Calls run both ways, since the sequence drives the
 * overrides and the window reports clicks, ticks and close requests back. The order of the data
 * members matters for destruction.
 */
#pragma once

#include "CPromptDlg.h"
#include "QtUpdateSystem.h"
#include "UpdateSequence.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <array>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace vukaupdate {


// The updater's main window: a thin view over CUpdateSequence, which does the work.
class CUpdateDlg : public QDialog, public IUpdateView, public IUpdatePrompts
{
    Q_OBJECT
public:
    explicit CUpdateDlg(UpdateSequenceConfig config, QWidget* parent = nullptr);
    ~CUpdateDlg() override;

    // Starts the sequence once the window is up.
    void OnInitDialog();
    CUpdateSequence& sequence() { return *m_sequence; }
    // Null while no prompt is open.
    CPromptDlg* prompt() const { return m_prompt.data(); }

    // IUpdateView
    void setTitle(const std::string& title) override;
    void addRow(const std::string& fileName) override;
    void setRowStatus(int row, const std::string& text) override;
    void setStageLabel(const std::string& text) override;
    void setFileLabel(const std::string& text) override;
    void hideFileLabel() override;
    void showProgressBar() override;
    void setProgress(int percent) override;
    void setStopEnabled(bool enabled) override;
    void setCloseEnabled(bool enabled) override;
    void bringToFront() override;
    void centre() override;
    void startTimer(int id, int milliseconds) override;
    void stopTimer(int id) override;

    // IUpdatePrompts
    void showMessage(const std::string& title, const std::string& text) override;
    bool askYesNo(const std::string& title, const std::string& text) override;
    void openClosePrompt(const std::string& title, const std::string& text) override;
    void closeClosePrompt() override;
    std::optional<Credentials> askCredentials(const std::string& url) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    // Runs a call into the sequence and keeps its exceptions out of Qt.
    template <typename F> void guarded(F&& f);

    // Declared before m_sequence, which uses it, so it is destroyed after it.
    QtUpdateSystem m_system;
    QTreeWidget* m_list = nullptr;
    QLabel* m_stage = nullptr;
    QLabel* m_file = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_stop = nullptr;
    std::array<QTimer, 3> m_timers;
    // Does not own the prompt, which deletes itself; the pointer turns null if the object goes
    // away first.
    QPointer<CPromptDlg> m_prompt;
    // Starts true, so close requests reach the sequence until it turns them off.
    bool m_closeEnabled = true;
    std::unique_ptr<CUpdateSequence> m_sequence;
};

} // namespace vukaupdate
