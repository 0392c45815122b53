#pragma once

#include <QImage>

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

} // namespace chartpicture
