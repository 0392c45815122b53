/*
 * Runs the hot key dialog together with the keyboard wizard against a real Chart.ini in a scratch
 * folder. A test writes the file if it needs one, calls make() to build both windows, then presses
 * keys or edits fields and checks the command ids and the file. The last test adds a frame with a
 * quote to see order keys pass through. The module path and the string resource are shared by the
 * whole process, so they are set up and put back around the tests.
 */
#include "RecordingCache.h"

#include "THotKeyEdit.h"
#include "TFormHotKey.h"
#include "TFormSmartKB.h"
#include "VirtualKeys.h"

#include "frame/TMainFrame.h"
#include "service/PDataService.h"
#include "service/TFXPanel.h"

#include <PModulePath.h>
#include <wkl/common/PSingletonHolder.h>

#include <platform/base/IniFile.h>

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include "testsupport/Shots.h"

namespace fs = std::filesystem;

namespace {
// Each test gets its own empty folder and starts without a Chart.ini. Nothing is built until
// make() is called, so bindings can be written first.
class HotKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test runs that go on at the same time out of each other's folder;
        // the removal below clears what an earlier run with the same id may have left.
        m_dir = fs::temp_directory_path() / ("zendra-hotkeys-" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        wkl::PSingletonHolder<PModulePath>::Instance()->SetFolder(m_dir.string());
    }
    void TearDown() override
    {
        // The dialog was built with a reference to the wizard, so it has to go first.
        m_dialog.reset();
        m_wizard.reset();
        PChartStringResource::Instance()->LoadLanguageFile(""); // no language
        fs::remove_all(m_dir);
    }
    void writeIni(const std::string& text) { std::ofstream(m_dir / "Chart.ini") << text; }
    // Opens the file anew at each call, so it sees what is on disk. The default text tells an
    // absent key from one stored with an empty value.
    std::string ini(const char* key) const
    {
        return platform::IniFile(m_dir / "Chart.ini").readString("HotKeys", key, "(missing)");
    }
    TFormHotKey& make(TMainFrame* frame = nullptr)
    {
        // Assigning a new wizard destroys the old one, which the old dialog still refers to; hence
        // the dialog is dropped before that.
        m_dialog.reset();
        m_wizard = std::make_unique<TFormSmartKB>();
        m_dialog = std::make_unique<TFormHotKey>(frame, *m_wizard);
        return *m_dialog;
    }
    // Asks the dialog directly for the command of a key, without sending the event to a widget.
    // The result is the command id, or 0 when no command is bound.
    int press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        const QKeyEvent e(QEvent::KeyPress, key, mods);
        return m_dialog->FindCommand(e);
    }
    // Types into the wizard as a user would and returns the first column of the list, from top to
    // bottom. The null character passed to Prime means that no first letter is given.
    std::vector<std::string> wizardRows(const char* typed)
    {
        m_wizard->show();
        m_wizard->Prime(nullptr, QChar());
        QTest::keyClicks(m_wizard->EditCode(), QString::fromLatin1(typed));
        std::vector<std::string> out;
        for (int i = 0; i < m_wizard->ListViewCmds()->topLevelItemCount(); ++i)
            out.push_back(m_wizard->ListViewCmds()->topLevelItem(i)->text(0).toStdString());
        return out;
    }

    fs::path m_dir;
    // Declared before the dialog, so it is also destroyed after it when the fixture goes away.
    std::unique_ptr<TFormSmartKB> m_wizard;
    std::unique_ptr<TFormHotKey> m_dialog;
};
} // namespace

