/*
 * Drives PChartStringResource against small ini files in a temporary folder: which language a
 * charset picks, how texts are looked up and unescaped, and how a Qt form is translated in place.
 * The Language fixture points the resource at that folder before each test, so a test first writes
 * its files, then calls LoadLanguages, and only then asks for texts or translates a form. The last
 * test does without the fixture and reads the files in ZENDRA_LANG_DIR.
 */
#include "service/PChartStringResource.h"

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {
class Language : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test programs running side by side out of each other's folder. The
        // remove_all below clears leftovers of an earlier run with the same id, because a stray
        // language file would change the counts.
        m_dir = fs::temp_directory_path() / ("zendra-lang-" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        m_res.SetFolder(m_dir.string());
    }
    void TearDown() override
    {
        // The call is static, so a charset set by one test would otherwise still hold in the next.
        PChartStringResource::SetScreenCharsetForTests(-2);
        fs::remove_all(m_dir);
    }
    void file(const std::string& name, int charset, const std::string& body = {})
    {
        // The body follows the last Config key directly, so it has to open its own section or its
        // keys land in Config.
        std::ofstream(m_dir / name) << "[Config]\n$DisplayName$=" << name << "\n$Charset$=" << charset
                                    << "\n$FontSize$=9\n$FontName$=Tahoma\n" << body;
    }
    std::string currentFile() const
    {
        return m_res.Current() ? fs::path(m_res.Current()->fileName).filename().string() : std::string();
    }

    fs::path m_dir;
    PChartStringResource m_res;
};

// Smallest form that can be translated. Its class name is the prefix of its caption keys, and it
// records the language messages so that their order can be checked.
class Form : public QWidget, public PLanguageAware {
public:
    const char* FormClassName() const override { return "TFormHotKey"; }
    void LanguageMessage(int m) override { messages.push_back(m); }
    std::vector<int> messages;
};
} // namespace

TEST_F(Language, CharsetSearchFallsBackToTheLastEnglishFile)
{
    file("lang_en.ini", 0);
    file("LANG_CHS.INI", 134); // names match without case
    file("lang_zz.ini", 0);
    std::ofstream(m_dir / "lang_broken.ini") << "[Config]\n$DisplayName$=x\n$Charset$=0\n"; // incomplete
    std::ofstream(m_dir / "other.ini") << "[Config]\n";
    struct Row { int charset; const char* file; };
    // 136 matches no file and falls to lang_zz.ini, the later of the two files with charset 0,
    // while asking for 0 itself takes the first one, lang_en.ini.
    for (const Row& r : {Row{136, "lang_zz.ini"}, Row{134, "LANG_CHS.INI"}, Row{0, "lang_en.ini"}}) {
        m_res.LoadLanguages({}, r.charset);
        // Five files exist but three count: lang_broken.ini has no font keys and other.ini lacks
        // the lang_ prefix. A steady 3 also shows that a reload replaces the list instead of
        // adding to it.
        EXPECT_EQ(m_res.Languages().size(), 3u);
        EXPECT_EQ(currentFile(), r.file) << r.charset;
    }
    PChartStringResource::SetScreenCharsetForTests(134);
    // With -1 the screen charset decides, here the 134 set just above.
    m_res.LoadLanguages({}, -1);
    EXPECT_EQ(currentFile(), "LANG_CHS.INI");
    m_res.SelectLanguage(999);
    EXPECT_EQ(currentFile(), "lang_zz.ini");
}

TEST_F(Language, NoFilesLeaveTheProgramTexts)
{
    m_res.LoadLanguages({}, 0);
    EXPECT_EQ(m_res.CurrentLanguage(), -1);
    EXPECT_EQ(m_res.Tr("1 min"), "1 min");
    EXPECT_FALSE(m_res.LoadLanguageFile((m_dir / "missing.ini").string()));
}

TEST_F(Language, TextsEscapesAndEmptyValues)
{
    // The doubled backslashes put the escape itself into the file. It must become a real line
    // break in keys as well as in values, since the lookup below uses the real characters.
    file("lang_en.ini", 0, "[Chart]\nTwo lines=first\\r\\nsecond\nEmpty=\nA\\r\\nB=key escaped\n");
    m_res.LoadLanguages({}, 0);
    EXPECT_EQ(m_res.Tr("Two lines"), "first\r\nsecond");
    EXPECT_EQ(m_res.Tr("A\r\nB"), "key escaped");
    EXPECT_EQ(m_res.Tr("Empty"), "Empty");
    EXPECT_EQ(m_res.Tr(""), "");
    EXPECT_EQ(m_res.Tr("Unknown"), "Unknown");
    EXPECT_EQ(m_res.GetString("Config", "$Charset$"), "0");
}

