/*
 * Exercises the drawing palette through its buttons, its More menu and its modal dialogs, and
 * reads the outcome from the cursor state, the created tools, the captions and the handlers it
 * calls. Dialog answers are queued with whenModal before the action that opens the dialog, because
 * that action returns only once the dialog has closed. The colour settings and the language table
 * are process-wide singletons, so the fixture resets them before each test, and tests that load a
 * language unload it at the end. The later tests join the palette to a docking panel, to the chart
 * view's picture saving and to the shipped language files.
 */
#include "TFormDrawTools.h"
#include "TFormLineWidth.h"
#include "TFormTextInput.h"

#include "ModalDriver.h"

#include "frame/TMainFrame.h"

#include <TDrawView.h>

#include <PAidShapeMarks.h>
#include <PModulePath.h>
#include <PUtilData.h>
#include <wkl/common/PSingletonHolder.h>

#include <QAction>
#include <QColorDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>
#include "testsupport/Shots.h"

namespace fs = std::filesystem;

namespace {

// Reads one pixel of the button's glyph at 19 by 19, so x and y must lie in 0 to 18. The value
// includes alpha and equals a qRgb colour only where the glyph is opaque.
QRgb IconPixel(QToolButton* b, int x, int y)
{
    return b->icon().pixmap(QSize(19, 19)).toImage().pixel(x, y);
}

// Theme colours and English hints are the starting point of each test, whatever an earlier one
// left in the singletons. m_dir is the shared temporary directory itself, so tests that write
// files make and remove their own directory below it.
class TFormDrawToolsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PUtilData::Instance()->RestoreDefaults();
        PChartStringResource::Instance()->LoadLanguages(m_dir.string() + "/none*.ini", 0); // no language
    }
    fs::path m_dir = fs::temp_directory_path();
};

} // namespace

// Buttons are 25 px wide and start every 26 px, so button n, counted from 0, has its left edge at
// 26 * n: Clear is number 22 and starts at 572. The narrow-bar test depends on these positions.
TEST_F(TFormDrawToolsTest, BarLayoutAndHints)
{
    TFormDrawTools palette;
    EXPECT_EQ(palette.windowTitle(), "Draw Tools");
    EXPECT_EQ(palette.size(), QSize(728, 30));
    struct Case {
        QToolButton* button;
        int left;
        const char* hint;
    };
    const Case cases[] = {{palette.SaveBtn, 0, "Save"},
                          {palette.PrintBtn, 26, "Print"},
                          {palette.SpeedButtonBeeLine, 52, "BeeLine"},
                          {palette.SpeedButtonSegLine, 78, "SegLine"},
                          {palette.SpeedButtonParLine, 104, "ParLine"},
                          {palette.SpeedButtonSinLine, 130, "SinLine"},
                          {palette.SpeedButtonArcLine, 156, "ArcLine"},
                          {palette.SpeedButtonRectangle, 182, "Rectangle"},
                          {palette.SpeedButtonGoldLine, 208, "GoldLine"},
                          {palette.SpeedButtonPerLine, 234, "PerLine"},
                          {palette.SpeedButtonGunsLine, 260, "GunsLine"},
                          {palette.SpeedButtonFabCycleLine, 286, "FabCycleLine"},
                          {palette.SpeedButtonCycleLine, 312, "CycleLine"},
                          {palette.SpeedButtonSRLine, 338, "SRLine"},
                          {palette.SpeedButtonLRZone, 364, "LRZone"},
                          {palette.SpeedButtonLRChannel, 390, "LRChannel"},
                          {palette.SpeedButtonTextShape, 416, "Text"},
                          {palette.SpeedButtonUpArrow, 442, "UpArrow"},
                          {palette.SpeedButtonDownArrow, 468, "DownArrow"},
                          {palette.SpeedButtonEraser, 494, "Eraser"},
                          {palette.SpeedButtonColor, 520, "Color"},
                          {palette.SpeedButtonLineWidth, 546, "LineWidth"},
                          {palette.SpeedButtonClear, 572, "Clear"}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.button->x(), c.left) << c.hint;
        EXPECT_EQ(c.button->size(), QSize(25, 25)) << c.hint;
        EXPECT_EQ(c.button->toolTip().toStdString(), c.hint);
        EXPECT_TRUE(c.button->autoRaise()) << c.hint;
        // The line width button is exempt because it shows its width as text where the others show
        // a glyph.
        EXPECT_FALSE(c.button->icon().isNull() && c.button != palette.SpeedButtonLineWidth) << c.hint;
    }
    EXPECT_EQ(palette.AutoMenuBtn->toolTip(), "More");
    EXPECT_EQ(palette.SpeedButtonLineWidth->text(), "1");
    EXPECT_EQ(palette.MenuButtons().size(), 23u);
    // The arrow glyphs are drawn by the arrow tools in their theme colours.
    bool up = false, down = false;
    const QImage upGlyph = palette.SpeedButtonUpArrow->icon().pixmap(QSize(19, 19)).toImage();
    const QImage downGlyph = palette.SpeedButtonDownArrow->icon().pixmap(QSize(19, 19)).toImage();
    // COLORREF and QRgb store red and blue in opposite order, so the colour is rebuilt from its
    // components before comparing.
    const auto colour = [](int n) {
        const COLORREF c = PUtilData::Instance()->GetColor(n);
        return qRgb(platform::gdi::GetRValue(c), platform::gdi::GetGValue(c), platform::gdi::GetBValue(c));
    };
    for (int y = 0; y < 19; ++y)
        for (int x = 0; x < 19; ++x) {
            // One opaque match anywhere in the glyph is enough. Alpha is forced to full on the
            // glyph's side because qRgb yields full alpha.
            up = up || (upGlyph.pixel(x, y) | 0xFF000000u) == colour(CLR_UPARROW);
            down = down || (downGlyph.pixel(x, y) | 0xFF000000u) == colour(CLR_DOWNARROW);
        }
    EXPECT_TRUE(up);
    EXPECT_TRUE(down);
    palette.show();
    vuka::test::saveShot(&palette, "palette_full.png");
}

