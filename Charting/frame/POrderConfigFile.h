#pragma once

#include "PChartSettings.h"

#include <filesystem>

namespace platform {
class IniFile;
}

// The order settings as section OrderConfig of "Chart.ini" keeps them: the buy and sell
// hot keys and points (their low 16 bits), the order side of a click on the left and the
// right price panel, and "I Know This".
namespace orderconfig {

// Missing keys read as the defaults; a value read takes its leading digits (no digits: 0).
POrderConfig Read(const platform::IniFile& ini);

// Writes every setting in one rewrite of the file; false when it could not be written.
bool Write(const std::filesystem::path& file, const POrderConfig& orders);

} // namespace orderconfig