TEST_F(Language, TranslationKeepsCaptionsALanguageLacks)
{
    // The bare class name is the key of the window title; with a dot and an object name it is the
    // key of a child's text.
    file("lang_chs.ini", 134,
         "[ChartControlCaption]\nTFormHotKey=\xE7\x83\xAD\xE9\x94\xAE\nTFormHotKey.OkButton=\xE7\xA1\xAE\xE5\xAE\x9A\n"
         "TFormHotKey.Hint=\xE6\x8F\x90\xE7\xA4\xBA\n");
    file("lang_en.ini", 0, "[ChartControlCaption]\nTFormHotKey.OkButton=OK\n");
    Form form;
    form.setWindowTitle("Hot keys");
    auto* ok = new QPushButton("Ok", &form);
    ok->setObjectName("OkButton");
    auto* nameless = new QLabel("Hint", &form);
    m_res.LoadLanguages({}, 134);
    m_res.TranslateComponent(&form);
    EXPECT_EQ(form.windowTitle().toStdString(), "\xE7\x83\xAD\xE9\x94\xAE");
    EXPECT_EQ(ok->text().toStdString(), "\xE7\xA1\xAE\xE5\xAE\x9A");
    EXPECT_EQ(nameless->text(), "Hint"); // no name: skipped
    EXPECT_EQ(form.messages, (std::vector<int>{WM_LANGUAGE_CHANGING, WM_LANGUAGE_CHANGED}));
    EXPECT_EQ(form.font().family(), "Tahoma");
    // The second translation runs over the form as the first one left it, so a missing key keeps
    // the earlier translation and does not bring back "Hot keys".
    m_res.SelectLanguage(0);
    m_res.TranslateComponent(&form);
    EXPECT_EQ(form.windowTitle().toStdString(), "\xE7\x83\xAD\xE9\x94\xAE"); // English lacks the key
    EXPECT_EQ(ok->text(), "OK");
}

TEST_F(Language, FontSizesBeyondTheBoundAreNotApplied)
{
    struct Case {
        const char* size;
        int applied; // 0: the form keeps its own size
    } cases[] = {{"12", 12}, {"72", 72}, {"73", 0}, {"2147483647", 0}, {"-5", 0}, {"0", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        std::ofstream(m_dir / "lang_en.ini") << "[Config]\n$DisplayName$=English\n$Charset$=0\n$FontSize$=" << c.size
                                             << "\n$FontName$=Tahoma\n";
        m_res.LoadLanguages({}, 0);
        ASSERT_NE(m_res.Current(), nullptr);
        EXPECT_EQ(m_res.Current()->fontSize, c.applied);
        Form form;
        QFont f = form.font();
        // 10 is none of the tested sizes, so a form that kept its own font can be told from one
        // that took the file's.
        f.setPointSize(10);
        form.setFont(f);
        m_res.TranslateComponent(&form);
        EXPECT_EQ(form.font().pointSize(), c.applied > 0 ? c.applied : 10);
    }
}

TEST(LanguageFiles, ShippedFilesHaveEverySectionTheControlReads)
{
    for (const char* name : {"lang_en.ini", "lang_chs.ini", "lang_hk.ini"}) {
        PChartStringResource res;
        res.SetFolder(ZENDRA_LANG_DIR);
        // Naming a file limits the load to it, so selecting by the charset of the single entry
        // cannot land on another language.
        res.LoadLanguages(name, -1);
        ASSERT_EQ(res.Languages().size(), 1u) << name;
        res.SelectLanguage(res.Languages()[0].charset);
        EXPECT_EQ(res.GetString("LastUpdate", "last"), "1.0.20110216") << name;
        EXPECT_EQ(res.GetString("themes", "count"), "41") << name;
        EXPECT_EQ(res.GetString("themes", "item0"), "BACKGROUND") << name;
        for (const char* key : {"1 min", "%d min", "Bid", "Offer", "No contract", "Price alert"})
            EXPECT_NE(res.GetString("Chart", key), "") << name << key;
    }
}