// The cursor state is 0 with nothing down, -3 with a tool button down and 1 with the eraser down.
// Pressing one button releases the others, and pressing the one that is down returns the state to
// 0.
TEST_F(TFormDrawToolsTest, OneToolOrTheEraserAtATimeAndEachMayBeReleased)
{
    TFormDrawTools palette;
    EXPECT_EQ(palette.GetCursorState(), 0);
    EXPECT_EQ(palette.CreateCurrentTool(), nullptr);
    palette.SpeedButtonSegLine->click();
    EXPECT_EQ(palette.GetCursorState(), -3);
    palette.SpeedButtonGunsLine->click();
    EXPECT_FALSE(palette.SpeedButtonSegLine->isChecked());
    EXPECT_TRUE(palette.SpeedButtonGunsLine->isChecked());
    palette.SpeedButtonEraser->click();
    EXPECT_FALSE(palette.SpeedButtonGunsLine->isChecked());
    EXPECT_EQ(palette.GetCursorState(), 1);
    EXPECT_EQ(palette.CreateCurrentTool(), nullptr); // the eraser is no tool
    palette.SpeedButtonEraser->click();              // a down button goes up again
    EXPECT_EQ(palette.GetCursorState(), 0);
    palette.SpeedButtonRectangle->click();
    palette.ReleaseAll();
    EXPECT_EQ(palette.GetCursorState(), 0);
}

