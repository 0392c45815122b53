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

// The deviation of a variance v: its root, or 0 for a negative v (rounding) or a NaN. The
// root of a float rounded to float is the same worked in float as in double (double
// carries more than twice the float's digits), and float's is the cheaper.
float rootOf(float v)
{
    return v >= 0 ? std::sqrt(v) : 0.0f;
}

#if defined(__SSE2__)
// rootOf of four variances: four roots take one instruction, which costs about what a
// single root does.
__m128 rootsOf(__m128 v)
{
    return _mm_and_ps(_mm_cmpge_ps(v, _mm_setzero_ps()), _mm_sqrt_ps(v));
}
#endif

// Each point's value (a variance) becomes its rootOf, four at a time.
void rootsInPlace(PTPoint::PTIndexPoint* p, std::size_t count)
{
    std::size_t packed = 0;
#if defined(__SSE2__)
    packed = count - count % 4;
    for (std::size_t i = 0; i < packed; i += 4) {
        auto* at = reinterpret_cast<float*>(p + i); // index, value, index, value, ...
        const __m128 lo = _mm_loadu_ps(at);
        const __m128 hi = _mm_loadu_ps(at + 4);
        // The indexes only move between lanes: their bits stay as they are.
        const __m128 indexes = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 roots = rootsOf(_mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1)));
        _mm_storeu_ps(at, _mm_unpacklo_ps(indexes, roots));
        _mm_storeu_ps(at + 4, _mm_unpackhi_ps(indexes, roots));
    }
#endif
    for (std::size_t i = packed; i < count; ++i)
        p[i].value = rootOf(p[i].value);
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

// The sample standard deviation of a window, one point at a time.
auto deviationOneByOne()
{
    return [](auto& sums, std::size_t n, std::size_t) { return rootOf(measured<Measure::Var>(sums, n)); };
}

// The block walk of MapWindowPair for the moving average (sums without shift) beside the
// sample standard deviation (shifted sums with squares) of the same windows, in three
// loops over the block: the changes of the sums (two positions a register), the running
// sums (one dependent addition a sum and position), then the means and the deviations
// (four positions a register). Every float operation is the one slideAt(), mean(),
// measured<Var> and rootOf work at a position, in the same order, so the points are the
// same bits.
auto meanBesideDeviation(const Points& in, std::size_t window)
{
    return [&in, window](auto& sumsA, auto& sumsB, std::size_t i, std::size_t k, PTPoint::PTIndexPoint* a,
                         PTPoint::PTIndexPoint* b) {
        double runA[kAppendBlock];
        double runS[kAppendBlock];
        double runQ[kAppendBlock];
        auto stateA = sumsA.state();
        auto stateB = sumsB.state();
        const double shift = stateB.shift;
        const PTPoint::PTIndexPoint* p = in.data() + i;
        const PTPoint::PTIndexPoint* gone = p - window;
        std::size_t j = 0;
#if defined(__SSE2__)
        auto values = [](const PTPoint::PTIndexPoint* two) {
            const __m128 points = _mm_loadu_ps(reinterpret_cast<const float*>(two));
            return _mm_cvtps_pd(_mm_shuffle_ps(points, points, _MM_SHUFFLE(3, 1, 3, 1)));
        };
        const __m128d shiftB = _mm_set1_pd(shift);
        for (; j + 2 <= k; j += 2) {
            const __m128d x = values(p + j);
            const __m128d old = values(gone + j);
            // The sums without shift take x - old: (x - 0) - (old - 0) is those bits.
            _mm_storeu_pd(runA + j, _mm_sub_pd(x, old));
            const __m128d d = _mm_sub_pd(x, shiftB);
            const __m128d o = _mm_sub_pd(old, shiftB);
            _mm_storeu_pd(runS + j, _mm_sub_pd(d, o));
            _mm_storeu_pd(runQ + j, _mm_sub_pd(_mm_mul_pd(d, d), _mm_mul_pd(o, o)));
        }
#endif
        for (; j < k; ++j) {
            const double x = p[j].value;
            const double old = gone[j].value;
            runA[j] = x - old;
            const double d = x - shift;
            const double o = old - shift;
            runS[j] = d - o;
            runQ[j] = d * d - o * o;
        }
        for (j = 0; j < k; ++j) {
            stateA.s += runA[j];
            runA[j] = stateA.s;
            stateB.s += runS[j];
            runS[j] = stateB.s;
            stateB.q += runQ[j];
            runQ[j] = stateB.q;
        }
        sumsA.restore(stateA);
        sumsB.restore(stateB);
        const double perA = sumsA.per(window);
        const double perB = sumsB.per(window);
        const double lessOne = sumsB.perLessOne(window);
        j = 0;
#if defined(__SSE2__)
        const __m128d perAv = _mm_set1_pd(perA);
        const __m128d perBv = _mm_set1_pd(perB);
        const __m128d lessOnev = _mm_set1_pd(lessOne);
        auto means = [&](std::size_t at) { return _mm_cvtpd_ps(_mm_mul_pd(_mm_loadu_pd(runA + at), perAv)); };
        auto variances = [&](std::size_t at) {
            const __m128d sum = _mm_loadu_pd(runS + at);
            const __m128d devSq = _mm_sub_pd(_mm_loadu_pd(runQ + at), _mm_mul_pd(_mm_mul_pd(sum, sum), perBv));
            return _mm_cvtpd_ps(_mm_mul_pd(devSq, lessOnev));
        };
        for (; j + 4 <= k; j += 4) {
            const __m128 mean = _mm_movelh_ps(means(j), means(j + 2));
            const __m128 deviation = rootsOf(_mm_movelh_ps(variances(j), variances(j + 2)));
            // The points' indexes only move between lanes: their bits stay.
            const auto* from = reinterpret_cast<const float*>(p + j);
            const __m128 indexes = _mm_shuffle_ps(_mm_loadu_ps(from), _mm_loadu_ps(from + 4), _MM_SHUFFLE(2, 0, 2, 0));
            auto* toA = reinterpret_cast<float*>(a + j);
            auto* toB = reinterpret_cast<float*>(b + j);
            _mm_storeu_ps(toA, _mm_unpacklo_ps(indexes, mean));
            _mm_storeu_ps(toA + 4, _mm_unpackhi_ps(indexes, mean));
            _mm_storeu_ps(toB, _mm_unpacklo_ps(indexes, deviation));
            _mm_storeu_ps(toB + 4, _mm_unpackhi_ps(indexes, deviation));
        }
#endif
        for (; j < k; ++j) {
            a[j] = {p[j].index, static_cast<float>(runA[j] * perA)};
            b[j] = {p[j].index, rootOf(static_cast<float>((runQ[j] - runS[j] * runS[j] * perB) * lessOne))};
        }
    };
}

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
    const Points& in = x.GetPointArray();
    MapWindowPair<false, false, true, true>(in, window, window - 1, meanOut, WindowSumOrMean<true>(), meanTrail,
                                            ahead.points, deviationOneByOne(), ahead.trail,
                                            meanBesideDeviation(in, window));
    m_ahead = std::move(ahead);
    return true;
}
