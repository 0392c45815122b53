#include "TFormConfiguration.h"

#include "PModulePath.h"
#include "PUtilData.h"
#include "platform/base/IniFile.h"

#include <wkl/common/PSingletonHolder.h>

#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include "testsupport/Shots.h"

namespace fs = std::filesystem;
using platform::gdi::RGB;

namespace {


class ThemeDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("zendra-themes-" + std::to_string(::getpid()));
        // Clears what a broken-off run with the same process id may have left, so a test that
        // expects no Chart.ini finds none.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        for (const char* f : {"lang_en.ini", "lang_chs.ini", "lang_hk.ini"})
            fs::copy_file(fs::path(ZENDRA_LANG_DIR) / f, m_dir / f);
        // Has to come before a dialog opens, because Chart.ini and the language files are looked
        // up in this folder by default.
        wkl::PSingletonHolder<PModulePath>::Instance()->SetFolder(m_dir.string());
        PUtilData::Instance()->RestoreDefaults();
        // The picker is one static for all dialogs; a replacement left in place would answer for
        // later tests too.
        m_savedPicker = TFormConfiguration::Picker();
    }
    void TearDown() override
    {
        TFormConfiguration::Picker() = m_savedPicker;
        PUtilData::Instance()->RestoreDefaults();
        fs::remove_all(m_dir);
    }
    std::string ini() const { return (m_dir / "Chart.ini").string(); }
    void writeIni(const std::string& text) { std::ofstream(ini()) << text; }
    // Three themes: "Day" (background white), "Night" (background black), "Blue".
    void threeThemes(int current = 0)
    {
        // Colours are COLORREF values with red in the low byte: 65535 is yellow, 65280 is green,
        // 8421504 is a grey of 128, and 16744448 (0xFF8000) has blue 255, green 128 and red 0.
        // Slots without a key take their defaults.
        writeIni("[themes]\ncount=3\ncurrent=" + std::to_string(current) +
                 "\n[themes.0]\nname=Day\ncolor0=16777215\n"
                 "[themes.1]\nname=Night\ncolor0=0\ncolor8=8421504\ncolor11=65535\nsimplelinecolor3=65280\n"
                 "[themes.2]\nname=Blue\ncolor0=16744448\n");
    }
    std::unique_ptr<TFormConfiguration> open()
    {
        // show() is enough to load the themes and returns at once, where ShowModal would block the
        // test.
        auto d = std::make_unique<TFormConfiguration>(nullptr, 0);
        d->show();
        return d;
    }
    fs::path m_dir;
    TFormConfiguration::ColorPicker m_savedPicker;
};

TEST_F(ThemeDialog, MissingFileGivesOneDefaultThemeWithTheLiveColours)
{
    auto d = open();
    ASSERT_EQ(d->Themes().Count(), 1);
    EXPECT_EQ(d->ComboBox2()->itemText(0).toStdString(), "default");
    EXPECT_EQ(d->ItemColor(0), PUtilData::DefaultColors()[0]);
    // The list holds 33 named colours and then 8 line colours, so line colour 3 is item 36 and the
    // count is 41.
    EXPECT_EQ(d->ItemColor(33 + 3), PUtilData::DefaultLineColors()[3]);
    EXPECT_FALSE(d->Button2()->isEnabled()); // one theme cannot be deleted
    EXPECT_TRUE(d->ButtonOk()->isEnabled());
    EXPECT_EQ(d->ComboBox1()->count(), 41);
    EXPECT_EQ(d->ComboBox1()->item(0)->text().toStdString(), "BACKGROUND");
    vuka::test::saveShot(d.get(), "themes-default");
}

