#pragma once

#include "PTStockInfo.h"

#include <filesystem>
#include <optional>
#include <string>

// The per-instrument ini file of the drawing tools and reference lines: the chart's
// folder, then Source/Market/Code.ini. Each component is checked: characters outside
// [A-Za-z0-9._-] become '_', and "", "." and ".." are refused, so the path always
// stays inside the folder. nullopt when a component is refused.
std::optional<std::filesystem::path> InstrumentFilePath(const std::filesystem::path& folder, const PTStockInfo& stock);

// A path component made safe, or nullopt when it cannot be ("", ".", "..").
std::optional<std::string> SafePathComponent(const std::string& text);
