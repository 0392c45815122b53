#include "Pfunc_devvar.h"

#include "PWindowSums.h"

#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using Points = std::vector<PTPoint::PTIndexPoint>;

enum class Measure { DevSq, VarP, StdP, Var, Std };

// The squared-deviation measures over windows of N points, rounded to 32 bits. The sample
// forms (Var, Std) start one point later with N = 0 and need a window of at least two
// points. The deviations (Std, StdP) are the roots of the variances (rootsInPlace).
template <Measure M, class Sums>
float measured(const Sums& sums, std::size_t n)
{
    static_assert(M == Measure::DevSq || M == Measure::VarP || M == Measure::Var);
    const double devSq = sums.devSq(n);
    if constexpr (M == Measure::DevSq)
        return static_cast<float>(devSq);
    if constexpr (M == Measure::VarP)
        return static_cast<float>(devSq * sums.per(n));
    return static_cast<float>(devSq * sums.perLessOne(n));
}

// Each point's value v (a variance) becomes its root, or 0 for a negative v (rounding)
// or a NaN. The root of a float rounded to float is the same worked in float as in double
// (double carries more than twice the float's digits), and float's is the cheaper. Four
// roots take one instruction, which costs about what a single root does.
void rootsInPlace(PTPoint::PTIndexPoint* p, std::size_t count)
{
    std::size_t packed = 0;
#if defined(__SSE2__)
    packed = count - count % 4;
    const __m128 zero = _mm_setzero_ps();
    for (std::size_t i = 0; i < packed; i += 4) {
        auto* at = reinterpret_cast<float*>(p + i); // index, value, index, value, ...
        const __m128 lo = _mm_loadu_ps(at);
        const __m128 hi = _mm_loadu_ps(at + 4);
        // The indexes only move between lanes: their bits stay as they are.
        const __m128 indexes = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 v = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1));
        const __m128 roots = _mm_and_ps(_mm_cmpge_ps(v, zero), _mm_sqrt_ps(v));
        _mm_storeu_ps(at, _mm_unpacklo_ps(indexes, roots));
        _mm_storeu_ps(at + 4, _mm_unpackhi_ps(indexes, roots));
    }
#endif
    for (std::size_t i = packed; i < count; ++i) {
        const float v = p[i].value;
        p[i].value = v >= 0 ? std::sqrt(v) : 0.0f;
    }
}

// A deviation in two stages for the window walks (FinishBlock): each point's variance,
// then the roots of a block of points at once.
template <Measure Variance>
struct RootOfVariance {
    template <class Sums>
    float operator()(const Sums& sums, std::size_t n, std::size_t) const
    {
        return measured<Variance>(sums, n);
    }
    void finishBlock(PTPoint::PTIndexPoint* points, std::size_t count) const { rootsInPlace(points, count); }
};

template <Measure M>
std::size_t firstOf(std::uint32_t window)
{
    constexpr bool sample = M == Measure::Var || M == Measure::Std;
    return window == 0 ? (sample ? 1 : 0) : window - 1;
}

template <Measure M>
auto dispersion()
{
    if constexpr (M == Measure::Std)
        return RootOfVariance<Measure::Var>();
    else if constexpr (M == Measure::StdP)
        return RootOfVariance<Measure::VarP>();
    else
        return [](auto& sums, std::size_t n, std::size_t) { return measured<M>(sums, n); };
}

// Mean absolute deviation from the window's mean, the deviations summed afresh over the
// window at every point.
auto aveDev(const Points& in)
{
    return [&in](auto& sums, std::size_t n, std::size_t i) {
        const double mean = sums.mean(n);
        double deviations = 0;
        for (std::size_t k = i + 1 - n; k <= i; ++k)
            deviations += std::fabs(static_cast<double>(in[k].value) - mean);
        return static_cast<float>(deviations / static_cast<double>(n));
    };
}

} // namespace

bool PFunc_AveDev::Evaluate(PFuncContext& context, bool flag)
{
    PValue x;
    int count = 0;
    if (!EvaluateSeriesAndCount(context, flag, x, count))
        return false;
    const auto window = static_cast<std::uint32_t>(count);
    MapInto(x, window, window == 0 ? 0 : window - 1, aveDev(x.GetPointArray()));
    return true;
}

#define WKL_DISPERSION_EVALUATE(Class, measure, needsTwo)                                              \
    bool Class::Evaluate(PFuncContext& context, bool flag)                                            \
    {                                                                                                  \
        PValue x;                                                                                      \
        int count = 0;                                                                                 \
        if (!EvaluateSeriesAndCount(context, flag, x, count))                                          \
            return false;                                                                              \
        if (needsTwo && count == 1)                                                                    \
            return false;                                                                              \
        const auto window = static_cast<std::uint32_t>(count);                                        \
        MapInto(x, window, firstOf<measure>(window), dispersion<measure>());                           \
        return true;                                                                                   \
    }

WKL_DISPERSION_EVALUATE(PFunc_DevSq, Measure::DevSq, false)
WKL_DISPERSION_EVALUATE(PFunc_VarP, Measure::VarP, false)
WKL_DISPERSION_EVALUATE(PFunc_StdP, Measure::StdP, false)
WKL_DISPERSION_EVALUATE(PFunc_Var, Measure::Var, true)

bool PFunc_Std::Evaluate(PFuncContext& context, bool flag)
{
    std::optional<Ahead> ahead;
    ahead.swap(m_ahead);
    PValue x;
    int count = 0;
    if (!EvaluateSeriesAndCount(context, flag, x, count))
        return false;
    if (count == 1)
        return false;
    const auto window = static_cast<std::uint32_t>(count);
    const std::size_t first = firstOf<Measure::Std>(window);
    MapInto(x, window, first, dispersion<Measure::Std>(), [&](const Points& in, Points& out, auto& trail) {
        const auto pass = context.find(kPassName);
        if (ahead && pass != context.end() && pass->second.GetObjectPtr() == ahead->pass.GetObjectPtr() &&
            x.GetObjectPtr() == ahead->series.GetObjectPtr() && window == ahead->window) {
            out.swap(ahead->points);
            trail = ahead->trail;
            return;
        }
        MapWindows<true, true>(in, window, first, out, dispersion<Measure::Std>(), &trail);
    });
    return true;
}

bool PFunc_Std::WalkWithMean(const PFuncContext& context, const PValue& x, std::uint32_t window, Points& meanOut,
                             PWindowTrail<false, false>& meanTrail)
{
    const auto pass = context.find(kPassName);
    if (window < 2 || pass == context.end() || pass->second.IsEmpty())
        return false;
    Ahead ahead{pass->second, x, window, {}, {}};
    // The first output of both is at position window - 1 (firstOf).
    MapWindowPair<false, false, true, true>(x.GetPointArray(), window, window - 1, meanOut, WindowSumOrMean<true>(),
                                            meanTrail, ahead.points, dispersion<Measure::Std>(), ahead.trail);
    m_ahead = std::move(ahead);
    return true;
}
