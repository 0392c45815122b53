#pragma once

#include "tagCmdAttr.h"

#include "service/PChartStringResource.h"

#include <QDialog>

#include <string>
#include <vector>

class QLineEdit;
class QTreeWidget;

// The keyboard wizard: a small tool window that opens when the user types over the chart,
// lists the commands whose code or name holds the typed text and hands back the chosen
// one. It owns the chart command table (filled by the hot-key dialog).
//
// The view opens it with Open(frameWidget, typedCharacter); on QDialog::Accepted it reads
// ChosenId() (below 16385 a command id for ExecuteCommand, from 16385 a contract) and
// ChoiceMode() (2 when the line was chosen with "=").
class TFormSmartKB : public QDialog, public PLanguageAware {
    Q_OBJECT
public:
    explicit TFormSmartKB(QWidget* parent = nullptr);
    ~TFormSmartKB() override;

    const char* FormClassName() const override { return "TFormSmartKB"; }
    void LanguageMessage(int message) override;

    // Appends a command to the table; returns its index.
    int AddCommand(int id, const std::string& code, const std::string& name, int flags);
    const std::vector<tagCmdAttr>& Commands() const { return m_commands; }
    std::vector<tagCmdAttr>& Commands() { return m_commands; }
    // Bit 0 of every command by view kind: all on for the technical chart; otherwise
    // command 17 and 4098..16384 off, the others on.
    void EnableForView(bool technical);
    // Looks the translated names (commands 7, 8, 9) up again.
    void TranslateNames();

    // Places the wizard at the bottom-right corner of `frame`, puts the typed character in
    // the empty input box and runs it modally. Returns QDialog::Accepted or Rejected;
    // Rejected at once (and nothing shown) when it is already visible.
    int Open(QWidget* frame, QChar typed);
    // The placement and input of Open without running it (tests, callers with their own loop).
    void Prime(QWidget* frame, QChar typed);

    // The last choice (kept until the wizard is shown again).
    int ChosenId() const { return m_chosenId; }
    const std::string& ChosenCode() const { return m_chosenCode; }
    const std::string& ChosenName() const { return m_chosenName; }
    int ChoiceMode() const { return m_choiceMode; } // 0 Enter, 2 "="

    QLineEdit* EditCode() const { return m_editCode; }
    QTreeWidget* ListViewCmds() const { return m_list; }

    // Handlers.
    void EditCodeChange();
    // True when the key was handled (not typed into the edit).
    bool EditCodeKeyDown(int qtKey);
    void ListViewCmdsDblClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void choose(int mode);

    std::vector<tagCmdAttr> m_commands;
    QLineEdit* m_editCode;
    QTreeWidget* m_list;
    int m_chosenId = 0;
    std::string m_chosenCode;
    std::string m_chosenName;
    int m_choiceMode = 0;
};
