/*
 * Tests the market profile window and the picture it shows, in two groups. The painter tests
 * compare PMarketProfileImage::Draw() pixel for pixel with PaintedProfile(), a reference built
 * from plain QPainter calls. The form tests make a bar series with DailySeries(), hand it to a
 * TFormTPO, show the form and read back its fields, Profile() and Picture(). Data and decimals are
 * set before show(), because showing is what draws. The data manager, module path and string table
 * are process-wide singletons, so the fixture gives its tests separate instrument codes and
 * folders.
 */
#include "PMarketProfileImage.h"
#include "TFormTPO.h"

#include "ModalDriver.h"

#include <PIndexDataManager.h>
#include <PModulePath.h>
#include <service/PChartStringResource.h>
#include <PTimeFunc.h>
#include <wkl/common/PSingletonHolder.h>

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>
#include "testsupport/Shots.h"

namespace fs = std::filesystem;

namespace {

using DataPtr = wkl::PAutoRefCountedPtr_NonCopyConstructible<PIdxData>;

// One string serves as code, market, symbol and name, so two instruments differ only by the code
// passed in. The source has to stay the one DailySeries() passes to the data manager.
PTStockInfo Stock(const std::string& code)
{
    PTStockInfo s;
    s.Code = code;
    s.Source = "Tarvell";
    s.Market = code;
    s.Symbol = code;
    s.Name = code;
    return s;
}

// Daily bars with the given closes; high and low 0.004 around each close.
DataPtr DailySeries(const std::string& code, const std::vector<double>& closes)
{
    std::vector<PTTeckData> bars;
    PTDateTime t = PTDateTime::Make(2011, 1, 3);
    for (double c : closes) {
        PTTeckData b;
        b.time = t;
        b.open = c;
        b.close = c;
        b.high = c + 0.004;
        b.low = c - 0.004;
        b.volume = 100;
        bars.push_back(b);
        PTimeFunc::AddUnit(t, PTimeFunc::Day);
    }
    // The cache keeps bars only for instruments that a series watches.
    DataPtr data(new PIdxData({Stock(code)}));
    data->SetPeriod(9, 1);
    // Code, source and market repeat what Stock() put into the watched instrument, so that the
    // bars are filed under the instrument this series watches.
    PIndexDataManager::Instance()->AddTeckData(code, "Tarvell", code, bars);
    return data;
}

// Closes that jump about inside a band of 0.20 while drifting up 0.001 a bar. 7 and 11 share no
// factor, so (i * 7) % 11 takes all eleven steps (0, 7, 3, 10, ...) before repeating; the first
// closes are 1.350, 1.491 and 1.412.
std::vector<double> Wave(int count)
{
    std::vector<double> closes;
    for (int i = 0; i < count; ++i) closes.push_back(1.3500 + 0.02 * ((i * 7) % 11) + 0.001 * i);
    return closes;
}

// Counts the pixels darker than mid-grey, so the faint edges of smoothed text do not count as ink.
int DarkPixels(const QImage& image, const QRect& area)
{
    int n = 0;
    // Clipping keeps pixel() inside the image; an area wholly outside it leaves an empty rectangle
    // and a count of 0. QRect's right() and bottom() are the last pixels inside, hence the <= in
    // both loops.
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128) ++n;
    return n;
}

class TFormTPOTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Static, so the number runs on through all tests of the process. The data manager
        // outlives each test, and a fresh code keeps one test's bars out of the next test's
        // series.
        static int counter = 0;
        // The process id keeps test programs running side by side out of each other's folders.
        m_dir = fs::temp_directory_path() / ("tpotest_" + std::to_string(::getpid()) + "_" + std::to_string(counter));
        // The increment comes only here, after the folder name was built, so folder and code carry
        // the same number.
        m_code = "TPO" + std::to_string(counter++);
        fs::create_directories(m_dir);
        auto* m = wkl::PSingletonHolder<PModulePath>::Instance();
        m->SetFolder(m_dir.string());
    }
    void TearDown() override { fs::remove_all(m_dir); }
    fs::path m_dir;
    std::string m_code;
};

} // namespace

