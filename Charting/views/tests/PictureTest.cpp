/*
 * Tests the chart's picture output from end to end: charts are saved and printed into a temporary
 * folder, and the files are read back by other means than the code that wrote them. JPEGs go
 * through libjpeg and, where it can, Qt's reader, while PDFs are searched as text or handed to the
 * pdfinfo and pdftoppm programs, which must be installed. The fixture swaps the view's message and
 * printer hooks for its own, so a test can supply a printer and count the errors reported. The
 * placing of a picture on a page is also checked by itself, with plain numbers.
 */
#include "ViewFixture.h"

#include "PChartPicture.h"

#include <QImageReader>
#include <QPrinter>
#include <QProcess>

#include <gtest/gtest.h>

#include <cctype>

#include <csetjmp>
#include <cstdio>
#include <fstream>
#include <iterator>

extern "C" {
#include <jpeglib.h>
}

using namespace viewfixture;

namespace {

// The number of page objects in a PDF: "/Type" then "/Page" not followed by "s" (the
// page tree is "/Pages").
int pdfPageCount(const std::string& pdf)
{
    int pages = 0;
    for (std::size_t at = pdf.find("/Type"); at != std::string::npos; at = pdf.find("/Type", at + 1)) {
        // Steps over the five characters of "/Type" and then any white space, so "/Type/Page" and
        // "/Type /Page" both count.
        std::size_t p = at + 5;
        while (p < pdf.size() && std::isspace(static_cast<unsigned char>(pdf[p])))
            ++p;
        if (pdf.compare(p, 5, "/Page") == 0 && p + 5 < pdf.size() && pdf[p + 5] != 's')
            ++pages;
    }
    return pages;
}

struct Decoded {
    bool ok = false;
    int width = 0, height = 0, components = 0;
};

// The libjpeg error manager has to stay the first member: onError gets a pointer to it and casts
// that back to the whole struct to reach the jump buffer.
struct DecodeError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// libjpeg does not expect error_exit to return, and its default one ends the process. Jumping back
// into decodeJpeg turns a bad file into a failed test instead.
void onError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<DecodeError*>(info->err)->jump, 1);
}

// Reads the whole file with libjpeg's decoder.
Decoded decodeJpeg(const char* path)
{
    Decoded d;
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr)
        return d;
    jpeg_decompress_struct info;
    DecodeError err;
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = onError;
    // Set before the first decoder call, since an error in one of those below lands here. This
    // path frees the decoder, closes the file and returns a result with ok false.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        std::fclose(f);
        return Decoded{};
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, f);
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    // The output size is known after jpeg_start_decompress and not before. A row of 900 pixels
    // with 3 components takes 2700 bytes.
    std::vector<unsigned char> row(static_cast<size_t>(info.output_width) * info.output_components);
    // Each call moves output_scanline on by the line read. The pixels are thrown away; reading
    // them all shows that the data decodes to the last row.
    while (info.output_scanline < info.output_height) {
        JSAMPROW p = row.data();
        jpeg_read_scanlines(&info, &p, 1);
    }
    d.width = static_cast<int>(info.output_width);
    d.height = static_cast<int>(info.output_height);
    d.components = info.output_components;
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(f);
    d.ok = true;
    return d;
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string.
std::string slurp(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The two hooks belong to TDrawView, not to one view, so they outlast a test. They are saved and
// restored because the replacements capture this fixture or a printer local to the test, and would
// dangle after it.
class Picture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedMessage = TDrawView::ShowMessage();
        TDrawView::ShowMessage() = [this](const std::string& m) { m_messages.push_back(m); };
        m_savedPrinter = TDrawView::SharedPrinter();
    }
    void TearDown() override
    {
        TDrawView::ShowMessage() = m_savedMessage;
        TDrawView::SharedPrinter() = m_savedPrinter;
    }
    Folder folder{"zendra_picture"};
    std::vector<std::string> m_messages;
    std::function<void(const std::string&)> m_savedMessage;
    std::function<QPrinter*()> m_savedPrinter;
};

} // namespace