TEST_F(TFormDrawToolsTest, EveryToolButtonCreatesItsToolWithColourAndWidth)
{
    TFormDrawTools palette;
    palette.SetColor(platform::gdi::RGB(10, 20, 30));
    palette.SpeedButtonLineWidth->setText("3");
    const auto& buttons = palette.ToolButtons();
    const auto& types = palette.ToolTypes();
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        // CreateCurrentTool would open the text dialog here, and no driver is waiting to answer
        // it.
        if (types[i] == AST_TEXT) continue; // asks for its text first (below)
        buttons[i]->click();
        EXPECT_EQ(palette.GetCursorState(), -3);
        std::unique_ptr<PAidShape> tool = palette.CreateCurrentTool();
        // The factory is asked directly whether it knows the kind. Where it returns null the
        // palette must return null too, so the loop needs no list of supported kinds.
        if (!CreateAidShape(types[i])) { // a kind the tool factory does not build (yet)
            EXPECT_EQ(tool, nullptr);
            continue;
        }
        ASSERT_NE(tool, nullptr) << TFormDrawTools::EnglishHint(buttons[i]);
        EXPECT_EQ(tool->GetTypeId(), types[i]) << TFormDrawTools::EnglishHint(buttons[i]);
        EXPECT_EQ(tool->GetColor(), platform::gdi::RGB(10, 20, 30));
        EXPECT_EQ(tool->GetLineWidth(), 3);
        // A new tool has no anchors and no owner; it gets both only when it is placed on a chart.
        EXPECT_EQ(tool->GetPointCount(), 0);
        EXPECT_EQ(tool->GetOwner(), nullptr);
        // The button stays down: the next press on the chart starts another one.
        EXPECT_TRUE(buttons[i]->isChecked());
    }
    // Buttons and types are parallel lists, so entry 4, type 11, belongs to buttons[4]. The type
    // numbers are not in ascending order, which means inserting a button requires inserting its
    // type at the same index.
    const std::vector<int> expected = {0, 1, 2, 3, 11, 12, 4, 5, 6, 14, 13, 7, 15, 16, 8, 9, 10};
    EXPECT_EQ(std::vector<int>(types.begin(), types.end()), expected);
    // A caption that is not a number counts as width 1.
    palette.SpeedButtonLineWidth->setText("x");
    // The loop leaves a tool button down, so a tool can be created here without another click.
    EXPECT_EQ(palette.CreateCurrentTool()->GetLineWidth(), 1);
}

// The palette is given the test's own dialog so that the test can fill in its fields. Each
// CreateCurrentTool call with the Text button down shows that dialog once, and the button stays
// down through all four calls.
TEST_F(TFormDrawToolsTest, TextToolTakesTheEnteredTextAndFont)
{
    TFormDrawTools palette;
    TFormTextInput input;
    palette.SetTextInputForm(&input);
    palette.SetColor(platform::gdi::RGB(200, 0, 0));
    palette.SpeedButtonTextShape->click();

    // The driver runs inside CreateCurrentTool below, while the dialog is open.
    whenModal<QDialog>([&](QDialog* d) {
        ASSERT_EQ(d, &input);
        EXPECT_TRUE(input.EditText->text().isEmpty());
        input.EditText->setText("Breakout");
        input.ButtonOk->click();
    });
    std::unique_ptr<PAidShape> tool = palette.CreateCurrentTool();
    ASSERT_NE(tool, nullptr);
    auto* text = dynamic_cast<PAidShapeText*>(tool.get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetText(), "Breakout");
    EXPECT_EQ(text->GetFont().faceName, "Tahoma");
    EXPECT_EQ(text->GetFont().size, 8);
    EXPECT_EQ(text->GetFontColor(), platform::gdi::RGB(200, 0, 0)); // the palette colour
    EXPECT_EQ(text->GetColor(), platform::gdi::RGB(200, 0, 0));

    // A font chosen in the font dialog (with its own colour) stays for the next text.
    QFont bold(QStringLiteral("Serif"));
    bold.setPointSize(14);
    bold.setBold(true);
    // Set before the showing, the face, size and weight survive it, but the blue is replaced by
    // the palette's red as the form appears.
    input.SetSelectedFont(bold, platform::gdi::RGB(0, 0, 255));
    whenModal<QDialog>([&](QDialog*) {
        input.EditText->setText("Top");
        EXPECT_EQ(input.FontColor(), platform::gdi::RGB(200, 0, 0)); // each showing starts from the palette colour
        // Blue has to be chosen again while the form is open to reach the tool, as a user would do
        // in the font dialog.
        input.SetSelectedFont(bold, platform::gdi::RGB(0, 0, 255));
        input.ButtonOk->click();
    });
    // This assignment destroys the first tool, so the old text pointer is invalid until the next
    // line sets it again.
    tool = palette.CreateCurrentTool();
    text = dynamic_cast<PAidShapeText*>(tool.get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetFont().faceName, "Serif");
    EXPECT_EQ(text->GetFont().size, 14);
    EXPECT_TRUE(text->GetFont().bold);
    EXPECT_EQ(text->GetFontColor(), platform::gdi::RGB(0, 0, 255));

    // Cancelled or empty: no tool.
    whenModal<QDialog>([&](QDialog*) {
        input.EditText->setText("ignored");
        input.ButtonCancel->click();
    });
    EXPECT_EQ(palette.CreateCurrentTool(), nullptr);
    // OK is pressed without typing anything. The text left by the cancelled showing must be gone
    // by now, or a tool named "ignored" would be created.
    whenModal<QDialog>([&](QDialog*) { input.ButtonOk->click(); });
    EXPECT_EQ(palette.CreateCurrentTool(), nullptr);
    vuka::test::saveShot(&input, "text_input.png");
}

