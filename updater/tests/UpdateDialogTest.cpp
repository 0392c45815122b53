/*
 * Drives the real update window and its prompt, with Qt's offscreen platform as the default, and
 * finds their parts by object name. The first tests set texts or send keys and clicks directly.
 * The last two run a whole update inside QApplication::exec(): a zero timer calls OnInitDialog
 * once the loop runs, and the end of the update must leave the loop with code 0. A second timer
 * leaves it with code 1 after 20 s, so that an update that hangs fails the test and does not block
 * it.
 */
#include "CPromptDlg.h"
#include "CUpdateDlg.h"
#include "HttpsTestServer.h"
#include "TempDir.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "testsupport/Shots.h"

#include <cstdlib>

using namespace vukaupdate;
namespace fs = std::filesystem;

namespace {

class UpdateDialogTest : public ::testing::Test
{
protected:
    UpdateDialogTest()
    {
        ::setenv("VUKA_RUNTIME_DIR", (dir / "run").c_str(), 1);
        testpki::writeFile(dir / "inst" / "Update" / "VUKAupdate", testpki::elfProgram("1.0.2.3"));
    }
    ~UpdateDialogTest() override { ::unsetenv("VUKA_RUNTIME_DIR"); }

    // Settings for an update of the installation in dir, where just the address of the index
    // varies between tests. The restart program "null" stands for none, so nothing is to be
    // started at the end.
    UpdateSequenceConfig config(const std::string& indexUrl) const
    {
        UpdateSequenceConfig c;
        c.programKey = "VUKA";
        c.programToRestart = "null";
        c.runningMutex = "TarvellVUKA_Mutex";
        c.indexUrl = indexUrl;
        c.promptName = "VUKA";
        c.ownPath = dir / "inst" / "Update" / "VUKAupdate";
        // No test here writes this file. The one update that installs something brings an ini
        // file, which is accepted without a signature.
        c.publisherCa = dir / "publisher-ca.pem";
        c.downloadCa = dir / "server-ca.pem";
        return c;
    }

    TempDir dir;
};

TEST_F(UpdateDialogTest, ShowsTheListLabelsAndButton)
{
    // The address merely fills the settings: this test never calls OnInitDialog.
    CUpdateDlg dialog(config("https://127.0.0.1:1/none"));
    dialog.show();
    auto* list = dialog.findChild<QTreeWidget*>("list1000");
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isHeaderHidden());
    EXPECT_TRUE(list->isColumnHidden(2));
    EXPECT_EQ(dialog.findChild<QLabel*>("label1003")->text(), "Downloading:");
    EXPECT_EQ(dialog.findChild<QPushButton*>("button1001")->text(), "Stop Update");
    EXPECT_EQ(dialog.findChild<QProgressBar*>("progress1004")->maximum(), 100);

    dialog.setTitle("VUKA update");
    dialog.addRow("VUKA");
    dialog.addRow("lang_en.ini");
    dialog.setRowStatus(1, "1.0 KB / 3.00 MB");
    // Two rows were added, so there is no row 7. The call must be ignored: no crash, and still two
    // rows below.
    dialog.setRowStatus(7, "no such row");
    dialog.setFileLabel("VUKA ... 42%");
    dialog.setProgress(42);
    EXPECT_EQ(dialog.windowTitle(), "VUKA update");
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(1)->text(0), "lang_en.ini");
    EXPECT_EQ(list->topLevelItem(1)->text(1), "1.0 KB / 3.00 MB");
    EXPECT_EQ(dialog.findChild<QLabel*>("label1002")->text(), "VUKA ... 42%");
    EXPECT_EQ(dialog.findChild<QProgressBar*>("progress1004")->value(), 42);
}

