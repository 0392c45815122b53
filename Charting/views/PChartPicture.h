#pragma once

#include <QImage>
#include <QRect>

class QPrinter;

#include <filesystem>
#include <string>

// Writing the chart's picture to a file.
namespace chartpicture {

enum class Format { None, Bitmap, Jpeg };

// The format a format text asks for: empty or "bmp" (any case) a bitmap file, "jpg" a
// JPEG file; anything else none (nothing is written).
Format FormatOf(const std::string& formatText);

// JPEG through libjpeg with its default settings (quality 75). False with a message on
// failure; the file is replaced whole or not at all.
bool WriteJpeg(const QImage& image, const std::filesystem::path& path, std::string& error);
// A Windows bitmap file (24 bits per pixel), replaced whole or not at all.
bool WriteBitmap(const QImage& image, const std::filesystem::path& path, std::string& error);

// Where a picture of `size` goes on the printable area `page`: as large as the area
// allows, keeping its proportions, at the area's top left (whatever the resolution).
QRect FitToPage(const QSize& size, const QRect& page);

// The picture printed on one page of `printer`, filling its printable area. A printer
// that prints to a PDF file has the document made in memory and the file replaced whole
// or not at all, so a failed write (an unwritable folder, a full disk) leaves no partial
// file. False with a message on failure.
bool Print(const QImage& image, QPrinter& printer, std::string& error);

} // namespace chartpicture