// The width is validated when OK is pressed: text that is no integer and numbers outside 1 to 5
// each bring a message box and leave the dialog open. The caption of the palette's button holds
// the current width, and the dialog reads it on opening and changes it only on acceptance.
TEST_F(TFormDrawToolsTest, LineWidthOutsideOneToFiveIsRefused)
{
    TFormDrawTools palette;
    TFormLineWidth dialog;
    palette.SetLineWidthForm(&dialog);
    struct Step {
        const char* text;
        const char* message; // empty: accepted
    };
    // Each refusal keeps the dialog open; the last entry is accepted.
    const Step steps[] = {{"0", "Line width out of range!"},
                          {"6", "Line width out of range!"},
                          {"two", "'two' is not a valid integer value"},
                          {"5", ""}};
    // Collected inside the nested drivers and compared after the dialog has closed, which also
    // proves that each refusal showed exactly one box.
    std::vector<std::string> messages;
    whenModal<QDialog>([&](QDialog* d) {
        EXPECT_EQ(d, &dialog);
        EXPECT_EQ(dialog.EditLineWidth->text(), "1"); // starts from the caption
        vuka::test::saveShot(&dialog, "line_width.png");
        for (const Step& s : steps) {
            dialog.EditLineWidth->setText(s.text);
            if (*s.message) {
                // A second driver is nested in the first because the box opens on top of the
                // running dialog. It is set up only for refused entries, since the accepted "5"
                // opens no box.
                whenModal<QMessageBox>([&](QMessageBox* box) {
                    messages.push_back(box->text().toStdString());
                    box->accept();
                });
            }
            dialog.ButtonOk->click();
            // After "5" the dialog has closed, so visibility is checked only for the refused
            // entries.
            if (*s.message) {
                EXPECT_TRUE(dialog.isVisible()) << s.text;
            }
        }
    });
    palette.SpeedButtonLineWidth->click();
    EXPECT_EQ(messages, (std::vector<std::string>{"Line width out of range!", "Line width out of range!",
                                                  "'two' is not a valid integer value"}));
    EXPECT_EQ(palette.SpeedButtonLineWidth->text(), "5");
    EXPECT_EQ(palette.LineWidth(), 5);

    // Cancel keeps the width.
    whenModal<QDialog>([&](QDialog*) {
        // A valid width is typed on purpose: it shows that the caption stays at 5 because of
        // Cancel and not because the entry was refused.
        dialog.EditLineWidth->setText("2");
        dialog.ButtonCancel->click();
    });
    palette.SpeedButtonLineWidth->click();
    EXPECT_EQ(palette.SpeedButtonLineWidth->text(), "5");
}

TEST_F(TFormDrawToolsTest, ColourIsChosenInTheColourDialogAndResetToTheTheme)
{
    TFormDrawTools palette;
    const COLORREF theme = PUtilData::Instance()->GetColor(CLR_KLINE_TAG);
    EXPECT_EQ(palette.Color(), theme);
    whenModal<QColorDialog>([](QColorDialog* d) {
        d->setCurrentColor(QColor(0, 128, 255));
        static_cast<QDialog*>(d)->accept();
    });
    palette.SpeedButtonColor->click();
    EXPECT_EQ(palette.Color(), platform::gdi::RGB(0, 128, 255));
    // Position (9, 9) is the centre of the 19 by 19 glyph.
    EXPECT_EQ(IconPixel(palette.SpeedButtonColor, 9, 9), qRgb(0, 128, 255)); // the glyph shows it
    whenModal<QColorDialog>([](QColorDialog* d) {
        // The colour is changed before rejecting, so the check below fails if the palette follows
        // the dialog's current colour and not its result.
        d->setCurrentColor(QColor(1, 2, 3));
        d->reject();
    });
    palette.ChooseColor();
    EXPECT_EQ(palette.Color(), platform::gdi::RGB(0, 128, 255)); // cancelled: unchanged
    palette.ResetColor();
    EXPECT_EQ(palette.Color(), theme);
}

