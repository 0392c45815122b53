#pragma once

#include "PTStockInfo.h"

#include <cstdint>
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

// The largest instrument file the chart reads: every indicator of a chart reads its
// instrument's file on the user-interface thread, and a sound file (the tools and
// reference lines of every period and indicator) stays far below this.
constexpr std::uintmax_t kMaxInstrumentFileBytes = 4u << 20;

// Whether the chart may read (and so rewrite) the instrument file: it is missing, or a
// regular file of at most kMaxInstrumentFileBytes. Anything else (a larger file, a
// folder, a FIFO or a device, which could block the reader) is left alone.
bool InstrumentFileUsable(const std::filesystem::path& file);