TEST_F(HotKeys, DefaultKeysRunTheirCommands)
{
    make();
    EXPECT_EQ(m_wizard->Commands().size(), 66u);
    EXPECT_EQ(m_dialog->HotKeys().size(), 11u);
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        int command;
    };
    // The modifiers are part of the match: F8 alone, with Ctrl and with Shift give 7, 8 and
    // nothing. Volume Up has no row in the key table and so no shortcut value at all.
    const Case cases[] = {
        {Qt::Key_F8, Qt::NoModifier, 7},       {Qt::Key_F8, Qt::ControlModifier, 8},
        {Qt::Key_F9, Qt::NoModifier, 9},       {Qt::Key_Up, Qt::ShiftModifier, 45},
        {Qt::Key_Down, Qt::ShiftModifier, 44}, {Qt::Key_PageUp, Qt::NoModifier, 11},
        {Qt::Key_PageDown, Qt::NoModifier, 10}, {Qt::Key_Up, Qt::NoModifier, 12},
        {Qt::Key_Right, Qt::NoModifier, 15},   {Qt::Key_F8, Qt::ShiftModifier, 0},
        {Qt::Key_Q, Qt::NoModifier, 0},        {Qt::Key_VolumeUp, Qt::NoModifier, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(press(c.key, c.mods), c.command) << std::hex << c.key << " " << c.mods;
    // The virtual-key form the view may call as well.
    EXPECT_EQ(m_dialog->FindCommand(ChartKeys::VK_F8, Qt::ControlModifier), 8);
}

TEST_F(HotKeys, ChartIniBindingsAreReadAndTheFirstBindingWins)
{
    // Command 7 on Ctrl+F8 like command 8; command 9's value is no number and stays F9;
    // PgUp moves to Alt+P.
    writeIni("[HotKeys]\nHotKey7=16503\nHotKey9=abc\nHotKey11=32848\n");
    make();
    // Commands 7 and 8 both hold 16503 now, and 7 comes first in the table.
    EXPECT_EQ(press(Qt::Key_F8, Qt::ControlModifier), 7);
    // The value from the file replaces the default key instead of adding a second one.
    EXPECT_EQ(press(Qt::Key_F8), 0);
    EXPECT_EQ(press(Qt::Key_F9), 9);
    // 32848 is 0x8000 + 0x50, which is Alt with P.
    EXPECT_EQ(press(Qt::Key_P, Qt::AltModifier), 11);
    EXPECT_EQ(press(Qt::Key_PageUp), 0);
}

// A view command has no code of its own and becomes reachable in the wizard once the file gives it
// one. Its name still does not match "CHANGE", because the search compares case as stored.
TEST_F(HotKeys, CodeFromChartIniIsOfferedByTheWizard)
{
    writeIni("[HotKeys]\nCode7=NC\n");
    make();
    EXPECT_EQ(wizardRows("NC"), (std::vector<std::string>{"NC"}));
    EXPECT_EQ(m_wizard->ListViewCmds()->topLevelItem(0)->text(1), "change to next cycle type");
    QTest::keyClick(m_wizard->EditCode(), Qt::Key_Return);
    EXPECT_EQ(m_wizard->result(), QDialog::Accepted);
    EXPECT_EQ(m_wizard->ChosenId(), 7);
    // Commands without a code stay out of the wizard.
    EXPECT_TRUE(wizardRows("CHANGE").empty());
}

TEST_F(HotKeys, DialogEditsNamedCommandsAndOkWritesEveryPair)
{
    writeIni("[HotKeys]\nCode9=VW\n");
    make();
    m_dialog->show();
    QComboBox* combo = m_dialog->ComboBox1();
    // Only commands 7, 8 and 9 are offered for editing, although eleven have bindings.
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(0), "change to next cycle type");
    EXPECT_EQ(combo->itemText(2), "change view");
    EXPECT_EQ(m_dialog->Edit1()->text(), "");
    EXPECT_EQ(m_dialog->HotKey1()->HotKey(), 119);
    EXPECT_EQ(m_dialog->HotKey1()->text(), "F8");
    combo->setCurrentIndex(2);
    EXPECT_EQ(m_dialog->Edit1()->text(), "VW");
    EXPECT_EQ(m_dialog->HotKey1()->text(), "F9");

    // Command 8: new code and the key Shift+F7 typed into the key field.
    combo->setCurrentIndex(1);
    QTest::keyClicks(m_dialog->Edit1(), QStringLiteral("PC"));
    QTest::keyClick(m_dialog->HotKey1(), Qt::Key_F7, Qt::ShiftModifier);
    EXPECT_EQ(m_dialog->HotKey1()->text(), "Shift+F7");
    // Leaving the item and coming back shows that edits are held per command until OK, not just in
    // the visible fields.
    combo->setCurrentIndex(0);
    combo->setCurrentIndex(1); // the item kept what was typed
    EXPECT_EQ(m_dialog->Edit1()->text(), "PC");
    vuka::test::saveShot(m_dialog.get(), "hotkey-dialog");
    m_dialog->ButtonOkClick();
    EXPECT_EQ(m_dialog->result(), QDialog::Accepted);

    EXPECT_EQ(press(Qt::Key_F7, Qt::ShiftModifier), 8);
    EXPECT_EQ(press(Qt::Key_F8, Qt::ControlModifier), 0);
    EXPECT_EQ(ini("Code8"), "PC");
    // Shift+F7 is 0x2000 + 0x76 = 8310.
    EXPECT_EQ(ini("HotKey8"), "8310");
    EXPECT_EQ(ini("Code9"), "VW");
    // This command is not in the combo box, yet OK writes its unchanged key too.
    EXPECT_EQ(ini("HotKey45"), "8230");
    // Empty, not "(missing)": the key is written even when the command has no code.
    EXPECT_EQ(ini("Code11"), "");
    // Eleven commands with a Code and a HotKey entry each make 22.
    EXPECT_EQ(platform::IniFile(m_dir / "Chart.ini").keys("HotKeys").size(), 22u);

    // A new dialog reads the same bindings back.
    make();
    EXPECT_EQ(press(Qt::Key_F7, Qt::ShiftModifier), 8);
    EXPECT_EQ(wizardRows("PC"), (std::vector<std::string>{"PC"}));
}