// The More button is 25 px wide and sits at the right end. Once it is needed, a button moves into
// the menu when its right edge lies beyond the left edge of More.
TEST_F(TFormDrawToolsTest, NarrowBarMovesButtonsIntoTheMoreMenu)
{
    TFormDrawTools palette;
    palette.show(); // a hidden widget takes its resizes only when shown
    const auto menuHints = [&] {
        std::vector<std::string> hints;
        for (QAction* a : palette.MoreOptMenu->actions()) hints.push_back(a->text().toStdString());
        return hints;
    };
    // Clear ends at 572 + 25 = 597. At width 622 More would start at 597, so everything still
    // fits; one pixel less puts it at 596 and Clear has to go.
    palette.resize(622, 30);
    EXPECT_TRUE(palette.AutoMenuBtn->isHidden());
    palette.resize(621, 30);
    EXPECT_FALSE(palette.AutoMenuBtn->isHidden());
    vuka::test::saveShot(&palette, "palette_621.png");
    EXPECT_EQ(palette.AutoMenuBtn->x(), 596);
    EXPECT_TRUE(palette.SpeedButtonClear->isHidden());
    EXPECT_FALSE(palette.SpeedButtonLineWidth->isHidden());
    EXPECT_EQ(menuHints(), std::vector<std::string>{"Clear"});
    palette.resize(400, 30); // More at 375: every button whose right edge passes it
    EXPECT_EQ(menuHints(), (std::vector<std::string>{"LRZone", "LRChannel", "Text", "UpArrow", "DownArrow",
                                                      "Eraser", "Color", "LineWidth", "Clear"}));
    // SRLine ends at 338 + 25 = 363, before 375, and stays. LRZone ends at 364 + 25 = 389 and
    // moves.
    EXPECT_FALSE(palette.SpeedButtonSRLine->isHidden());
    EXPECT_TRUE(palette.SpeedButtonLRZone->isHidden());
    vuka::test::saveShot(&palette, "palette_narrow.png");
    palette.resize(728, 30);
    EXPECT_TRUE(palette.AutoMenuBtn->isHidden());
    for (QToolButton* b : palette.MenuButtons()) EXPECT_FALSE(b->isHidden()) << b->toolTip().toStdString();
}

// A menu item acts on its hidden button, so the exclusive choice between tools holds across the
// bar and the menu. BeeLine is pressed on the bar and must be released by LRZone from the menu.
TEST_F(TFormDrawToolsTest, MoreMenuItemsToggleTheirButtons)
{
    TFormDrawTools palette;
    int clears = 0;
    palette.SetClearHandler([&] { ++clears; });
    palette.show();
    // At this width LRZone, Eraser and Clear are all in the menu, which the lookups below need.
    palette.resize(400, 30);
    // Looks the item up anew at each use, so no action pointer is kept across changes to the menu.
    // It returns null for a hint that is still on the bar.
    const auto item = [&](const char* hint) -> QAction* {
        for (QAction* a : palette.MoreOptMenu->actions())
            if (a->text() == hint) return a;
        return nullptr;
    };
    ASSERT_NE(item("Eraser"), nullptr);
    palette.SpeedButtonBeeLine->click();
    item("LRZone")->trigger();
    EXPECT_TRUE(palette.SpeedButtonLRZone->isChecked());
    EXPECT_FALSE(palette.SpeedButtonBeeLine->isChecked());
    item("LRZone")->trigger(); // down: every tool button goes up
    EXPECT_EQ(palette.GetCursorState(), 0);
    item("LRZone")->trigger(); // and again down
    EXPECT_TRUE(palette.SpeedButtonLRZone->isChecked());
    item("Eraser")->trigger();
    EXPECT_EQ(palette.GetCursorState(), 1);
    item("Clear")->trigger(); // a plain button: its action runs
    EXPECT_EQ(clears, 1);

    struct Key {
        const char* caption;
        const char* key;
    };
    // The key is the caption without its shortcut mark: a bracketed one is cut off with all that
    // follows it, so "Line(&W) x" gives "Line", and elsewhere each ampersand is dropped, so "A&&B"
    // gives "AB".
    for (const Key& k : {Key{"Save", "Save"}, Key{"&Save", "Save"}, Key{"保存(&S)", "保存"}, Key{"A&&B", "AB"},
                         Key{"Line(&W) x", "Line"}})
        EXPECT_EQ(TFormDrawTools::MenuItemKey(k.caption), k.key) << k.caption;
}

