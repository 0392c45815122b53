/*
 * Runs the order settings dialog against a real main frame and a real Chart.ini in a temporary
 * folder. The fixture points the module folder there, and open() writes the file, builds the frame
 * that reads it and shows the dialog on top. The tests then act on the controls and compare three
 * places: the dialog, the frame's order settings and the stored file. Folder and system language
 * are shared by the whole process, so set-up redirects them before a frame exists.
 */
#include "THotKeyEdit.h"
#include "TOrderCfgForm.h"

#include "frame/TMainFrame.h"

#include <PModulePath.h>
#include <wkl/common/PSingletonHolder.h>

#include <platform/base/IniFile.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include "testsupport/Shots.h"

namespace fs = std::filesystem;

namespace {
// A click on a radio button's round indicator.
void choose(QRadioButton* button) { QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(7, button->height() / 2)); }

// Owns the frame and the dialog for one test. The dialog holds references into the frame, so the
// frame has to outlive its use.
class OrderCfg : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        m_dir = fs::temp_directory_path() / ("zendra-ordercfg-" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        wkl::PSingletonHolder<PModulePath>::Instance()->SetFolder(m_dir.string());
        m_savedLanguage = TMainFrame::SystemLanguageId();
        // A fixed answer replaces the system's language, so results do not depend on the machine;
        // TearDown puts the saved function back.
        TMainFrame::SystemLanguageId() = [] { return 2052; };
    }
    void TearDown() override
    {
        // The dialog goes first because it refers to the frame.
        m_dialog.reset();
        m_frame.reset();
        TMainFrame::SystemLanguageId() = m_savedLanguage;
        fs::remove_all(m_dir);
    }
    void writeFile(const char* name, const std::string& text) { std::ofstream(m_dir / name) << text; }
    // The file has to be written before the frame is made, since the frame loads its settings from
    // it. Called without text, it leaves an existing Chart.ini alone, which lets a test reopen
    // what an earlier OK saved.
    TOrderCfgForm& open(const std::string& chartIni = {})
    {
        if (!chartIni.empty()) writeFile("Chart.ini", chartIni);
        m_frame = std::make_unique<TMainFrame>(nullptr);
        // The frame is passed twice because it serves as both the order settings and the language
        // setting.
        m_dialog = std::make_unique<TOrderCfgForm>(*m_frame, *m_frame);
        // Without this a refused OK would open a message box and the test would hang waiting for a
        // click.
        m_dialog->SetQuiet(true);
        // show() returns at once, unlike exec(), yet it still triggers the show event that fills
        // the controls.
        m_dialog->show();
        return *m_dialog;
    }
    std::string stored(const char* key) const
    {
        // Reads the file afresh on each call, and the marker tells an absent key from one with an
        // empty value.
        return platform::IniFile(m_dir / "Chart.ini").readString("OrderConfig", key, "(missing)");
    }

    fs::path m_dir;
    std::function<int()> m_savedLanguage;
    std::unique_ptr<TMainFrame> m_frame;
    std::unique_ptr<TOrderCfgForm> m_dialog;
};
} // namespace

TEST_F(OrderCfg, ShowsTheFrameSettings)
{
    // 16450 is 0x4000 + 66, Ctrl+B, and 8275 is 0x2000 + 83, Shift+S. The two sides are set
    // against the defaults, so a dialog that ignored the file would be noticed.
    TOrderCfgForm& d = open("[OrderConfig]\nHotKeyBuy=16450\nHotKeySell=8275\nBuySpread=12\nSellSpread=65535\n"
                            "LeftToBuy=0\nRightToBuy=1\nAllShowThis=0\n");
    EXPECT_EQ(d.windowTitle(), "Order Config");
    EXPECT_EQ(d.hkBuy->HotKey(), 16450);
    EXPECT_EQ(d.hkBuy->text(), "Ctrl+B");
    EXPECT_EQ(d.hkSell->text(), "Shift+S");
    EXPECT_EQ(d.pointsBuy->text(), "12");
    EXPECT_EQ(d.pointsSell->text(), "65535");
    EXPECT_FALSE(d.KnowThis->isChecked());
    EXPECT_EQ(d.KnowThis->text(), "I Know This");
    EXPECT_EQ(d.LRadioGroup->title(), "Set the order-side when click left-side panel");
    EXPECT_EQ(d.RRadioGroup->title(), "Set the order-side when click right-side panel");
    EXPECT_EQ(d.LBuy->text(), "Buy");
    EXPECT_EQ(d.RSell->text(), "Sell");
    // Left click sells, right click buys.
    EXPECT_TRUE(d.LSell->isChecked());
    EXPECT_TRUE(d.RBuy->isChecked());
    vuka::test::saveShot(&d, "order-settings");

    ASSERT_TRUE(d.OKBtnClick());
    EXPECT_EQ(stored("LeftToBuy"), "0");
    EXPECT_EQ(stored("RightToBuy"), "1");
    EXPECT_EQ(stored("HotKeyBuy"), "16450");
    EXPECT_EQ(stored("SellSpread"), "65535");
    EXPECT_EQ(stored("AllShowThis"), "0");
    // Saving over an existing section keeps its key order: hot keys stay first here, while a new
    // file starts with LeftToBuy.
    EXPECT_EQ(platform::IniFile(m_dir / "Chart.ini").keys("OrderConfig"),
              (std::vector<std::string>{"HotKeyBuy", "HotKeySell", "BuySpread", "SellSpread", "LeftToBuy",
                                        "RightToBuy", "AllShowThis"}));
}

