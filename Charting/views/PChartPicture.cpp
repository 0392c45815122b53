/*
 * Saves a chart image as a JPEG or BMP file, or puts it on a printer or PDF page. File output is
 * first encoded completely in memory and only then passed to the atomic write, so a failed
 * encoding does not touch the target file. The public writers return false and put a readable text
 * in error when they fail. Printing scales the image to the page and goes straight to the device
 * unless a PDF file name is set.
 */
#include "PChartPicture.h"

#include <platform/base/AtomicFile.h>

#include <QBuffer>
#include <QByteArray>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <vector>

extern "C" {
#include <jpeglib.h>
}

namespace chartpicture {

// Ignores case, and empty text means bitmap. "JPG" gives Jpeg, but "jpeg" is not known and gives
// None.
Format FormatOf(const std::string& formatText)
{
    std::string f = formatText;
    // tolower is undefined for negative values, so each character is taken as unsigned char.
    std::transform(f.begin(), f.end(), f.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (f.empty() || f == "bmp")
        return Format::Bitmap;
    if (f == "jpg")
        return Format::Jpeg;
    return Format::None;
}

namespace {

// mgr must stay the first member: libjpeg knows only a pointer to it, and the error handler casts
// that back to the whole struct.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg requires that its error exit does not return. The text is saved first, then the jump
// lands at setjmp in compress.
void onJpegError(j_common_ptr info)
{
    auto* err = reinterpret_cast<JpegError*>(info->err);
    (*info->err->format_message)(info, err->message);
    std::longjmp(err->jump, 1);
}

// Compresses RGB rows into a memory buffer. No object with a destructor lives in this
// function, so the jump out of libjpeg's error handler skips nothing.
bool compress(const unsigned char* rgb, int width, int height, unsigned char** out, unsigned long* outSize,
              char* message)
{
    jpeg_compress_struct info;
    JpegError err;
    // The error manager must be in place before the compressor is created, since creation can
    // already report an error. jpeg_std_error fills in the defaults, so the own handler is set
    // after it.
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = onJpegError;
    err.message[0] = '\0';
    // Returns 0 when first reached and 1 after a jump from the handler. The message is copied out
    // because err ends with this function.
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&info);
        std::snprintf(message, JMSG_LENGTH_MAX, "%s", err.message);
        return false;
    }
    jpeg_create_compress(&info);
    // The buffer starts as null, so libjpeg allocates it with malloc and the caller has to free
    // it.
    jpeg_mem_dest(&info, out, outSize);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so that has to be set first.
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<unsigned char*>(rgb + static_cast<size_t>(info.next_scanline) * width * 3);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

} // namespace

bool WriteJpeg(const QImage& image, const std::filesystem::path& path, std::string& error)
{
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) {
        error = "The picture is empty.";
        return false;
    }
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    // QImage pads each line to a multiple of 4 bytes: a width of 5 needs 15 but takes 16. compress
    // expects lines without gaps, so they are copied one by one.
    std::vector<unsigned char> rows(static_cast<size_t>(rgb.width()) * rgb.height() * 3);
    for (int y = 0; y < rgb.height(); ++y)
        std::copy_n(rgb.constScanLine(y), static_cast<size_t>(rgb.width()) * 3, rows.data() + static_cast<size_t>(y) * rgb.width() * 3);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    char message[JMSG_LENGTH_MAX] = {};
    const bool ok = compress(rows.data(), rgb.width(), rgb.height(), &out, &size, message);
    std::string bytes;
    if (ok && out != nullptr)
        bytes.assign(reinterpret_cast<const char*>(out), size);
    // Runs on success and failure alike, after the bytes are copied; free accepts null.
    std::free(out);
    if (!ok) {
        error = message[0] ? message : "JPEG compression failed.";
        return false;
    }
    if (!platform::writeFileAtomically(path, bytes)) {
        error = "Cannot write " + path.string();
        return false;
    }
    return true;
}

bool WriteBitmap(const QImage& image, const std::filesystem::path& path, std::string& error)
{
    if (image.isNull()) {
        error = "The picture is empty.";
        return false;
    }
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    // RGB888 has no alpha channel, so transparency is not kept.
    if (!image.convertToFormat(QImage::Format_RGB888).save(&buffer, "BMP")) {
        error = "Cannot encode the bitmap.";
        return false;
    }
    if (!platform::writeFileAtomically(path, std::string_view(data.constData(), static_cast<size_t>(data.size())))) {
        error = "Cannot write " + path.string();
        return false;
    }
    return true;
}

// The smaller of the two ratios keeps the shape and fits both sides: 800 x 400 on a 1000 x 1000
// page gives min(1.25, 2.5), so 1000 x 500. Smaller images are enlarged too. A side that would
// round down to 0 becomes 1, and an empty size or page gives an empty rectangle.
QRect FitToPage(const QSize& size, const QRect& page)
{
    if (size.isEmpty() || page.isEmpty())
        return {};
    const double scale = std::min(static_cast<double>(page.width()) / size.width(),
                                  static_cast<double>(page.height()) / size.height());
    return QRect(0, 0, std::max(1, static_cast<int>(size.width() * scale)),
                 std::max(1, static_cast<int>(size.height() * scale)));
}

namespace {
bool paintPage(const QImage& image, QPagedPaintDevice& device, const QRect& page)
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    painter.drawImage(FitToPage(image.size(), page), image);
    // Ending the painter here finishes the output, and its result counts as part of success.
    return painter.end();
}
} // namespace

bool Print(const QImage& image, QPrinter& printer, std::string& error)
{
    if (image.isNull()) {
        error = "The picture is empty.";
        return false;
    }
    // The printable area in device pixels at the printer's resolution. The PDF branch sets the
    // same resolution and layout, so this rectangle holds for both.
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    // Stays empty for a real printer and for PDF output without a file name; both are then painted
    // directly on the printer.
    const QString file = printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName() : QString();
    if (file.isEmpty()) {
        if (!paintPage(image, printer, page)) {
            error = "Can not find the printer equipment!";
            return false;
        }
        return true;
    }
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block destroys the PDF writer before data is read, so the document is complete
        // in the buffer.
        QPdfWriter pdf(&buffer);
        pdf.setPdfVersion(printer.pdfVersion());
        pdf.setResolution(printer.resolution());
        pdf.setPageLayout(printer.pageLayout());
        pdf.setTitle(printer.docName());
        pdf.setCreator(printer.creator());
        if (!paintPage(image, pdf, page)) {
            error = "Cannot print to " + file.toStdString();
            return false;
        }
    }
    const std::filesystem::path path(file.toStdString());
    if (!platform::writeFileAtomically(path, std::string_view(data.constData(), static_cast<size_t>(data.size())))) {
        error = "Cannot write " + path.string();
        return false;
    }
    return true;
}

} // namespace chartpicture
