/*
 * Clears the upper halves of the AVX registers when the processor has AVX, asking for that once
 * and remembering the answer; on other architectures the call does nothing.
 */
#include "platform/base/VectorState.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace platform {

#if defined(__x86_64__)
namespace {

bool hasAvx()
{
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx") != 0;
    }();
    return has;
}

__attribute__((target("avx"), noinline)) void zeroUpper()
{
    _mm256_zeroupper();
}

} // namespace
#endif

void ClearUpperVectorState()
{
#if defined(__x86_64__)
    if (hasAvx())
        zeroUpper();
#endif
}

} // namespace platform