TEST_F(OrderCfg, OkTakesTheValuesOverAndWritesThemInOrder)
{
    TOrderCfgForm& d = open();
    EXPECT_TRUE(d.LBuy->isChecked()); // defaults: left buys, right sells, 10 points
    EXPECT_TRUE(d.RSell->isChecked());
    EXPECT_EQ(d.pointsBuy->text(), "10");
    // F5 has code 0x74, so Ctrl+F5 is 0x4074, written to the file as decimal 16500; F6 is one
    // higher.
    QTest::keyClick(d.hkBuy, Qt::Key_F5, Qt::ControlModifier);
    QTest::keyClick(d.hkSell, Qt::Key_F6, Qt::ControlModifier);
    d.pointsBuy->clear(); // empty points are 0
    d.pointsSell->setText("-1"); // kept as 16-bit unsigned
    choose(d.LSell);
    choose(d.RBuy);
    d.KnowThis->setChecked(true);
    // Clicks the real button, so the connection from OK through the check to accept() is covered
    // as well.
    QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("OKBtn")), Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.pointsBuy->text(), "0");

    const TMainFrame::OrderConfig& o = m_frame->Orders();
    EXPECT_EQ(o.hotKeyBuy, 0x4074);
    EXPECT_EQ(o.hotKeySell, 0x4075);
    EXPECT_EQ(o.buySpread, 0);
    EXPECT_EQ(o.sellSpread, 65535);
    EXPECT_FALSE(o.leftToBuy);
    EXPECT_TRUE(o.rightToBuy);
    EXPECT_TRUE(o.allShowThis);
    // Compares keys and values as an ordered list, so a change in the writing order fails too.
    const auto lines = platform::IniFile(m_dir / "Chart.ini").sectionValues("OrderConfig");
    const std::vector<std::pair<std::string, std::string>> expected{
        {"LeftToBuy", "0"},       {"RightToBuy", "1"},     {"HotKeyBuy", "16500"}, {"HotKeySell", "16501"},
        {"BuySpread", "0"},       {"SellSpread", "65535"}, {"AllShowThis", "1"}};
    EXPECT_EQ(lines, expected);

    // A frame made afterwards reads the same settings, and the form shows them.
    m_dialog.reset();
    // No text is passed, so the new frame reads the file that the OK above wrote.
    TOrderCfgForm& again = open();
    EXPECT_EQ(again.pointsSell->text(), "65535");
    EXPECT_TRUE(again.LSell->isChecked());
    EXPECT_EQ(again.hkSell->text(), "Ctrl+F6");
}