// Translating happens after the bar has been narrowed, so the menu already holds English items and
// must be brought up to date along with the tooltips.
TEST_F(TFormDrawToolsTest, HintsFollowTheLanguage)
{
    const fs::path dir = fs::temp_directory_path() / ("palette_lang_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    {
        // The inner block closes the stream, so the file is fully written before LoadLanguages
        // reads it.
        std::ofstream f(dir / "Lang_chs.ini");
        f << "[Config]\n$DisplayName$=Chinese\n$Charset$=134\n$FontSize$=9\n$FontName$=SimSun\n"
             "[ChartControlCaption]\nTFormDrawTools=\xE7\x94\xBB\xE7\xBA\xBF\xE5\xB7\xA5\xE5\x85\xB7\n"
             "[Chart]\nSave=\xE4\xBF\x9D\xE5\xAD\x98(&S)\nEraser=\xE6\xA9\xA1\xE7\x9A\xAE\xE6\x93\xA6\n";
    }
    PChartStringResource* lang = PChartStringResource::Instance();
    // The charset passed here is the one the file declares in its $Charset$ entry.
    lang->LoadLanguages((dir / "Lang*.ini").string(), 134);
    TFormDrawTools palette;
    palette.show();
    palette.resize(300, 30);
    lang->TranslateComponent(&palette);
    EXPECT_EQ(palette.windowTitle().toStdString(), "\xE7\x94\xBB\xE7\xBA\xBF\xE5\xB7\xA5\xE5\x85\xB7");
    EXPECT_EQ(palette.SaveBtn->toolTip().toStdString(), "\xE4\xBF\x9D\xE5\xAD\x98(&S)");
    EXPECT_EQ(palette.PrintBtn->toolTip(), "Print"); // no translation: the English hint
    // The More menu lists the translated hints, and its items still find their buttons.
    QAction* eraser = nullptr;
    for (QAction* a : palette.MoreOptMenu->actions())
        if (a->text().toStdString() == "\xE6\xA9\xA1\xE7\x9A\xAE\xE6\x93\xA6") eraser = a;
    ASSERT_NE(eraser, nullptr);
    eraser->trigger();
    EXPECT_EQ(palette.GetCursorState(), 1);
    // This caption is the current width and not a label, so translation must leave it alone.
    EXPECT_EQ(palette.SpeedButtonLineWidth->text(), "1");
    // The pattern matches no file, which empties the language table for whatever runs next in this
    // process.
    lang->LoadLanguages((dir / "none*.ini").string(), 0);
    fs::remove_all(dir);
}