TEST_F(Picture, FormatTexts)
{
    using chartpicture::Format;
    // No format given means a bitmap, while an unknown one gives None, which SavePicture refuses.
    // Even "jpeg" is unknown; the accepted name is "jpg", in either case.
    EXPECT_EQ(chartpicture::FormatOf(""), Format::Bitmap);
    EXPECT_EQ(chartpicture::FormatOf("BMP"), Format::Bitmap);
    EXPECT_EQ(chartpicture::FormatOf("jpg"), Format::Jpeg);
    EXPECT_EQ(chartpicture::FormatOf("JPG"), Format::Jpeg);
    EXPECT_EQ(chartpicture::FormatOf("png"), Format::None);
    EXPECT_EQ(chartpicture::FormatOf("jpeg"), Format::None);
}

TEST_F(Picture, SavesJpegAndBitmapOfTheChartsSize)
{
    Chart chart(2, 1, 900, 560, SixteenDays(), "PICT");
    TestView& v = *chart.view;
    const QSize size = v.size();
    ASSERT_GT(size.width(), 100);

    const auto jpg = folder.Path() / "chart.jpg";
    ASSERT_TRUE(v.SavePicture(jpg.string(), "jpg"));
    const Decoded d = decodeJpeg(jpg.c_str());
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.width, size.width());
    EXPECT_EQ(d.height, size.height());
    EXPECT_EQ(d.components, 3);
    // Qt's own reader agrees, and the picture is the chart (not a blank image).
    QImageReader reader(QString::fromStdString(jpg.string()));
    // Qt reads JPEG through a plugin that may not be installed, so this part is skipped without
    // it.
    if (reader.canRead()) {
        const QImage image = reader.read();
        EXPECT_EQ(image.size(), size);
        // Every third pixel in both directions is sampled, 90 rows of 234, or 21060 in all. More
        // than 200 of them must be brighter than 60.
        int bright = 0;
        for (int y = 30; y < 300; y += 3)
            for (int x = 100; x < 800; x += 3)
                bright += qGray(image.pixel(x, y)) > 60;
        EXPECT_GT(bright, 200); // candles and lines on the dark background
    }

    const auto bmp = folder.Path() / "chart.bmp";
    ASSERT_TRUE(v.SavePicture(bmp.string(), "BMP"));
    const QImage b(QString::fromStdString(bmp.string()), "BMP");
    EXPECT_EQ(b.size(), size);
    EXPECT_EQ(slurp(bmp).substr(0, 2), "BM");
    // The bitmap holds what the window shows.
    const QImage shown = v.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(b.convertToFormat(QImage::Format_RGB32).pixel(500, 100), shown.pixel(500, 100));

    const auto png = folder.Path() / "chart.png";
    // A refused format and an empty name both return before the picture is captured, without a
    // message, so m_messages is still empty below.
    EXPECT_FALSE(v.SavePicture(png.string(), "png"));
    EXPECT_FALSE(std::filesystem::exists(png));
    EXPECT_FALSE(v.SavePicture("", "jpg"));
    EXPECT_TRUE(m_messages.empty());

    // A folder that cannot be written reports why and writes nothing.
    std::ofstream(folder.Path() / "afile") << "x";
    // The parent of this path is an ordinary file, so opening it fails whatever rights the user
    // running the test has.
    const auto bad = folder.Path() / "afile" / "chart.jpg";
    EXPECT_FALSE(v.SavePicture(bad.string(), "jpg"));
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(bad));
}