TEST_F(OrderCfg, PointsThatAreNoWholeNumberRefuseTheOkAndChangeNothing)
{
    // The last entry is a whole number but does not fit 32 bits, so it is refused like the others.
    const char* bad[] = {"abc", "1.5", "12x", "99999999999"};
    for (const char* text : bad) {
        TOrderCfgForm& d = open("[OrderConfig]\nBuySpread=7\n");
        // The hot key and the side are valid changes made next to the bad number; the checks below
        // show that they are not taken over either.
        QTest::keyClick(d.hkBuy, Qt::Key_F5);
        choose(d.LSell);
        d.pointsSell->setText(QString::fromLatin1(text));
        EXPECT_FALSE(d.OKBtnClick()) << text;
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.LastError(), QStringLiteral("'%1' is not a valid integer value").arg(QString::fromLatin1(text)));
        EXPECT_EQ(m_frame->Orders().hotKeyBuy, 0);
        EXPECT_TRUE(m_frame->Orders().leftToBuy);
        EXPECT_EQ(stored("BuySpread"), "7");
        // This key was not in the file to begin with, so its absence proves that the refused OK
        // wrote nothing.
        EXPECT_EQ(stored("LeftToBuy"), "(missing)");
    }
    // Mended, the same OK goes through.
    m_dialog->pointsSell->setText("$10");
    // This is still the dialog of the last round, refused a moment ago and not shown again. "$10"
    // is read as hexadecimal, hence 16.
    EXPECT_TRUE(m_dialog->OKBtnClick());
    EXPECT_EQ(m_frame->Orders().sellSpread, 16);
}

TEST_F(OrderCfg, CancelChangesNothing)
{
    TOrderCfgForm& d = open();
    d.pointsBuy->setText("3");
    QTest::keyClick(d.hkBuy, Qt::Key_B);
    QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("CancelBtn")), Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_EQ(m_frame->Orders().buySpread, 10);
    EXPECT_EQ(m_frame->Orders().hotKeyBuy, 0);
    // No file was written before the frame was made, so one found here could have come from the
    // dialog or the frame.
    EXPECT_FALSE(fs::exists(m_dir / "Chart.ini"));
    // Shown again it starts from the frame's values.
    d.show();
    // The hidden dialog still held "3"; showing it again reloads the frame's default of 10.
    EXPECT_EQ(d.pointsBuy->text(), "10");
    EXPECT_EQ(d.hkBuy->HotKey(), 0);
}

TEST_F(OrderCfg, SideTextsComeFromTheLanguageFileOfTheFrameLanguage)
{
    // The control's folder holds a Traditional Chinese file with the keys and a
    // Simplified Chinese one without them.
    fs::copy_file(fs::path(ZENDRA_LANG_DIR) / "lang_hk.ini", m_dir / "lang_hk.ini");
    // The section with the captions is absent, so the dialog has to fall back to its built-in
    // English texts.
    writeFile("lang_chs.ini", "[Config]\n$DisplayName$=x\n");
    TOrderCfgForm& d = open("[TypeID]\nLanguageType=135\n");
    EXPECT_EQ(m_frame->LanguageType(), 135);
    EXPECT_EQ(d.LRadioGroup->title(), "點擊左側面板時的下單方向");
    EXPECT_EQ(d.LBuy->text(), "買入");
    EXPECT_EQ(d.RSell->text(), "賣出");
    EXPECT_EQ(d.KnowThis->text(), "不再提示");
    auto* res = PChartStringResource::Instance();
    res->SetFolder(ZENDRA_LANG_DIR);
    res->LoadLanguages({}, 135);
    res->TranslateComponent(&d);
    d.show();
    EXPECT_EQ(d.windowTitle(), "下單設置");
    EXPECT_EQ(d.hkBuy->text(), "無");
    vuka::test::saveShot(&d, "order-settings-hk");
    // The string resource is one shared instance, and what was loaded here would otherwise carry
    // over into later tests.
    res->LoadLanguageFile("");
    res->SetFolder({});

    m_dialog.reset();
    // The new frame reads type 134, which leads the dialog to lang_chs.ini.
    TOrderCfgForm& chs = open("[TypeID]\nLanguageType=134\n");
    EXPECT_EQ(chs.RRadioGroup->title(), "Set the order-side when click right-side panel");
    EXPECT_EQ(chs.LSell->text(), "Sell");
}

TEST_F(OrderCfg, AFileThatCannotBeWrittenIsReported)
{
    // A regular file stands where the path needs a folder, so writing below it fails whatever
    // rights the user has.
    writeFile("plain", "a file where a folder should be");
    m_frame = std::make_unique<TMainFrame>(nullptr);
    // Built by hand because open() has no way to pass another ini path.
    TOrderCfgForm d(*m_frame, *m_frame, nullptr, m_dir / "plain" / "Chart.ini");
    d.SetQuiet(true);
    d.show();
    d.pointsBuy->setText("4");
    // The result is true despite the failed write, since the settings themselves were taken over.
    EXPECT_TRUE(d.OKBtnClick());
    EXPECT_EQ(d.LastError(), "The settings could not be saved to Chart.ini.");
    EXPECT_EQ(m_frame->Orders().buySpread, 4); // in force for this session
}