TEST_F(HotKeys, StoredShortcutKeepsOnlyKeyAndModifierBits)
{
    make();
    m_dialog->show();
    // A key field value with bits 8 to 12 set (as extended-key flags would give).
    m_dialog->HotKey1()->SetHotKey(0x1F00 | 0x4000 | 0x77);
    // SetHotKey does not emit hotKeyChanged, so the handler is called by hand.
    m_dialog->HotKey1Change();
    m_dialog->ButtonOkClick();
    // The field held 0x5F77; dropping bits 8 to 12 leaves 0x4077, which is 16503 in the file.
    // Index 2 is command 7.
    EXPECT_EQ(m_dialog->HotKeys()[2].shortcut, 0x4077);
    EXPECT_EQ(ini("HotKey7"), "16503");
    EXPECT_EQ(press(Qt::Key_F8, Qt::ControlModifier), 7);
}

TEST_F(HotKeys, CancelChangesNothing)
{
    make();
    m_dialog->show();
    QTest::keyClicks(m_dialog->Edit1(), QStringLiteral("XX"));
    QTest::keyClick(m_dialog->HotKey1(), Qt::Key_F2);
    m_dialog->reject();
    EXPECT_EQ(press(Qt::Key_F8), 7);
    EXPECT_EQ(press(Qt::Key_F2), 0);
    // The file did not exist before, so its absence proves that cancelling wrote nothing.
    EXPECT_FALSE(fs::exists(m_dir / "Chart.ini"));
    // Shown again, the dialog starts from the bindings, not from the edits.
    m_dialog->show();
    EXPECT_EQ(m_dialog->Edit1()->text(), "");
    EXPECT_EQ(m_dialog->HotKey1()->HotKey(), 119);
}

TEST_F(HotKeys, BackspaceClearsTheKeyField)
{
    make();
    m_dialog->show();
    // Without modifiers Backspace clears the field, so it cannot be stored as a key by itself.
    QTest::keyClick(m_dialog->HotKey1(), Qt::Key_Backspace);
    EXPECT_EQ(m_dialog->HotKey1()->HotKey(), 0);
    EXPECT_EQ(m_dialog->HotKey1()->text(), "None");
    // Escape and Return are keys for the field, not for the dialog.
    QTest::keyClick(m_dialog->HotKey1(), Qt::Key_Escape, Qt::ControlModifier);
    EXPECT_TRUE(m_dialog->isVisible());
    // Ctrl+Escape is stored like any other key: 0x4000 | 0x1B.
    EXPECT_EQ(m_dialog->HotKey1()->HotKey(), 0x401B);
}