TEST_F(ThemeDialog, OpeningShowsTheCurrentThemeAndPutsItIntoTheLiveTable)
{
    threeThemes(1);
    auto d = open();
    EXPECT_EQ(d->Themes().Selected(), 1);
    EXPECT_EQ(d->ComboBox2()->currentText().toStdString(), "Night");
    EXPECT_EQ(d->ItemColor(0), 0u);
    EXPECT_EQ(PUtilData::Instance()->GetColor(0), 0u);
    // The file's 65280 is 0x00FF00, pure green.
    EXPECT_EQ(PUtilData::Instance()->GetLineColor(3), RGB(0, 255, 0));
    EXPECT_TRUE(d->Button2()->isEnabled());
    // The preview is painted in the theme's background.
    EXPECT_EQ(d->PreviewImage().pixelColor(200, 100), QColor(0, 0, 0));
    d->ComboBox1()->setCurrentRow(0);
    vuka::test::saveShot(d.get(), "themes-night");
}

TEST_F(ThemeDialog, TypedNamesEnableNewOnlyForANewName)
{
    threeThemes();
    auto d = open();
    struct Case {
        const char* typed;
        bool newEnabled;
    } cases[] = {{"night", false}, {"  DAY ", false}, {"   ", false}, {"Evening", true}, {" Evening2 ", true}};
    // Text is trimmed and compared without case, so "night" and "  DAY " name existing themes and
    // blanks name none. Typing drops the selection even when the text matches a theme, which is
    // why delete, OK and the colour list are off in every case.
    for (const auto& c : cases) {
        d->ComboBox2()->setEditText(QString::fromUtf8(c.typed));
        EXPECT_EQ(d->Button1()->isEnabled(), c.newEnabled) << c.typed;
        EXPECT_FALSE(d->Button2()->isEnabled()) << c.typed;
        EXPECT_FALSE(d->ButtonOk()->isEnabled()) << c.typed;
        EXPECT_FALSE(d->ComboBox1()->isEnabled()) << c.typed;
        EXPECT_EQ(d->Themes().Selected(), -1);
    }
    vuka::test::saveShot(d.get(), "themes-typed-name");
}

TEST_F(ThemeDialog, NewCopiesTheColoursOnViewUnderTheTrimmedName)
{
    threeThemes(1);
    auto d = open();
    d->ComboBox2()->setEditText("  Evening ");
    // Typing has already dropped the selection, yet the items still carry the colours of "Night",
    // and the new theme takes those.
    d->Button1Click();
    ASSERT_EQ(d->Themes().Count(), 4);
    EXPECT_EQ(d->Themes().Selected(), 3);
    EXPECT_EQ(d->Themes().Themes()[3].name, "Evening");
    EXPECT_EQ(d->Themes().Themes()[3].colors, d->Themes().Themes()[1].colors);
    EXPECT_FALSE(d->Button1()->isEnabled());
    EXPECT_TRUE(d->ButtonOk()->isEnabled());
}

TEST_F(ThemeDialog, DeletingTheLastSelectsTheNewLastAndOneThemeCannotGo)
{
    threeThemes(2);
    auto d = open();
    // Removing index 2 of three leaves no theme at that place, so the selection steps back to 1;
    // the next deletion moves it from 1 to 0 in the same way.
    d->Button2Click();
    EXPECT_EQ(d->Themes().Count(), 2);
    EXPECT_EQ(d->Themes().Selected(), 1);
    EXPECT_EQ(d->ComboBox2()->currentText().toStdString(), "Night");
    EXPECT_TRUE(d->Button2()->isEnabled());
    d->Button2Click();
    EXPECT_EQ(d->Themes().Count(), 1);
    EXPECT_EQ(d->Themes().Selected(), 0);
    EXPECT_FALSE(d->Button2()->isEnabled());
    d->Button2Click(); // nothing happens
    EXPECT_EQ(d->Themes().Count(), 1);
    EXPECT_TRUE(d->ButtonOk()->isEnabled());
}

