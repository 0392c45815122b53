#pragma once

#include <cstddef>

namespace platform::gdi {

// Sets n 32-bit pixels from p to value, with the widest stores the processor has: a
// pane's background is millions of pixels, and byte-wide or 16-byte stores take twice
// as long as the painter's own fill.
void FillPixels(unsigned* p, std::ptrdiff_t n, unsigned value);

} // namespace platform::gdi