TEST_F(Picture, PrintsOnePageHoldingTheChart)
{
    Chart chart(2, 1, 900, 560, SixteenDays(), "PRINT");
    TestView& v = *chart.view;
    const auto pdf = folder.Path() / "chart.pdf";
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf.string()));
    // PrintChart asks this hook for the printer at each call. The printer is captured by reference
    // and stays owned by the test.
    TDrawView::SharedPrinter() = [&] { return &printer; };
    ASSERT_TRUE(v.PrintChart());
    const std::string text = slurp(pdf);
    ASSERT_EQ(text.substr(0, 5), "%PDF-");
    EXPECT_EQ(pdfPageCount(text), 1);
    // The page holds the chart's picture at its size.
    EXPECT_NE(text.find("/Subtype /Image"), std::string::npos);
    // The image is embedded at the window's own pixel size and scaled up by the page, so these
    // numbers do not depend on the printer's resolution.
    EXPECT_NE(text.find("/Width " + std::to_string(v.width())), std::string::npos);
    EXPECT_NE(text.find("/Height " + std::to_string(v.height())), std::string::npos);
    // Set by PrintChart from the picture: 560 is not greater than 900, so the page is turned to
    // landscape.
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_TRUE(m_messages.empty());

    // A hook that returns null is treated like one that is not set: the message is shown and
    // nothing is printed.
    TDrawView::SharedPrinter() = [] { return static_cast<QPrinter*>(nullptr); };
    EXPECT_FALSE(v.PrintChart());
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0], "Can not find the printer equipment!");
}

// The smaller of the two scales decides. For 900 x 560 on 13087 x 9165 they are about 14.54 across
// and 16.37 down, so the width is filled and the height becomes 560 x 14.54, or 8143. The result
// starts at the top left of the page, and an empty picture or page gives an empty rectangle. One
// pixel of difference is allowed for rounding.
TEST(PictureFit, TheChartFillsThePrintableAreaKeepingItsProportions)
{
    struct Case {
        QSize picture;
        QRect page;
        QRect placed;
    } cases[] = {
        {{900, 560}, {0, 0, 13087, 9165}, {0, 0, 13087, 8143}},   // A4 landscape at 1200 dpi: width bound
        {{900, 560}, {0, 0, 3271, 2291}, {0, 0, 3271, 2035}},     // the same at 300 dpi
        {{900, 560}, {0, 0, 450, 450}, {0, 0, 450, 280}},         // larger than the page: smaller
        {{560, 900}, {0, 0, 9165, 13087}, {0, 0, 8143, 13087}},   // portrait: height bound
        {{100, 100}, {0, 0, 800, 300}, {0, 0, 300, 300}},         // height bound
        {{0, 10}, {0, 0, 800, 300}, {}},
        {{10, 10}, {0, 0, 0, 300}, {}},
    };
    for (const Case& c : cases) {
        const QRect placed = chartpicture::FitToPage(c.picture, c.page);
        SCOPED_TRACE(::testing::PrintToString(std::vector<int>{c.picture.width(), c.picture.height(), c.page.width(),
                                                               c.page.height()}));
        EXPECT_EQ(placed.topLeft(), c.placed.topLeft());
        EXPECT_NEAR(placed.width(), c.placed.width(), 1);
        EXPECT_NEAR(placed.height(), c.placed.height(), 1);
    }
}