TEST_F(HotKeys, NamesFollowTheLanguage)
{
    make();
    auto* res = PChartStringResource::Instance();
    res->SetFolder(ZENDRA_LANG_DIR);
    res->LoadLanguages({}, 135);
    res->TranslateComponent(m_wizard.get());
    res->TranslateComponent(m_dialog.get());
    // Indexes 2 and 4 are commands 7 and 9, whose names are translated.
    EXPECT_EQ(m_wizard->Commands()[2].name, "切換到下一週期");
    EXPECT_EQ(m_wizard->Commands()[4].name, "切換視圖");
    m_dialog->show();
    EXPECT_EQ(m_dialog->windowTitle(), "自定義快捷鍵");
    EXPECT_EQ(m_dialog->ComboBox1()->itemText(1), "切換到上一週期");
    vuka::test::saveShot(m_dialog.get(), "hotkey-dialog-hk");
    res->LoadLanguages({}, 0);
    res->TranslateComponent(m_wizard.get());
    EXPECT_EQ(m_wizard->Commands()[2].name, "change to next cycle type");
    // TearDown unloads the language but does not reset the folder, and later tests share this
    // object.
    res->SetFolder({});
}

TEST_F(HotKeys, WizardPicture)
{
    make();
    m_wizard->show();
    m_wizard->Prime(nullptr, QChar('M'));
    QTest::keyClick(m_wizard->EditCode(), Qt::Key_A);
    // The first letter M and the typed A together search for "MA", which has five matches.
    EXPECT_EQ(m_wizard->ListViewCmds()->topLevelItemCount(), 5);
    vuka::test::saveShot(m_wizard.get(), "keyboard-wizard");
}

// An order hot key that no chart command uses goes to the frame; a chart key with the
// same keys wins over it.
TEST_F(HotKeys, UnboundOrderKeysReachTheFrame)
{
    // 66 is 0x42, the B key, which no chart command uses. 119 is F8, which is already bound to
    // command 7.
    writeIni("[OrderConfig]\nHotKeyBuy=66\nHotKeySell=119\nBuySpread=10\nSellSpread=10\n");
    RecordingCache cache;
    TFXPanel form;
    // The cache is declared before the form and therefore outlives it, as the form's data service
    // is given its address.
    form.DataService().SetCache(&cache);
    ASSERT_TRUE(form.DataService().Start());
    std::vector<std::string> orders;
    form.OnInputOrder = [&orders](const std::string& s, const std::string& p, const std::string& side, int) {
        orders.push_back(s + " " + p + " " + side);
    };
    TMainFrame& frame = *form.DataService().Frame();
    form.DataService().OpenSymbol("XAU/USD", 1);
    // The order price depends on a quote, so one is put in and processed before any key is
    // pressed.
    form.DataService().PutQuote(frame.HostSymbol(), "1405.5", "1405.5", "2011-02-16 10:00:00");
    form.DataService().ProcessQuote();
    make(&frame);
    // Returns 0 because no chart command ran, even though the key placed an order.
    EXPECT_EQ(press(Qt::Key_B), 0);
    EXPECT_EQ(press(Qt::Key_F8), 7);
    EXPECT_EQ(press(Qt::Key_C), 0);
    // Only B produced an order: F8 ran its chart command instead of selling, and C is bound to
    // nothing.
    ASSERT_EQ(orders.size(), 1u);
    // 1405.5 less the spread of 10 is 1395.5; the comparison stops after the whole part of the
    // price.
    EXPECT_EQ(orders[0].substr(0, 12), "XAU/USD 1395");
    EXPECT_EQ(orders[0].back(), 'B');
    // The dialog was given the frame, which belongs to the local form, so it must be gone before
    // the form is destroyed at the end of the test.
    m_dialog.reset();
}
