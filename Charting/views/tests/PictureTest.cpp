#include "ViewFixture.h"

#include "PChartPicture.h"

#include <QImageReader>
#include <QPrinter>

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

struct DecodeError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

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
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        std::fclose(f);
        return Decoded{};
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, f);
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    std::vector<unsigned char> row(static_cast<size_t>(info.output_width) * info.output_components);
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

std::string slurp(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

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
    if (reader.canRead()) {
        const QImage image = reader.read();
        EXPECT_EQ(image.size(), size);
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
    EXPECT_FALSE(v.SavePicture(png.string(), "png"));
    EXPECT_FALSE(std::filesystem::exists(png));
    EXPECT_FALSE(v.SavePicture("", "jpg"));
    EXPECT_TRUE(m_messages.empty());

    // A folder that cannot be written reports why and writes nothing.
    std::ofstream(folder.Path() / "afile") << "x";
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
    TDrawView::SharedPrinter() = [&] { return &printer; };
    ASSERT_TRUE(v.PrintChart());
    const std::string text = slurp(pdf);
    ASSERT_EQ(text.substr(0, 5), "%PDF-");
    EXPECT_EQ(pdfPageCount(text), 1);
    // The page holds the chart's picture at its size.
    EXPECT_NE(text.find("/Subtype /Image"), std::string::npos);
    EXPECT_NE(text.find("/Width " + std::to_string(v.width())), std::string::npos);
    EXPECT_NE(text.find("/Height " + std::to_string(v.height())), std::string::npos);
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_TRUE(m_messages.empty());

    TDrawView::SharedPrinter() = [] { return static_cast<QPrinter*>(nullptr); };
    EXPECT_FALSE(v.PrintChart());
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0], "Can not find the printer equipment!");
}
