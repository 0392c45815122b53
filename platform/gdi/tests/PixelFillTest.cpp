#include "platform/gdi/PixelFill.h"

#include <gtest/gtest.h>

#include <vector>

using platform::gdi::FillPixels;

TEST(PixelFill, SetsExactlyItsPixelsFromEveryAlignment)
{
    // Every start within two 32-byte lines and lengths around the wide stores' sizes:
    // the pixels [start, start + n) take the value and not one beside them changes.
    constexpr unsigned kGuard = 0x5A5A5A5Au, kValue = 0xFF123456u;
    for (int start = 0; start < 16; ++start)
        for (int n : {0, 1, 3, 4, 7, 8, 9, 15, 16, 17, 23, 24, 31, 32, 33, 63, 64, 65, 100, 1772}) {
            std::vector<unsigned> buffer(static_cast<size_t>(n) + 48, kGuard);
            unsigned* p = buffer.data() + 16 + start;
            FillPixels(p, n, kValue);
            for (size_t i = 0; i < buffer.size(); ++i) {
                const bool inside = &buffer[i] >= p && &buffer[i] < p + n;
                ASSERT_EQ(buffer[i], inside ? kValue : kGuard) << "start " << start << " n " << n << " at " << i;
            }
        }
}

TEST(PixelFill, NothingForNoPixels)
{
    unsigned pixel = 7;
    FillPixels(&pixel, 0, 9);
    FillPixels(&pixel, -3, 9);
    EXPECT_EQ(pixel, 7u);
}