namespace {
// The bounding box of the pixels that are not white in a picture, in its own pixels.
QRect inkBox(const QImage& page)
{
    // Starts as a null rectangle, which adds nothing to a union, so the first dark pixel sets the
    // box. A blank page returns it still null.
    QRect box;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if ((page.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
                box |= QRect(x, y, 1, 1);
    return box;
}

// The value of a "Name:   value" line of pdfinfo's report.
std::string infoField(const std::string& info, const std::string& name)
{
    // The line break in front ties the name to the start of a line, so it is not found in the
    // middle of another one. The 2 added below covers that break and the colon: "Pages:   1" gives
    // "1".
    const std::size_t at = info.find("\n" + name + ":");
    if (at == std::string::npos)
        return {};
    std::size_t from = at + name.size() + 2;
    while (from < info.size() && info[from] == ' ')
        ++from;
    return info.substr(from, info.find('\n', from) - from);
}

// Gives an empty string when the program does not start, takes over 30 seconds, crashes or returns
// an error. A program that succeeds without printing anything looks the same.
std::string run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return p.readAllStandardOutput().toStdString();
}
} // namespace

// The printed page, read back by an independent PDF reader: one A4 page whose printable
// area the chart fills (width-bound for a wide chart), whatever the printer's resolution.
TEST_F(Picture, PrintedChartFillsThePageAtAnyResolution)
{
    Chart chart(2, 1, 900, 560, SixteenDays(), "PRINTFILL");
    TestView& v = *chart.view;
    for (const int dpi : {300, 1200}) {
        SCOPED_TRACE(dpi);
        const auto pdf = folder.Path() / ("chart-" + std::to_string(dpi) + ".pdf");
        QPrinter printer(QPrinter::HighResolution);
        printer.setResolution(dpi);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setOutputFileName(QString::fromStdString(pdf.string()));
        TDrawView::SharedPrinter() = [&] { return &printer; };
        ASSERT_TRUE(v.PrintChart());
        const std::string info = run("pdfinfo", {QString::fromStdString(pdf.string())});
        ASSERT_EQ(infoField(info, "Pages"), "1") << info;
        // A4 is 595 x 842 points upright; the swapped order shows that the landscape setting
        // reached the file.
        EXPECT_EQ(infoField(info, "Page size"), "842 x 595 pts (A4)") << info;
        const auto stem = folder.Path() / ("page-" + std::to_string(dpi));
        // pdftoppm writes its picture to a file and normally prints nothing, so empty output alone
        // does not mean failure. The image must be missing as well.
        ASSERT_FALSE(run("pdftoppm", {"-r", "72", "-png", "-singlefile", QString::fromStdString(pdf.string()),
                                      QString::fromStdString(stem.string())})
                         .empty() &&
                     !std::filesystem::exists(stem.string() + ".png"));
        const QImage page(QString::fromStdString(stem.string() + ".png"));
        ASSERT_FALSE(page.isNull());
        vuka::test::saveShot(page, QStringLiteral("printed-page-%1dpi").arg(dpi));
        // Printable area in points (the page is rendered at 72 dpi: one pixel a point).
        const QRectF area = printer.pageLayout().paintRect(QPageLayout::Point);
        const QRect ink = inkBox(page);
        EXPECT_NEAR(ink.left(), area.left(), 2);
        EXPECT_NEAR(ink.top(), area.top(), 2);
        EXPECT_NEAR(ink.width(), area.width(), 3);
        // The wide chart fills the width, so its height follows from the proportions of the
        // window, 560 to 900, and not from the height of the page.
        EXPECT_NEAR(ink.height(), area.width() * 560 / 900, 3);
    }
    EXPECT_TRUE(m_messages.empty());
}

// A print to a file that cannot be written says so (not that there is no printer) and
// leaves no file behind.
TEST_F(Picture, APrintThatCannotBeWrittenIsReportedAndLeavesNoFile)
{
    Chart chart(2, 1, 900, 560, SixteenDays(), "PRINTFAIL");
    TestView& v = *chart.view;
    std::ofstream(folder.Path() / "afile") << "x";
    const auto bad = folder.Path() / "afile" / "chart.pdf";
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(bad.string()));
    TDrawView::SharedPrinter() = [&] { return &printer; };
    EXPECT_FALSE(v.PrintChart());
    ASSERT_EQ(m_messages.size(), 1u);
    // The printer was found, so the message must be the one from the print step, and it has to
    // name the file.
    EXPECT_NE(m_messages[0], "Can not find the printer equipment!");
    EXPECT_NE(m_messages[0].find(bad.string()), std::string::npos) << m_messages[0];
    EXPECT_FALSE(std::filesystem::exists(bad));
    EXPECT_EQ(slurp(folder.Path() / "afile"), "x");
}
