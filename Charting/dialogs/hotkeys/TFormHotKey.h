#pragma once

#include "tagCmdAttr.h"

#include "service/PChartStringResource.h"

#include <QDialog>

#include <filesystem>
#include <string>
#include <vector>

class QComboBox;
class QKeyEvent;
class QLineEdit;
class QPushButton;
class THotKeyEdit;
class TFormSmartKB;
class POrderSettings;

// The hot-key dialog and the key lookup of the chart view. At creation it fills the
// wizard's command table, adds the default hot keys of the view commands and reads
// section HotKeys of "Chart.ini" (Code<id>, HotKey<id>). The dialog edits the code and
// key of the commands that have a name; OK writes all eleven pairs back.
//
// The view calls FindCommand(keyEvent) on every key press: a command id for
// ExecuteCommand, or 0 (then nothing happens; an order hot key of the frame has already
// been handed to the chart's order settings). Command 3 shows the dialog with exec().
class TFormHotKey : public QDialog, public PLanguageAware {
    Q_OBJECT
public:
    // `orders` may be null (no order hot keys then); it and the wizard must outlive the
    // dialog.
    // `iniPath` empty: "Chart.ini" in the control's folder.
    TFormHotKey(POrderSettings* orders, TFormSmartKB& wizard, QWidget* parent = nullptr,
                std::filesystem::path iniPath = {});
    ~TFormHotKey() override;

    const char* FormClassName() const override { return "TFormHotKey"; }
    void LanguageMessage(int message) override;

    // Appends a hot-key entry; returns its position.
    int AddHotKey(int commandIndex, int shortcut);
    const std::vector<PHotKeyEntry>& HotKeys() const { return m_entries; }

    // The command id bound to a virtual key with a shift state, or 0. With no match, an
    // equal order hot key is handed to POrderSettings::HandleOrderHotKey.
    int FindCommand(int virtualKey, Qt::KeyboardModifiers shift);
    // The same for a Qt key event (the key mapped through ChartKeys).
    int FindCommand(const QKeyEvent& event);

    // Handlers.
    void FormCreate();
    void FormShow();
    void ComboBox1Change();
    void Edit1Change();
    void HotKey1Change();
    void ButtonOkClick();

    // Reads section HotKeys into the codes and entries.
    void ReadHotKeys();
    // Writes every entry to section HotKeys; false when the file could not be written.
    bool WriteHotKeys();
    const std::filesystem::path& IniPath() const { return m_iniPath; }

    QComboBox* ComboBox1() const { return m_combo; }
    QLineEdit* Edit1() const { return m_edit; }
    THotKeyEdit* HotKey1() const { return m_hotKey; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    struct tagSettedHotKey {
        std::string code;
        int shortcut = 0;
    };

    POrderSettings* m_orders;
    TFormSmartKB& m_wizard;
    std::filesystem::path m_iniPath;
    std::vector<PHotKeyEntry> m_entries;
    std::vector<tagSettedHotKey> m_items; // one per combo item
    QComboBox* m_combo;
    QLineEdit* m_edit;
    THotKeyEdit* m_hotKey;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    bool m_filling = false;
};