// The picture as the painter draws it from text and images: each label measured and
// drawn from its text, each letter drawn once into a picture of its own and painted
// into its cell (white behind a letter that fits its column, transparent behind a wider one).
static QImage PaintedProfile(const PMarketProfile& p, const QFont& font, int decimals)
{
    const QFontMetrics fm(font);
    const int col = PMarketProfileImage::kLetterColumn;
    int labelWidth = 0;
    for (int i = 0; i < p.LevelCount(); ++i)
        labelWidth = std::max(labelWidth, fm.horizontalAdvance(QString::fromStdString(PMarketProfileImage::Label(p.LevelPrice(i), decimals))));
    // One column beyond the longest row is the gap between labels and letters. With 10 px columns,
    // 26 letters and 50 px labels the width is 260 + 50 + 10 = 320. Format and size matter as much
    // as the pixels, because QImage's == compares them too.
    QImage image(p.MaxLetterCount() * col + labelWidth + col, p.LevelCount() * fm.height(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (int row = 0; row < p.LevelCount(); ++row) {
        // Levels are stored from the lowest price up and rows run from the top down, so row 0
        // shows the last level.
        const int level = p.LevelCount() - 1 - row, top = row * fm.height();
        const QString label = QString::fromStdString(PMarketProfileImage::Label(p.LevelPrice(level), decimals));
        // Starting at labelWidth minus the label's own width aligns the labels on the right;
        // drawText() takes the baseline, hence the ascent.
        painter.drawText(labelWidth - fm.horizontalAdvance(label), top + fm.ascent(), label);
        const std::string& letters = p.letters[std::size_t(level)];
        for (std::size_t j = 0; j < letters.size(); ++j) {
            const QString letter = QString(QChar(letters[j]));
            // At least 1, because a QImage of zero width is null and cannot be painted on.
            const int w = std::max(1, fm.horizontalAdvance(letter));
            QImage glyph(w, fm.height(), w <= col ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
            glyph.fill(w <= col ? QColor(Qt::white) : QColor(Qt::transparent));
            QPainter g(&glyph);
            g.setFont(font);
            g.setPen(Qt::black);
            g.drawText(0, fm.ascent(), letter);
            // The letter's painter has to finish before its image is used as a source in the next
            // line.
            g.end();
            // Centres the letter in its column. In a 10 px column a 6 px letter starts 2 px in,
            // and a 14 px one starts 2 px before the column and overhangs both sides. Letters go
            // from left to right, so a later narrow letter's white box covers the overhang of a
            // wide one before it; the order is part of the expected picture.
            painter.drawImage(labelWidth + col + col * int(j) + (col - w) / 2, top, glyph);
        }
    }
    return image;
}

TEST(PMarketProfileImageTest, PictureEqualsThePaintersOwnTextAndImages)
{
    PMarketProfile p;
    p.status = PMarketProfile::Status::Computed;
    p.minPrice = 1346.37;
    p.tick = 0.01;
    // Row lengths run from 0 to 26: row 0 is empty, row 1 holds the 7 letters BEHKNQT. Stepping by
    // 3 through 26 letters repeats none, so a row of 26 holds the whole alphabet.
    for (int i = 0; i < 60; ++i) {
        std::string letters;
        for (int k = 0; k < (i * 7) % 27; ++k)
            letters += char('A' + (i + k * 3) % 26); // every letter, the wide W and M among them
        p.letters.push_back(letters);
    }
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(11);
    QFont bold(QStringLiteral("DejaVu Sans"));
    bold.setPixelSize(15);
    bold.setBold(true);
    // The same levels and letter counts with other letters: a picture of the same size.
    PMarketProfile shifted = p;
    // Moves each letter five places on, wrapping round: A becomes F and W becomes B. Row lengths
    // stay, so a leftover of the previous picture would show up as a difference.
    for (std::string& letters : shifted.letters)
        for (char& c : letters)
            c = char('A' + (c - 'A' + 5) % 26);
    for (const QFont& font : {tahoma, bold}) {
        // One painter serves all decimals of a font, so its reuse of an earlier picture is also
        // tried when the label width changes.
        const PMarketProfileImage painter(font);
        QImage held;
        for (int decimals : {0, 2, 5}) {
            // Drawn afresh, then again over the last picture once it is let go, then once
            // more while the caller still holds it.
            for (const PMarketProfile* profile : {&p, &shifted, &p}) {
                const QImage drawn = painter.Draw(*profile, decimals);
                ASSERT_FALSE(drawn.isNull());
                EXPECT_EQ(drawn, PaintedProfile(*profile, font, decimals))
                    << font.family().toStdString() << " " << decimals;
                // Keeps a second reference to the pixels beyond this pass. The last pass then
                // draws p while held is alive, and the check after the loop shows that it did not
                // draw into the held picture.
                if (profile == &shifted)
                    held = drawn;
            }
            EXPECT_EQ(held, PaintedProfile(shifted, font, decimals)) << "a held picture stays as it was drawn";
        }
    }
}

TEST(PMarketProfileImageTest, LevelsThatShareLettersWithTheirNeighbourDrawAsThePainterDoes)
{
    // Runs of equal levels, letters that come and go in the middle of a row, wide letters
    // that cover their neighbours on one level and not on the next, empty levels, and
    // labels that change width where the price gains a digit.
    const std::vector<std::string> rows = {
        "ABC", "ABC", "ABCW", "ABCW", "ABC", "AB", "", "", "ABWMD", "ABWMD", "ABD", "WWW", "W", "",
        "A", "MWMW", "WAB", "WAB", "ABCDEFGHIJ", "ABCDEFGHIJ", "BCDEFGHIJ", "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
        "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "WBCDEFGHIJ", "", "ZZZZ", "ZZZZ", "AAAA",
    };
    struct Ladder {
        double minPrice;
        double tick;
        int decimals;
    };
    // The first three ladders gain a digit on the way up: 95 reaches 100 at level 5, 9.90 reaches
    // 10.00 at level 10 and 99.95 reaches 100.00 at level 5. The last keeps its label width and
    // has five decimals.
    const Ladder ladders[] = {{95, 1, 0}, {9.9, 0.01, 2}, {99.95, 0.01, 2}, {1346.37, 0.01, 5}};
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(11);
    QFont bold(QStringLiteral("DejaVu Sans"));
    bold.setPixelSize(15);
    bold.setBold(true);
    for (const QFont& font : {tahoma, bold}) {
        const PMarketProfileImage painter(font);
        for (const Ladder& ladder : ladders) {
            PMarketProfile p;
            p.status = PMarketProfile::Status::Computed;
            p.minPrice = ladder.minPrice;
            p.tick = ladder.tick;
            p.letters = rows;
            EXPECT_EQ(painter.Draw(p, ladder.decimals), PaintedProfile(p, font, ladder.decimals))
                << font.family().toStdString() << " " << ladder.minPrice;
            // The same rows upside down: every change met from the other side.
            std::reverse(p.letters.begin(), p.letters.end());
            EXPECT_EQ(painter.Draw(p, ladder.decimals), PaintedProfile(p, font, ladder.decimals))
                << font.family().toStdString() << " " << ladder.minPrice << " reversed";
        }
    }
}

TEST(PMarketProfileImageTest, AFineLadderOfAWavySeriesDrawsAsThePainterDoes)
{
    // Hundreds of levels in long runs that share their letters, the wide ones among them.
    std::vector<PProfileBar> bars;
    double price = 1350.0;
    for (int i = 0; i < 1600; ++i) {
        const double open = price;
        price += 0.35 * std::sin(i * 0.7) + 0.2 * std::cos(i * 0.13);
        bars.push_back(PProfileBar{price, std::max(open, price) + 0.15, std::min(open, price) - 0.15});
    }
    // The input is text, as the form's fields hold it. 26 letters of 60 bars take 1560 bars, which
    // the 1600 above cover.
    PMarketProfileInput in;
    in.letters = "26";
    in.kLines = "60";
    in.tickSize = "0.01";
    in.rows = 30;
    const PMarketProfile p
        = ComputeMarketProfile(int(bars.size()), [&](int i) { return bars[std::size_t(i)]; }, in);
    ASSERT_EQ(p.status, PMarketProfile::Status::Computed);
    // Guards the test itself: with a short ladder the comparison below would pass without trying
    // long runs of levels.
    ASSERT_GT(p.LevelCount(), 200);
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(11);
    const PMarketProfileImage painter(tahoma);
    EXPECT_EQ(painter.Draw(p, 2), PaintedProfile(p, tahoma, 2));
}

TEST_F(TFormTPOTest, ShowingResetsTheSettingsAndDraws)
{
    DataPtr data = DailySeries(m_code, Wave(100));
    TFormTPO form;
    // Both settings are changed before the first show, so the checks below prove that showing puts
    // the defaults back.
    form.Edit1->setText("3");
    form.RadioButton2->setChecked(true);
    form.SetData(data.Get());
    form.SetDecimals(4);
    form.show();
    EXPECT_TRUE(form.RadioButton1->isChecked());
    EXPECT_EQ(form.Edit1->text(), "12");
    EXPECT_EQ(form.Edit3->text(), "5");
    EXPECT_FALSE(form.Edit3->isHidden());
    const PMarketProfile& p = form.Profile();
    ASSERT_EQ(p.status, PMarketProfile::Status::Computed);
    EXPECT_EQ(p.periods, 12);
    // The automatic tick fills the rows the scroll box shows and is written back.
    EXPECT_EQ(form.Edit2->text().toStdString(), p.tickText);
    EXPECT_GT(form.VisibleRows(), 10);
    EXPECT_LE(p.LevelCount(), form.VisibleRows() + 1);

    // Picture geometry: one text line per level, label, gap, a 10 px column per letter.
    const QImage& image = form.Picture();
    ASSERT_FALSE(image.isNull());
    // The division drops any remainder, so the next check fails unless the height is a whole
    // number of lines.
    const int lineHeight = image.height() / p.LevelCount();
    EXPECT_EQ(image.height(), p.LevelCount() * lineHeight);
    const int labelWidth = image.width() - 10 - 10 * p.MaxLetterCount();
    EXPECT_GT(labelWidth, 20);
    // Every letter column holds ink exactly on the rows whose level has that many letters.
    for (int row = 0; row < p.LevelCount(); ++row) {
        const int level = p.LevelCount() - 1 - row;
        // Letters fill a row from the first column without gaps, so the count alone tells which
        // cells must hold ink and which must stay blank.
        const int count = int(p.letters[std::size_t(level)].size());
        for (int j = 0; j < p.MaxLetterCount(); ++j) {
            const QRect cell(labelWidth + 10 + 10 * j, row * lineHeight, 10, lineHeight);
            EXPECT_EQ(DarkPixels(image, cell) > 0, j < count) << "row " << row << " column " << j;
        }
        // The label ends at the label width.
        EXPECT_GT(DarkPixels(image, QRect(labelWidth - 8, row * lineHeight, 8, lineHeight)), 0) << row;
    }
    // The shown picture is the drawn one, white around the text.
    EXPECT_EQ(form.Image1->size(), image.size());
    EXPECT_EQ(image.pixel(image.width() - 1, 0), qRgb(255, 255, 255));
    vuka::test::saveShot(&form, "tpo_close.png");
    form.hide();
}

TEST_F(TFormTPOTest, ThirtyBarsKeepTwelveInTheFieldAndDrawSixLetters)
{
    // 30 bars at the default 5 per letter make 6 letters, fewer than the 12 asked for. The field
    // keeps the request and Profile() reports what was used; a level takes at most one letter per
    // period, so no row exceeds 6.
    DataPtr data = DailySeries(m_code, Wave(30));
    TFormTPO form;
    form.SetData(data.Get());
    form.SetDecimals(4);
    form.show();
    EXPECT_EQ(form.Edit1->text(), "12");
    EXPECT_EQ(form.Profile().periods, 6);
    EXPECT_EQ(form.Profile().MaxLetterCount() <= 6, true);
}

TEST_F(TFormTPOTest, HighLowModeHidesTheBarsPerLetterAndDrawsAgain)
{
    // In this mode each bar is a letter of its own, so 8 bars give 8 periods, where 5 bars per
    // letter would give one.
    DataPtr data = DailySeries(m_code, Wave(8));
    TFormTPO form;
    form.SetData(data.Get());
    form.SetDecimals(4);
    form.show();
    form.RadioButton2->click();
    EXPECT_TRUE(form.Label3->isHidden());
    EXPECT_TRUE(form.Edit3->isHidden());
    EXPECT_TRUE(form.UpDown2->isHidden());
    // A typed tick can be replaced: 0.001 comes back as 0.01, and field and profile have to agree
    // on it.
    form.Edit2->setText("0.001");
    form.Button1->click();
    const PMarketProfile& p = form.Profile();
    ASSERT_EQ(p.status, PMarketProfile::Status::Computed);
    EXPECT_EQ(p.periods, 8);
    EXPECT_EQ(form.Edit2->text(), "0.01");
    EXPECT_DOUBLE_EQ(p.tick, 0.01);
    vuka::test::saveShot(&form, "tpo_highlow.png");
    form.RadioButton1->click();
    EXPECT_FALSE(form.Edit3->isHidden());
}

TEST_F(TFormTPOTest, AFieldThatIsNotANumberKeepsThePictureAndSaysWhy)
{
    DataPtr data = DailySeries(m_code, Wave(100));
    TFormTPO form;
    form.SetData(data.Get());
    form.SetDecimals(4);
    form.show();
    const QImage before = form.Picture();
    form.Edit1->setText("abc");
    QString message;
    // Set up before the click, because the click does not return until the message box is closed.
    whenModal<QMessageBox>([&](QMessageBox* box) {
        message = box->text();
        box->accept();
    });
    form.Button1->click();
    EXPECT_EQ(message, "'abc' is not a valid integer value");
    EXPECT_EQ(form.Picture(), before);
    EXPECT_EQ(form.Edit1->text(), "abc");
}

TEST_F(TFormTPOTest, AWideFineLadderIsCapped)
{
    std::vector<double> closes;
    for (int i = 0; i < 120; ++i) closes.push_back(1000.0 + 60.0 * i); // 1000 .. 8140
    DataPtr data = DailySeries(m_code, closes);
    TFormTPO form;
    form.SetData(data.Get());
    form.SetDecimals(4);
    form.show();
    // From 1000 to 8140 there are 714,000 steps of 0.01, so the tick has to be widened to stay
    // within the level limit.
    form.Edit2->setText("0.01");
    form.Button1->click();
    const PMarketProfile& p = form.Profile();
    ASSERT_EQ(p.status, PMarketProfile::Status::Computed);
    EXPECT_LE(p.LevelCount(), kMaxProfileLevels);
    EXPECT_TRUE(p.tickWidened);
    EXPECT_EQ(form.Edit2->text().toStdString(), p.tickText);
    EXPECT_LE(form.Picture().height(), kMaxProfileLevels * 20);
}

TEST_F(TFormTPOTest, WithoutDataOrWithTooFewBarsThePictureStays)
{
    TFormTPO form;
    form.show(); // no series
    EXPECT_TRUE(form.Picture().isNull());
    // Hidden first, since show() on a window already visible would not start a new showing.
    form.hide();
    DataPtr few = DailySeries(m_code, Wave(3));
    form.SetData(few.Get());
    form.show(); // 3 bars, 5 per letter
    EXPECT_TRUE(form.Picture().isNull());
    EXPECT_EQ(form.Profile().status, PMarketProfile::Status::NoData);
}

TEST_F(TFormTPOTest, HidingReleasesTheSeries)
{
    DataPtr data = DailySeries(m_code, Wave(40));
    TFormTPO form;
    form.SetData(data.Get());
    form.SetDecimals(4);
    EXPECT_EQ(form.Data(), data.Get());
    form.show();
    form.hide();
    // Hiding drops the form's series, so SetData() is needed again before the next showing; the
    // test's own pointer keeps the bars alive.
    EXPECT_EQ(form.Data(), nullptr);
    // The window opens modally, as the chart form opens it, and Close ends it.
    form.SetData(data.Get());
    form.SetDecimals(4);
    // Registered before exec(), which blocks until the dialog ends.
    whenModal<QDialog>([&](QDialog* f) { if (f == &form) form.Button2->click(); });
    EXPECT_EQ(form.exec(), QDialog::Rejected);
    EXPECT_EQ(form.Data(), nullptr);
}

TEST_F(TFormTPOTest, ArrowsStepWithinTheirRange)
{
    TFormTPO form;
    struct Case {
        PUpDown* updown;
        QLineEdit* edit;
        const char* start;
        int steps;
        const char* end;
    };
    // Steps stop at the ends of the range: 25 up three times ends at 26, 2 down five times at 1.
    // Text that is no number counts as 1, so x steps up to 2, and 99 is first brought to the limit
    // of 60, then down to 59.
    for (const Case& c : {Case{form.UpDown1, form.Edit1, "25", 3, "26"}, Case{form.UpDown1, form.Edit1, "2", -5, "1"},
                          Case{form.UpDown2, form.Edit3, "59", 1, "60"}, Case{form.UpDown2, form.Edit3, "x", 1, "2"},
                          Case{form.UpDown2, form.Edit3, "99", -1, "59"}}) {
        c.edit->setText(c.start);
        for (int i = 0; i < std::abs(c.steps); ++i) (c.steps > 0 ? c.updown->UpButton() : c.updown->DownButton())->click();
        EXPECT_EQ(c.edit->text().toStdString(), c.end) << c.start;
    }
}

TEST_F(TFormTPOTest, ShippedLanguageFilesTranslateTheWindow)
{
    PChartStringResource* lang = PChartStringResource::Instance();
    struct Case {
        const char* file;
        int charset;
        const char* title;
        const char* close;
        const char* repaint;
    };
    for (const Case& c : {Case{"lang_chs.ini", 134, "市场轮廓", "收盘价", "重画"},
                          Case{"lang_hk.ini", 135, "市場輪廓", "收盤價", "重畫"},
                          Case{"lang_en.ini", 0, "Market Profile", "close", "Repaint"}}) {
        lang->LoadLanguages(std::string(ZENDRA_LANG_DIR) + "/" + c.file, c.charset);
        // A code per language file keeps the three series apart; 60 bars are just enough for 12
        // letters of 5.
        DataPtr data = DailySeries(m_code + c.file, Wave(60));
        TFormTPO form;
        lang->TranslateComponent(&form);
        // toStdString() returns UTF-8, so the Chinese titles match only while this source is saved
        // as UTF-8.
        EXPECT_EQ(form.windowTitle().toStdString(), c.title);
        EXPECT_EQ(form.RadioButton1->text().toStdString(), c.close);
        EXPECT_EQ(form.Button1->text().toStdString(), c.repaint);
        form.SetData(data.Get());
    form.SetDecimals(4);
        form.show();
        vuka::test::saveShot(&form, QStringLiteral("tpo_") + QString::fromUtf8(c.file));
    }
    // The string table outlives this test, so it ends on a pattern that matches nothing in its own
    // folder. The checks above are EXPECTs, which do not leave the test early, so a mismatch does
    // not skip this line.
    lang->LoadLanguages((m_dir / "none*.ini").string(), 0);
}
