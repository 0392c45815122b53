/*
 * Exercises the resource texts in English and in the two Chinese tables, including the fallback to
 * English when a table cannot be loaded. The language folder and the loaded language are shared by
 * the whole process, so each test holds a guard that restores them.
 */
#include "app/StringTable.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// Its destructor also runs when an ASSERT leaves the test early, so a later test does not start
// with a wrong folder or language.
struct LanguageReset
{
    ~LanguageReset()
    {
        LanguageModule::setFolder(VUKA_TERMINAL_LANG_SOURCE_DIR);
        LanguageModule::load(0);
    }
};

TEST(StringTable, EnglishTextsAsTheProgramHasThem)
{
    LanguageReset reset;
    LanguageModule::load(0);
    EXPECT_EQ(LoadResString(129), "Procted Position");
    EXPECT_EQ(LoadResString(199), "Open Oposition");
    EXPECT_EQ(LoadResString(209), "Leaing");
    EXPECT_EQ(LoadResString(419), "WebServer\n");
    EXPECT_EQ(LoadResString(57344), "VUKA");
    EXPECT_EQ(LoadResString(105), ""); // no such id
}

TEST(StringTable, ChineseTablesCarryEveryId)
{
    LanguageReset reset;
    const int ids[] = {100, 101, 199, 205, 206, 400, 404, 417, 418, 419, 423, 436, 57344};
    for (int language : {1, 2}) {
        // Without a loaded table the checks below would only see English texts, so a failure ends
        // the test here.
        ASSERT_TRUE(LanguageModule::load(language)) << language;
        EXPECT_EQ(LanguageModule::loaded(), language);
        for (int id : ids) {
            EXPECT_FALSE(LoadResString(id).isEmpty()) << language << " " << id;
            // Id 57344 only has to be non-empty, as its text may equal the English one.
            if (id != 57344) {
                EXPECT_NE(LoadResString(id), EnglishResString(id)) << language << " " << id;
            }
        }
        EXPECT_TRUE(LoadResString(419).endsWith('\n'));
    }
    LanguageModule::load(1);
    EXPECT_EQ(LoadResString(205), QString::fromUtf8("报价看板"));
    LanguageModule::load(2);
    EXPECT_EQ(LoadResString(205), QString::fromUtf8("報價看板"));
}

TEST(StringTable, AMissingTableLeavesEnglishSilently)
{
    LanguageReset reset;
    LanguageModule::setFolder("/nonexistent/folder");
    EXPECT_FALSE(LanguageModule::load(1));
    EXPECT_EQ(LanguageModule::loaded(), 0);
    EXPECT_EQ(LoadResString(101), "Login");
    EXPECT_FALSE(LanguageModule::load(3));
    EXPECT_EQ(LoadResString(101), "Login");
}

} // namespace
