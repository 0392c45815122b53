#include "platform/gdi/PixelFill.h"

#include <algorithm>
#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace platform::gdi {

namespace {

#if defined(__x86_64__)

// The stores start at the first 32-byte boundary, so that none of them splits a line of
// the cache; the pixels before it and after the last whole store are set one by one.
__attribute__((target("avx2"))) void fillAvx2(unsigned* p, std::ptrdiff_t n, unsigned value)
{
    unsigned* const end = p + n;
    while (p < end && (reinterpret_cast<std::uintptr_t>(p) & 31) != 0)
        *p++ = value;
    const __m256i v = _mm256_set1_epi32(static_cast<int>(value));
    for (; end - p >= 16; p += 16) {
        _mm256_store_si256(reinterpret_cast<__m256i*>(p), v);
        _mm256_store_si256(reinterpret_cast<__m256i*>(p + 8), v);
    }
    while (p < end)
        *p++ = value;
}

void fillSse2(unsigned* p, std::ptrdiff_t n, unsigned value)
{
    unsigned* const end = p + n;
    while (p < end && (reinterpret_cast<std::uintptr_t>(p) & 15) != 0)
        *p++ = value;
    const __m128i v = _mm_set1_epi32(static_cast<int>(value));
    for (; end - p >= 8; p += 8) {
        _mm_store_si128(reinterpret_cast<__m128i*>(p), v);
        _mm_store_si128(reinterpret_cast<__m128i*>(p + 4), v);
    }
    while (p < end)
        *p++ = value;
}

bool hasAvx2()
{
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}

#endif

} // namespace

void FillPixels(unsigned* p, std::ptrdiff_t n, unsigned value)
{
    if (n <= 0)
        return;
#if defined(__x86_64__)
    if (hasAvx2())
        fillAvx2(p, n, value);
    else
        fillSse2(p, n, value);
#else
    std::fill_n(p, n, value);
#endif
}

} // namespace platform::gdi