// The proposed name is the time with each part padded: month 2 becomes 02 and hour 9 becomes 09.
// The handler gets the chosen path and the filter's number counted from 1, and adding the
// extension is left to whoever handles the save.
TEST_F(TFormDrawToolsTest, SaveProposesTheTimeAndHandsOverNameAndFormat)
{
    EXPECT_EQ(TFormDrawTools::PictureFileName(2011, 2, 15, 9, 30), "201102150930");
    TFormDrawTools palette;
    // A fixed clock makes the proposed name predictable.
    palette.SetClock([] { return QDateTime(QDate(2011, 2, 15), QTime(9, 30)); });
    std::vector<std::pair<std::string, int>> saved;
    palette.SetSaveHandler([&](const std::string& name, int index) { saved.emplace_back(name, index); });
    const fs::path dir = fs::temp_directory_path() / ("palette_save_" + std::to_string(::getpid()));
    fs::create_directories(dir);

    whenModal<QFileDialog>([&](QFileDialog* d) {
        EXPECT_EQ(d->nameFilters(), (QStringList{"JPEG (*.JPG;*.JPEG;*.JPE;*.JEIF) (*.jpg)",
                                                 "24-bit bitmap(*.bmp;*.dib) (*.bmp)"}));
        // Only the last path component is compared, because the folder the dialog opens in is not
        // set by the test.
        EXPECT_EQ(fs::path(d->selectedFiles().value(0).toStdString()).filename(), "201102150930");
        d->selectNameFilter(d->nameFilters().at(1));
        typeFileName(d, QString::fromStdString((dir / "chart").string()));
        static_cast<QDialog*>(d)->accept();
    });
    palette.SaveBtn->click();
    ASSERT_EQ(saved.size(), 1u);
    // The path arrives without ".bmp" although the bitmap filter was chosen; the format travels
    // only in the index, where list entry 1 is reported as 2.
    EXPECT_EQ(saved[0].first, (dir / "chart").string());
    EXPECT_EQ(saved[0].second, 2);

    whenModal<QFileDialog>([&](QFileDialog* d) { d->reject(); });
    palette.SaveBtn->click();
    EXPECT_EQ(saved.size(), 1u); // cancelled: nothing saved

    int prints = 0;
    palette.SetPrintHandler([&] { ++prints; });
    palette.PrintBtn->click();
    EXPECT_EQ(prints, 1);
    fs::remove_all(dir);
}

// With a parent the palette fills it and follows its size. The panel owns the palette as its Qt
// parent, so the test does not delete it.
TEST_F(TFormDrawToolsTest, DockedInItsPanelAndClosingTellsTheFrame)
{
    QWidget panel;
    panel.resize(500, 28);
    auto* palette = new TFormDrawTools(&panel);
    EXPECT_EQ(palette->geometry(), panel.rect());
    panel.show();
    panel.resize(700, 28);
    EXPECT_EQ(palette->width(), 700);
    // At 700 px the whole bar fits, as it does from 622 upwards, while 500 px needs the More
    // button. isVisible works here only because the panel has been shown.
    EXPECT_FALSE(palette->AutoMenuBtn->isVisible());
    panel.resize(500, 28);
    EXPECT_TRUE(palette->AutoMenuBtn->isVisible());
    bool closed = false;
    palette->SetCloseHandler([&] { closed = true; });
    palette->close();
    EXPECT_TRUE(closed);
}