TEST_F(ThemeDialog, SavingAfterDeletingTheSecondRenumbersTheRest)
{
    threeThemes(1);
    auto d = open();
    d->Button2Click(); // "Night" goes; "Blue" moves to 1 and is selected
    EXPECT_EQ(d->Themes().Selected(), 1);
    // Saving writes the themes by their position in the list, so "Blue", read from section
    // themes.2, now goes to themes.1.
    d->ButtonOkClick();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    platform::IniFile f(ini());
    EXPECT_EQ(f.readInt("themes", "count", -1), 2);
    EXPECT_EQ(f.readInt("themes", "current", -1), 1);
    EXPECT_EQ(f.readString("themes.0", "name"), "Day");
    EXPECT_EQ(f.readString("themes.1", "name"), "Blue");
    EXPECT_EQ(f.readInt("themes.1", "color0", -1), 16744448);
    // The file gave "Blue" no line colours; the defaults it took on loading are written out in
    // full. The cast matches the signed result of readInt.
    EXPECT_EQ(f.readInt("themes.1", "simplelinecolor7", -1), static_cast<int>(PUtilData::DefaultLineColors()[7]));
    // The earlier theme 2 stays in the file, unread.
    EXPECT_EQ(f.readString("themes.2", "name"), "Blue");
    // The live table follows the saved current theme on the caller's reload.
    PUtilData::Instance()->RestoreDefaults();
    PUtilData::Instance()->Load(ini());
    EXPECT_EQ(PUtilData::Instance()->GetColor(0), 16744448u);
}

TEST_F(ThemeDialog, ChangingAColourGoesToItemThemeBlockAndLiveTable)
{
    threeThemes();
    auto d = open();
    TFormConfiguration::Picker() = [](QWidget*, platform::gdi::COLORREF) { return std::optional(RGB(10, 20, 30)); };
    // The colour block acts on the current row of the list, so a row has to be chosen before it is
    // clicked.
    d->ComboBox1()->setCurrentRow(12);
    EXPECT_TRUE(d->Panel1()->isEnabled());
    d->Panel1Click();
    EXPECT_EQ(d->ItemColor(12), RGB(10, 20, 30));
    EXPECT_EQ(d->Themes().Current()->colors[12], RGB(10, 20, 30));
    EXPECT_EQ(PUtilData::Instance()->GetColor(12), RGB(10, 20, 30));
    // The block shows the colour through its palette, so this checks what the user sees and not
    // only the stored value.
    EXPECT_EQ(d->Panel1()->palette().color(QPalette::Window), QColor(10, 20, 30));
    // A cancelled picker changes nothing.
    TFormConfiguration::Picker() = [](QWidget*, platform::gdi::COLORREF) { return std::optional<platform::gdi::COLORREF>(); };
    d->Panel1Click();
    EXPECT_EQ(d->ItemColor(12), RGB(10, 20, 30));
    // Switching themes and back keeps the change in the theme's array.
    d->ComboBox2()->setCurrentIndex(1);
    d->ComboBox2()->setCurrentIndex(0);
    EXPECT_EQ(d->ItemColor(12), RGB(10, 20, 30));
}

TEST_F(ThemeDialog, CancelWritesNothing)
{
    threeThemes();
    // Time and text are both kept: a rewrite with the same content would pass the text check
    // alone.
    const auto before = fs::last_write_time(ini());
    std::ifstream in(ini());
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    auto d = open();
    TFormConfiguration::Picker() = [](QWidget*, platform::gdi::COLORREF) { return std::optional(RGB(1, 2, 3)); };
    d->ComboBox1()->setCurrentRow(0);
    d->Panel1Click();
    // Clicks the real button, so its connection is tested along with the result.
    d->ButtonCancel()->click();
    EXPECT_EQ(d->result(), QDialog::Rejected);
    std::ifstream again(ini());
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), {}), text);
    EXPECT_EQ(fs::last_write_time(ini()), before);
    // The picked colour went into the live table although the dialog was cancelled; the caller's
    // reload from the unchanged file brings back white, 16777215.
    PUtilData::Instance()->Load(ini());
    EXPECT_EQ(PUtilData::Instance()->GetColor(0), 16777215u);
}