TEST_F(UpdateDialogTest, EnterAndEscapeDoNotCloseTheWindow)
{
    CUpdateDlg dialog(config("https://127.0.0.1:1/none"));
    dialog.show();
    // In a plain QDialog Escape rejects the dialog and Return presses the default button, and
    // either could end a running update by accident.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(UpdateDialogTest, PromptShowsItsTextAndOkClosesIt)
{
    CUpdateDlg dialog(config("https://127.0.0.1:1/none"));
    dialog.show();
    dialog.openClosePrompt("VUKA update", "Please close VUKA at first, in order to update the files.");
    // A QPointer becomes null when its object is destroyed, which is how the last check sees the
    // deletion.
    QPointer<CPromptDlg> prompt = dialog.prompt();
    ASSERT_TRUE(prompt);
    EXPECT_TRUE(prompt->isVisible());
    EXPECT_EQ(prompt->windowTitle(), "VUKA update");
    EXPECT_EQ(prompt->findChild<QLabel*>("label1005")->text(),
              "Please close VUKA at first, in order to update the files.");
    QTest::mouseClick(prompt->findChild<QPushButton*>(), Qt::LeftButton);
    EXPECT_EQ(dialog.prompt(), nullptr);
    // Runs the event loop for a moment, so that a deletion put off until then, as by
    // deleteLater(), takes place before the check.
    QTest::qWait(10);
    EXPECT_TRUE(prompt.isNull()); // destroyed
}

TEST_F(UpdateDialogTest, UpdatesAndEndsTheEventLoop)
{
    // The path is the one config() names as downloadCa, so the updater accepts this server's
    // certificate.
    TestWebServer server(true, dir / "server-ca.pem");
    // The text is put together per request, so server.url() is asked after start().
    server.routes().Get("/upgradeIndex.txt", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content("[updateList]\ncount=1\nFileName0=lang_en.ini\nFilePosition0=Charting\\lang_en.ini\n"
                        "FileURL0=" + server.url("/lang_en.ini") + "\n", "text/plain");
    });
    server.routes().Get("/lang_en.ini", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("[LastUpdate]\nlast=2\n", "text/plain");
    });
    server.start();
    CUpdateDlg dialog(config(server.url("/upgradeIndex.txt")));
    dialog.show();
    // With the dialog as its context the call is dropped should the dialog be gone before the
    // timer fires.
    QTimer::singleShot(0, &dialog, [&dialog] { dialog.OnInitDialog(); });
    QTimer::singleShot(20000, [] { QCoreApplication::exit(1); });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_EQ(TempDir::read(dir / "inst" / "Charting" / "lang_en.ini"), "[LastUpdate]\nlast=2\n");
    auto* list = dialog.findChild<QTreeWidget*>("list1000");
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(1), "ok");
    EXPECT_EQ(dialog.findChild<QLabel*>("label1003")->text(), "Update...");
    // The index and the downloaded file both passed through this folder and must be gone from it.
    EXPECT_TRUE(fs::is_empty(dir / "inst" / "Update" / "Temp"));
    EXPECT_TRUE(dialog.sequence().finished());
    server.stop();
}

TEST_F(UpdateDialogTest, AnIndexOverPlainHttpIsRefusedWithAClearMessage)
{
    CUpdateDlg dialog(config("http://127.0.0.1:1/upgradeIndex.txt"));
    dialog.show();
    QString shown;
    // The message box is modal: read it, keep its picture and close it as a user would.
    QTimer closer;
    // The message box runs an event loop of its own, in which this timer goes on ticking. So the
    // poll every 20 ms finds the box, and accept() ends that inner loop and lets the update go on
    // to its end.
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&shown] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Ticks that come before the box is up change nothing; the next one looks again.
        if (!box || !box->isVisible())
            return;
        shown = box->text();
        vuka::test::saveShot(box, "updater-plain-http-index");
        box->accept();
    });
    closer.start();
    QTimer::singleShot(0, &dialog, [&dialog] { dialog.OnInitDialog(); });
    QTimer::singleShot(20000, [] { QCoreApplication::exit(1); });
    // The refusal is reported by the message; the loop still ends with 0, since 1 is left to the
    // time limit.
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(shown.startsWith("Programs upgrade fails.\n")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("only https is accepted")) << shown.toStdString();
    EXPECT_TRUE(dialog.sequence().finished());
}

} // namespace

// The application object must end before the process's exit handlers run.
int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0); // headless, also when tests are listed
    // Made before GoogleTest reads the arguments: Qt takes out the options it knows and leaves the
    // rest.
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