// First checks how a name and filter index become a file name and format, then saves through a
// real view. Index 1 means JPEG, and the other values tried, 2 and 0, give a bitmap.
TEST_F(TFormDrawToolsTest, SavedThroughTheChartViewAsJpegOrBitmap)
{
    struct Case {
        int index;
        const char* file;
        const char* format;
    };
    for (const Case& c : {Case{1, "/tmp/x/201102150930.jpg", "jpg"}, Case{2, "/tmp/x/201102150930.bmp", "bmp"},
                          Case{0, "/tmp/x/201102150930.bmp", "bmp"}}) {
        const auto target = TFormDrawTools::PictureTarget("/tmp/x/201102150930", c.index);
        EXPECT_EQ(target.fileName, c.file);
        EXPECT_EQ(target.format, c.format);
    }
    // A name that already carries the format's extension keeps it once.
    EXPECT_EQ(TFormDrawTools::PictureTarget("/tmp/x/a.jpg", 1).fileName, "/tmp/x/a.jpg");
    EXPECT_EQ(TFormDrawTools::PictureTarget("/tmp/x/a.JPG", 1).fileName, "/tmp/x/a.JPG");
    EXPECT_EQ(TFormDrawTools::PictureTarget("/tmp/x/a.bmp", 2).fileName, "/tmp/x/a.bmp");
    // Only the extension of the chosen format counts as present, so ".jpg" stays as part of the
    // name and ".bmp" is added.
    EXPECT_EQ(TFormDrawTools::PictureTarget("/tmp/x/a.jpg", 2).fileName, "/tmp/x/a.jpg.bmp");

    // The palette's Save with the chart view's picture operation, as the frame joins them.
    const fs::path dir = fs::temp_directory_path() / ("palette_view_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    wkl::PSingletonHolder<PModulePath>::Instance()->SetFolder(dir.string());
    TMainFrame frame(nullptr);
    TDrawView view(frame);
    view.resize(320, 200);
    view.show();
    TFormDrawTools palette;
    // PictureTarget links the two sides: the palette reports a bare name and an index, and the
    // view needs a full file name and a format.
    palette.SetSaveHandler([&](const std::string& name, int index) {
        const auto target = TFormDrawTools::PictureTarget(name, index);
        EXPECT_TRUE(view.SavePicture(target.fileName, target.format));
    });
    for (int filter : {1, 2}) {
        whenModal<QFileDialog>([&](QFileDialog* d) {
            d->selectNameFilter(d->nameFilters().at(filter - 1));
            typeFileName(d, QString::fromStdString((dir / "view").string()));
            static_cast<QDialog*>(d)->accept();
        });
        palette.SaveBtn->click();
        const fs::path file = dir / (filter == 1 ? "view.jpg" : "view.bmp");
        ASSERT_TRUE(fs::exists(file)) << file;
        // The first two bytes are read because a correct extension alone would not show that the
        // picture was encoded in that format.
        std::ifstream in(file, std::ios::binary);
        char magic[2] = {};
        in.read(magic, 2);
        if (filter == 1) {
            EXPECT_EQ(static_cast<unsigned char>(magic[0]), 0xFF); // JPEG start of image
            EXPECT_EQ(static_cast<unsigned char>(magic[1]), 0xD8);
        } else {
            EXPECT_EQ(std::string(magic, 2), "BM");
        }
        // Sizes are compared with a fresh capture of the view and not with the 320 by 200
        // requested above.
        EXPECT_EQ(QImage(QString::fromStdString(file.string())).size(), view.CapturePicture().size()) << file;
    }
    fs::remove_all(dir);
}

// Runs the same checks for each shipped language with a new palette, so every round starts from
// English hints. The English text serves as the lookup key, which is why the English file returns
// the message unchanged.
TEST_F(TFormDrawToolsTest, ShippedLanguageFilesTranslateTheHints)
{
    PChartStringResource* lang = PChartStringResource::Instance();
    struct Case {
        const char* file;
        int charset;
        const char* save;
        const char* outOfRange;
    };
    for (const Case& c : {Case{"lang_chs.ini", 134, "保存图片", "线宽超出范围!"},
                          Case{"lang_hk.ini", 135, "儲存圖片", "線寬超出範圍!"},
                          Case{"lang_en.ini", 0, "Save", "Line width out of range!"}}) {
        lang->LoadLanguages(std::string(ZENDRA_LANG_DIR) + "/" + c.file, c.charset);
        TFormDrawTools palette;
        palette.show();
        lang->TranslateComponent(&palette);
        EXPECT_EQ(palette.SaveBtn->toolTip().toStdString(), c.save);
        EXPECT_EQ(lang->Tr("Line width out of range!"), c.outOfRange);
        // Every button needs some hint in every language, because the More menu uses the hints as
        // its item texts.
        for (QToolButton* b : palette.MenuButtons())
            EXPECT_FALSE(b->toolTip().isEmpty()) << TFormDrawTools::EnglishHint(b);
        EXPECT_EQ(palette.SpeedButtonLineWidth->text(), "1");
        // Narrowing the bar fills the menu. popup returns at once, unlike exec, so the picture can
        // be taken while the menu is open.
        palette.resize(300, 30);
        palette.MoreOptMenu->popup(palette.mapToGlobal(QPoint(280, 28)));
        vuka::test::saveShot(palette.MoreOptMenu, QStringLiteral("palette_menu_") + QString::fromUtf8(c.file));
        palette.MoreOptMenu->hide();
    }
    // The language table outlives the test, so the last language loaded is removed again.
    lang->LoadLanguages(m_dir.string() + "/none*.ini", 0);
}