TEST_F(ThemeDialog, PreviewClicksPickTheirColourSlots)
{
    threeThemes();
    auto d = open();
    auto& p = d->Preview();
    // Presses at a point and returns the row that is current afterwards, so a miss returns the row
    // of the pick before it.
    auto pick = [&](platform::gdi::TPoint at) {
        d->PreviewMouseDown(QPoint(at.x, at.y));
        return d->ComboBox1()->currentRow();
    };
    // The down arrow (bar 35, value 0.5; its shaft below the anchor).
    const platform::gdi::TPoint down = p.ToolAnchor(1);
    EXPECT_EQ(pick({down.x, down.y + 4}), 17);
    const platform::gdi::TPoint up = p.ToolAnchor(0);
    EXPECT_EQ(pick({up.x, up.y - 4}), 16);
    // The fourth line colour: the middle of its first segment.
    const auto line = p.LinePoints(3);
    ASSERT_GE(line.size(), 2u);
    // Line colour 3 sits behind the 33 named colours, hence slot 33 + 3 = 36. A midpoint needs two
    // points, which the assertion above ensures.
    EXPECT_EQ(pick({(line[0].x + line[1].x) / 2, (line[0].y + line[1].y) / 2}), 36);
    const auto box = p.HistoryBox();
    EXPECT_EQ(pick({box.Left + 3, box.Top + 2}), 22);
    const auto label = p.LabelBox();
    // The label answers with two slots, depending on the place: 23 near its top left corner, 24 at
    // half height by its right edge.
    EXPECT_EQ(pick({label.Left + 2, label.Top + 2}), 23);
    EXPECT_EQ(pick({label.Right - 3, label.Top + label.Height() / 2}), 24);
    // Outside the preview nothing changes.
    EXPECT_EQ(pick({5, 5}), 24);
    vuka::test::saveShot(d.get(), "themes-picked");
}

TEST_F(ThemeDialog, LanguageChangeRenamesTheListAndKeepsTheColours)
{
    threeThemes(1);
    {
        // The inner scope ends this IniFile before the dialog reads the language files.
        platform::IniFile chs((m_dir / "lang_chs.ini").string());
        chs.writeString("themes", "item0", "背景");
    }
    auto d = open();
    d->ComboBox1()->setCurrentRow(8);
    // With true the colours of "Night" stay on the items and only the texts change; the current
    // row stays as well.
    d->LoadItemNames(134, true);
    EXPECT_EQ(d->ComboBox1()->item(0)->text().toStdString(), "背景");
    EXPECT_EQ(d->ItemColor(0), 0u);
    EXPECT_EQ(d->ItemColor(8), 8421504u);
    EXPECT_EQ(d->ComboBox1()->currentRow(), 8);
    // An unknown language or a missing file leaves the names.
    d->LoadItemNames(7, true);
    EXPECT_EQ(d->ComboBox1()->item(0)->text().toStdString(), "背景");
    // 135 is a known language type, so here it is the missing file that makes the call leave the
    // names.
    fs::remove(m_dir / "lang_hk.ini");
    d->LoadItemNames(135, true);
    EXPECT_EQ(d->ComboBox1()->item(0)->text().toStdString(), "背景");
}

} // namespace

namespace {

TEST_F(ThemeDialog, TranslatedCaptionsAndDefaultName)
{
    auto* res = PChartStringResource::Instance();
    // The language has to be in place before show(), because the themes are loaded there and, with
    // no Chart.ini, the one theme takes the translated word for "default" as its name.
    ASSERT_TRUE(res->LoadLanguageFile((m_dir / "lang_chs.ini").string()));
    res->LoadLanguages((m_dir / "lang_*.ini").string(), 134);
    auto d = std::make_unique<TFormConfiguration>(nullptr, 134);
    res->TranslateComponent(d.get());
    d->show();
    EXPECT_EQ(d->windowTitle().toStdString(), "颜色配置");
    EXPECT_EQ(d->Button1()->text().toStdString(), "新建");
    EXPECT_EQ(d->ButtonCancel()->text().toStdString(), "取消");
    EXPECT_EQ(d->ComboBox2()->itemText(0).toStdString(), "默认");
    d->ComboBox1()->setCurrentRow(3);
    d->ComboBox1Change();
    vuka::test::saveShot(d.get(), "themes-chs");
    // The string resource is shared by the whole process; going back to type 0 keeps Chinese
    // captions out of later tests.
    res->LoadLanguages((m_dir / "lang_*.ini").string(), 0);
}

} // namespace
