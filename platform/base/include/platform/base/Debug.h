#pragma once

#include <string_view>

namespace platform {

// Diagnostic text for developers: written whole to stderr (one line per call, a newline
// added when missing); calls from several threads never interleave.
void debugOutput(std::string_view text);

} // namespace platform
