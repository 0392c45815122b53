/*
 * Evaluates the operators of a formula: negation, logical not, the two-operand arithmetic,
 * comparison and logic operators, and the conditional. The two-operand Evaluate sorts its operands
 * by run-time type and asks small virtual operations for the answer; false from one of them means
 * that the operator has no such operation or no result for these values. Series are joined bar by
 * bar in template loops with the operation inlined, in SSE2 registers where that is possible. A
 * recalculation asks PointwiseOutput for the first changed bar and works from there on.
 */
#include "Pcommonfunc.h"

#include "PPointOps.h"
#include "Pfunc_sumavr.h"

#include <climits>
#include <cstdint>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using Points = std::vector<PTPoint::PTIndexPoint>;
using Flags = std::vector<PTBoolPoint>;

// Half-width of the band in which a float divisor counts as zero and two floats count as equal. A
// divisor of 1e-11 is refused, one of 1e-9 divides.
constexpr long double kTolerance = 1e-10L;

// A 64-bit integer result that fits in 32 bits; otherwise the int operation does not
// answer and the operator falls back to floats.
bool fitInt(std::int64_t value, int& out)
{
    // The callers widen one operand to 64 bits first, so the sum, difference or product of two
    // ints cannot overflow before this test. 2000000000 + 2000000000 gives 4000000000, which is
    // above INT_MAX: the answer is false and the caller goes on to its float operation.
    if (value < INT_MIN || value > INT_MAX)
        return false;
    out = static_cast<int>(value);
    return true;
}

// Expects a number: GetFloat throws for any other type. An int beyond 24 bits may be rounded, as
// 16777217 becomes 16777216.
float asFloat(const PValue& v)
{
    return v.IsInt() ? static_cast<float>(v.GetInt()) : v.GetFloat();
}

} // namespace

bool PFunc_Minus::Evaluate(PFuncContext& context, bool flag)
{
    if (m_args.size() != 1)
        return false;
    PValue* x = EvaluateArg(0, context, flag);
    if (x == nullptr)
        return false;
    if (x->IsInt()) {
        // The negation of the smallest int has no int; the operator fails instead of
        // overflowing.
        if (x->GetInt() == INT_MIN)
            return false;
        m_result.SetInt(-x->GetInt());
    } else if (x->IsFloat()) {
        m_result.SetFloat(-x->GetFloat());
    } else if (x->IsPointArray()) {
        // The copy shares the series and keeps it alive while the output is set up, so `in` stays
        // valid even if the holder behind x gets another value.
        PValue keep = *x;
        const Points& in = keep.GetPointArray();
        int from = 0;
        // PointwiseOutput sets `from`, the bar from which points have to be written again, and the
        // loop appends from that bar's position. Points of earlier bars are already in `out`,
        // which is why the room reserved is for the whole series.
        Points& out = PointwiseOutput<PTPoint::PTIndexPoint>(1, from);
        ReserveAtLeast(out, in.size());
        for (std::size_t i = PositionOfBar(in, from); i < in.size(); ++i)
            out.push_back({in[i].index, -in[i].value});
    } else {
        return false;
    }
    return true;
}

// Takes a flag or a flag series only. A number is not read as a flag: it makes the operator fail,
// as does an empty value.
bool PFunc_Not::Evaluate(PFuncContext& context, bool flag)
{
    if (m_args.size() != 1)
        return false;
    PValue* x = EvaluateArg(0, context, flag);
    if (x == nullptr)
        return false;
    if (x->IsBool()) {
        m_result.SetBool(!x->GetBool());
    } else if (x->IsBoolArray()) {
        PValue keep = *x;
        const Flags& in = keep.GetBoolArray();
        int from = 0;
        Flags& out = PointwiseOutput<PTBoolPoint>(1, from);
        ReserveAtLeast(out, in.size());
        for (std::size_t i = PositionOfBar(in, from); i < in.size(); ++i)
            out.push_back({in[i].index, !in[i].value});
    } else {
        return false;
    }
    return true;
}

// The defaults stand for "no such operation". Evaluate relies on them twice: it tries the next
// kind of operation after a false, and it probes an operator with fixed operands to learn whether
// it compares, calculates or combines flags.
bool PFunc_Calc::IntOp(int, int, int&) const { return false; }
bool PFunc_Calc::IntCompare(int, int, bool&) const { return false; }
bool PFunc_Calc::FloatOp(float, float, float&) const { return false; }
bool PFunc_Calc::FloatCompare(float, float, bool&) const { return false; }
bool PFunc_Calc::BoolOp(bool, bool, bool&) const { return false; }

namespace {

// The operator loops over series, the operation inlined. They write through a pointer
// into room made first and cut the series to what was written at the end.
template <class Point>
Point* makeRoom(std::vector<Point>& out, std::size_t more, std::size_t& kept)
{
    // Points already in the series stay in front: with 3 points there and room for 5 more, the
    // size becomes 8 and the pointer returned is to position 3. It is valid only until the series
    // grows again.
    kept = out.size();
    ReserveAtLeast(out, kept + more);
    out.resize(kept + more);
    return out.data() + kept;
}

template <class Point>
void cutAt(std::vector<Point>& out, const Point* end)
{
    // The end pointer must point into this same series, with no reallocation since makeRoom. Its
    // distance from the start is the count of kept and written points together.
    out.resize(static_cast<std::size_t>(end - out.data()));
}

#if defined(__SSE2__)
// Sums, differences and products of two points a register, for the loops below: the
// register holds two points (index, value, index, value), and the float operation on a
// value lane gives the bits of the same operation on one float. The index lanes are
// cleared before the operation (an index read as a float is a subnormal, slow to work
// with) and taken from the first series' points after it.
template <class Op>
struct PackedOp {
    // An operation without a specialization goes through the scalar loops. These can leave a point
    // out when the operation refuses it, while the packed loops write a result for every lane, so
    // only operations that always answer belong here.
    static constexpr bool kHas = false;
};
template <>
struct PackedOp<point_ops::AddOp> {
    static constexpr bool kHas = true;
    static __m128 apply(__m128 a, __m128 b) { return _mm_add_ps(a, b); }
};
template <>
struct PackedOp<point_ops::SubOp> {
    static constexpr bool kHas = true;
    static __m128 apply(__m128 a, __m128 b) { return _mm_sub_ps(a, b); }
};
template <>
struct PackedOp<point_ops::MulOp> {
    static constexpr bool kHas = true;
    static __m128 apply(__m128 a, __m128 b) { return _mm_mul_ps(a, b); }
};

// The value lanes of a register of two points.
inline __m128 valueLanes()
{
    // The arguments run from the highest lane to the lowest, so lanes 1 and 3 are all ones and
    // lanes 0 and 2 are zero. This rests on a point being a 4-byte index followed by a 4-byte
    // float.
    return _mm_castsi128_ps(_mm_set_epi32(-1, 0, -1, 0));
}

// The indexes of `points` with `values` (zero in the index lanes: 0 + 0, 0 - 0 and
// 0 * 0 are all +0) in the value lanes.
inline void storePair(PTPoint::PTIndexPoint* out, __m128 points, __m128 values)
{
    // The OR only joins the halves, so a bit left in an index lane of `values` would change the
    // index written.
    _mm_storeu_ps(reinterpret_cast<float*>(out), _mm_or_ps(_mm_andnot_ps(valueLanes(), points), values));
}

// Reads p[0] and p[1], so two points must remain; the loops test this before each load. The load
// is unaligned because a walk may start at any position of a series.
inline __m128 loadPair(const PTPoint::PTIndexPoint* p)
{
    return _mm_loadu_ps(reinterpret_cast<const float*>(p));
}
#endif

// Works op on the points p[k, k + m) and the number, two points a register; answers the
// first position left for the scalar loop.
template <class Op>
std::size_t mapNumberPacked(const PTPoint::PTIndexPoint* p, std::size_t k, std::size_t m, float number,
                            bool seriesFirst, PTPoint::PTIndexPoint* o)
{
#if defined(__SSE2__)
    if constexpr (PackedOp<Op>::kHas) {
        // i counts positions of p, while o is already at the place for position k. With k = 0 and
        // m = 7 the first loop takes positions 0 to 3, the second 4 and 5, and the answer 6 leaves
        // one point to the scalar loop.
        std::size_t i = k;
        // Four points a step: their values gathered into one register, their indexes only
        // moved between lanes (their bits stay).
        const __m128 all = _mm_set1_ps(number);
        for (; i + 4 <= k + m; i += 4, o += 4) {
            const __m128 p0 = loadPair(p + i);
            const __m128 p1 = loadPair(p + i + 2);
            // From (i0, v0, i1, v1) and (i2, v2, i3, v3) the two shuffles make (i0, i1, i2, i3)
            // and (v0, v1, v2, v3). The unpacks below interleave indexes and results again, the
            // low halves giving the first two points and the high halves the last two.
            const __m128 indexes = _mm_shuffle_ps(p0, p1, _MM_SHUFFLE(2, 0, 2, 0));
            const __m128 v = _mm_shuffle_ps(p0, p1, _MM_SHUFFLE(3, 1, 3, 1));
            const __m128 r = seriesFirst ? PackedOp<Op>::apply(v, all) : PackedOp<Op>::apply(all, v);
            _mm_storeu_ps(reinterpret_cast<float*>(o), _mm_unpacklo_ps(indexes, r));
            _mm_storeu_ps(reinterpret_cast<float*>(o + 2), _mm_unpackhi_ps(indexes, r));
        }
        const __m128 mask = valueLanes();
        // The number is cleared in the index lanes too. Otherwise an addition would leave the
        // number there, and storePair would mix its bits into the indexes.
        const __m128 b = _mm_and_ps(all, mask);
        for (; i + 2 <= k + m; i += 2, o += 2) {
            const __m128 a = loadPair(p + i);
            const __m128 v = _mm_and_ps(a, mask);
            storePair(o, a, seriesFirst ? PackedOp<Op>::apply(v, b) : PackedOp<Op>::apply(b, v));
        }
        return i;
    }
#endif
    (void)p;
    (void)m;
    (void)number;
    (void)seriesFirst;
    (void)o;
    // No point was taken, so the scalar loop does the whole block.
    return k;
}

// Appends op applied to each point from position `from` on and the number, in the operand order
// that seriesFirst gives: for a subtraction, series - 5 or 5 - series. AppendInBlocks gets back
// from the callback how many points of the block were filled, which may be fewer than m.
template <class Op>
void mapSeriesNumber(const Points& s, std::size_t from, float number, bool seriesFirst, Points& out, Op op)
{
    const std::size_t n = s.size();
    if (from >= n)
        return;
    const PTPoint::PTIndexPoint* p = s.data() + from;
    AppendInBlocks(out, n - from, [&](std::size_t k, std::size_t m, PTPoint::PTIndexPoint* block) {
        const std::size_t packed = mapNumberPacked<Op>(p, k, m, number, seriesFirst, block);
        // The packed loops leave no point out, so exactly packed - k places of the block are
        // filled.
        PTPoint::PTIndexPoint* o = block + (packed - k);
        float v = 0;
        if (seriesFirst) {
            for (std::size_t i = packed; i < k + m; ++i) {
                // The point is written in any case, but o moves on only when op answered. If op
                // refuses the second of three points, the third overwrites its place and the block
                // ends with two points. This saves a branch for each point.
                const bool ok = op(p[i].value, number, v);
                *o = {p[i].index, v};
                o += ok;
            }
        } else {
            for (std::size_t i = packed; i < k + m; ++i) {
                const bool ok = op(number, p[i].value, v);
                *o = {p[i].index, v};
                o += ok;
            }
        }
        return static_cast<std::size_t>(o - block);
    });
}

// True when the points from position i on sit on consecutive bars.
bool consecutive(const Points& s, std::size_t i)
{
    // Compares the distance in bars with the distance in positions, which is enough because
    // indexes ascend without repeats. Bars 10, 11, 13 from position 0 span 3 bars in 2 steps, so
    // the answer is false; from position 2 it is true. A start at or past the end is tested first,
    // so back() is not called on an empty series.
    return i >= s.size() || s.back().index - s[i].index == static_cast<std::int64_t>(s.size() - 1 - i);
}

// Joins two series on their common bars, from position i of x and j of y on, and appends op's
// results; a bar that only one of them has gives no point. Series without gaps take a fast path by
// position, others a merge by index. Point and Value choose between float results and flags.
template <class Point, class Value, class Op>
void mapSeries(const Points& x, std::size_t i, const Points& y, std::size_t j, std::vector<Point>& out, Op op)
{
    const std::size_t nx = x.size();
    const std::size_t ny = y.size();
    if (i >= nx || j >= ny)
        return;
    if (consecutive(x, i) && consecutive(y, j)) {
        // Both on consecutive bars: the common bars pair up position by position.
        const std::int64_t start = std::max(x[i].index, y[j].index);
        const std::int64_t end = std::min(x[nx - 1].index, y[ny - 1].index);
        if (start > end)
            return;
        // Moves both pointers to the first common bar. For x on bars 10 to 14 and y on bars 12 to
        // 16, start is 12 and end is 14: a moves on by 2, b stays, and 3 points are worked. From
        // here a[q] and b[q] are on the same bar.
        const PTPoint::PTIndexPoint* a = x.data() + i + (start - x[i].index);
        const PTPoint::PTIndexPoint* b = y.data() + j + (start - y[j].index);
        AppendInBlocks(out, static_cast<std::size_t>(end - start + 1), [&](std::size_t k, std::size_t m, Point* block) {
            Point* o = block;
            std::size_t q = k;
#if defined(__SSE2__)
            // The packed form writes float points, so comparisons, whose output is flags, skip it.
            // The scalar loop after it does an odd last point, or the whole block when there is no
            // packed form.
            if constexpr (std::is_same_v<Point, PTPoint::PTIndexPoint> && PackedOp<Op>::kHas) {
                const __m128 mask = valueLanes();
                for (; q + 2 <= k + m; q += 2, o += 2) {
                    const __m128 pa = loadPair(a + q);
                    storePair(o, pa, PackedOp<Op>::apply(_mm_and_ps(pa, mask), _mm_and_ps(loadPair(b + q), mask)));
                }
            }
#endif
            for (; q < k + m; ++q) {
                Value v{};
                const bool ok = op(a[q].value, b[q].value, v);
                *o = {a[q].index, v};
                o += ok;
            }
            return static_cast<std::size_t>(o - block);
        });
        return;
    }
    std::size_t kept = 0;
    // Each output uses up one point of both series, so the shorter remainder bounds the count. The
    // room is made once because o points into the series during the whole merge.
    Point* o = makeRoom(out, std::min(nx - i, ny - j), kept);
    while (i < nx && j < ny) {
        const std::int32_t xi = x[i].index;
        const std::int32_t yj = y[j].index;
        // The side on the earlier bar moves on alone, since the other has no point there. Bars 1,
        // 3, 4 against 1, 2, 4 give results for bars 1 and 4.
        if (xi < yj) {
            ++i;
        } else if (yj < xi) {
            ++j;
        } else {
            Value v{};
            const bool ok = op(x[i].value, y[j].value, v);
            *o = {xi, v};
            o += ok;
            ++i;
            ++j;
        }
    }
    cutAt(out, o);
}

// mapSeries of two operators over the same operands on consecutive bars from their first
// points on, in one loop that reads each pair of points once: outA and outB get the points
// each operator's own mapSeries writes. False, with nothing written, for operands on other
// bars.
template <class OpA, class OpB>
bool mapSeriesTwice(const Points& x, const Points& y, Points& outA, Points& outB, OpA opA, OpB opB)
{
    // An empty operand, like operands without a common bar below, answers true: both results are
    // then empty, which is what mapSeries would give. False is kept for series with gaps, and the
    // caller then has to take the ordinary way.
    if (x.empty() || y.empty())
        return true;
    if (!consecutive(x, 0) || !consecutive(y, 0))
        return false;
    const std::int64_t start = std::max(x.front().index, y.front().index);
    const std::int64_t end = std::min(x.back().index, y.back().index);
    if (start > end)
        return true;
    const PTPoint::PTIndexPoint* a = x.data() + (start - x.front().index);
    const PTPoint::PTIndexPoint* b = y.data() + (start - y.front().index);
    const auto n = static_cast<std::size_t>(end - start + 1);
    ReserveAtLeast(outA, outA.size() + n);
    ReserveAtLeast(outB, outB.size() + n);
    PTPoint::PTIndexPoint blockA[kAppendBlock];
    PTPoint::PTIndexPoint blockB[kAppendBlock];
    for (std::size_t k = 0; k < n; k += kAppendBlock) {
        const std::size_t m = std::min(kAppendBlock, n - k);
        PTPoint::PTIndexPoint* oa = blockA;
        PTPoint::PTIndexPoint* ob = blockB;
        std::size_t q = k;
#if defined(__SSE2__)
        // Both operations need a packed form, as they share the loads and the loop counter.
        if constexpr (PackedOp<OpA>::kHas && PackedOp<OpB>::kHas) {
            // Four points a step: the values of both operands gathered into one register
            // each, the first operand's indexes only moved between lanes (their bits stay).
            for (; q + 4 <= k + m; q += 4, oa += 4, ob += 4) {
                const __m128 a0 = loadPair(a + q);
                const __m128 a1 = loadPair(a + q + 2);
                const __m128 indexes = _mm_shuffle_ps(a0, a1, _MM_SHUFFLE(2, 0, 2, 0));
                const __m128 va = _mm_shuffle_ps(a0, a1, _MM_SHUFFLE(3, 1, 3, 1));
                const __m128 vb = _mm_shuffle_ps(loadPair(b + q), loadPair(b + q + 2), _MM_SHUFFLE(3, 1, 3, 1));
                const __m128 ra = PackedOp<OpA>::apply(va, vb);
                const __m128 rb = PackedOp<OpB>::apply(va, vb);
                _mm_storeu_ps(reinterpret_cast<float*>(oa), _mm_unpacklo_ps(indexes, ra));
                _mm_storeu_ps(reinterpret_cast<float*>(oa + 2), _mm_unpackhi_ps(indexes, ra));
                _mm_storeu_ps(reinterpret_cast<float*>(ob), _mm_unpacklo_ps(indexes, rb));
                _mm_storeu_ps(reinterpret_cast<float*>(ob + 2), _mm_unpackhi_ps(indexes, rb));
            }
            const __m128 mask = valueLanes();
            for (; q + 2 <= k + m; q += 2, oa += 2, ob += 2) {
                const __m128 pa = loadPair(a + q);
                const __m128 va = _mm_and_ps(pa, mask);
                const __m128 vb = _mm_and_ps(loadPair(b + q), mask);
                storePair(oa, pa, PackedOp<OpA>::apply(va, vb));
                storePair(ob, pa, PackedOp<OpB>::apply(va, vb));
            }
        }
#endif
        // Each output has its own write pointer, so one operation may refuse a bar that the other
        // answers. The blocks can then end with different lengths, and each is appended up to its
        // own end.
        for (; q < k + m; ++q) {
            float v = 0;
            bool ok = opA(a[q].value, b[q].value, v);
            *oa = {a[q].index, v};
            oa += ok;
            ok = opB(a[q].value, b[q].value, v);
            *ob = {a[q].index, v};
            ob += ok;
        }
        outA.insert(outA.end(), blockA, oa);
        outB.insert(outB.end(), blockB, ob);
    }
    return true;
}

template <class Op>
void compareSeriesNumber(const Points& s, std::size_t from, float number, bool seriesFirst, Flags& out, Op op)
{
    if (from >= s.size())
        return;
    const PTPoint::PTIndexPoint* p = s.data() + from;
    AppendInBlocks(out, s.size() - from, [&](std::size_t k, std::size_t m, PTBoolPoint* block) {
        PTBoolPoint* o = block;
        for (std::size_t i = k; i < k + m; ++i) {
            bool f = false;
            // The order decides the meaning for an ordering comparison: series > 7 is not 7 >
            // series.
            const bool ok = seriesFirst ? op(p[i].value, number, f) : op(number, p[i].value, f);
            *o = {p[i].index, f};
            o += ok;
        }
        return static_cast<std::size_t>(o - block);
    });
}

using point_ops::AddOp;
using point_ops::DivOp;
using point_ops::MulOp;
using point_ops::SubOp;

} // namespace

// The general loop reaches the operation through the virtual FloatOp at each point, and the lambda
// has no packed form. An operator that does not override this still works, only slower.
void PFunc_Calc::MapSeriesNumber(const Points& series, std::size_t from, float number, bool seriesFirst,
                                 Points& out) const
{
    mapSeriesNumber(series, from, number, seriesFirst, out,
                    [this](float a, float b, float& v) { return FloatOp(a, b, v); });
}

void PFunc_Calc::CompareSeriesNumber(const Points& series, std::size_t from, float number, bool seriesFirst,
                                     Flags& out) const
{
    compareSeriesNumber(series, from, number, seriesFirst, out,
                        [this](float a, float b, bool& f) { return FloatCompare(a, b, f); });
}

void PFunc_Calc::MapSeries(const Points& x, std::size_t i, const Points& y, std::size_t j, Points& out) const
{
    mapSeries<PTPoint::PTIndexPoint, float>(x, i, y, j, out,
                                            [this](float a, float b, float& v) { return FloatOp(a, b, v); });
}

// False tells Evaluate to use MapSeries on the same output, so an override that answers false must
// leave `out` as it was.
bool PFunc_Calc::MapSeriesInFull(const PFuncContext&, const PValue&, const PValue&, Points&)
{
    return false;
}

void PFunc_Calc::CompareSeries(const Points& x, std::size_t i, const Points& y, std::size_t j, Flags& out) const
{
    mapSeries<PTBoolPoint, bool>(x, i, y, j, out,
                                 [this](float a, float b, bool& f) { return FloatCompare(a, b, f); });
}

// Gives a class its own series loops with the operation as a type, so that it is inlined and can
// select the packed form. The operation type and the class's FloatOp stand for the same
// calculation: change them together, or a number and a series would give different results.
#define WKL_TYPED_SERIES_LOOPS(Class, Op)                                                               \
    void Class::MapSeriesNumber(const Points& series, std::size_t from, float number, bool seriesFirst, \
                                Points& out) const                                                      \
    {                                                                                                   \
        mapSeriesNumber(series, from, number, seriesFirst, out, Op());                                  \
    }                                                                                                   \
    void Class::MapSeries(const Points& x, std::size_t i, const Points& y, std::size_t j, Points& out) const \
    {                                                                                                   \
        mapSeries<PTPoint::PTIndexPoint, float>(x, i, y, j, out, Op());                                 \
    }

WKL_TYPED_SERIES_LOOPS(PFunc_Add, AddOp)
WKL_TYPED_SERIES_LOOPS(PFunc_Sub, SubOp)
WKL_TYPED_SERIES_LOOPS(PFunc_Mul, MulOp)
WKL_TYPED_SERIES_LOOPS(PFunc_Div, DivOp)

#define WKL_TYPED_COMPARE_LOOPS(Class, Op)                                                              \
    void Class::CompareSeriesNumber(const Points& series, std::size_t from, float number, bool seriesFirst, \
                                    Flags& out) const                                                   \
    {                                                                                                   \
        compareSeriesNumber(series, from, number, seriesFirst, out, point_ops::Op());                   \
    }                                                                                                   \
    void Class::CompareSeries(const Points& x, std::size_t i, const Points& y, std::size_t j, Flags& out) const \
    {                                                                                                   \
        mapSeries<PTBoolPoint, bool>(x, i, y, j, out, point_ops::Op());                                 \
    }

WKL_TYPED_COMPARE_LOOPS(PFunc_Greater, GreaterOp)
WKL_TYPED_COMPARE_LOOPS(PFunc_NotGreater, NotGreaterOp)
WKL_TYPED_COMPARE_LOOPS(PFunc_Less, LessOp)
WKL_TYPED_COMPARE_LOOPS(PFunc_NotLess, NotLessOp)

bool PFunc_Calc::Evaluate(PFuncContext& context, bool flag)
{
    // Operand kinds are tried in order: two ints, two numbers, series with a number or a series,
    // then flags in the same combinations. A mix that no branch takes, such as a number with a
    // flag, reaches the false at the end.
    if (m_args.size() != 2)
        return false;
    PValue* left = nullptr;
    PValue* right = nullptr;
    // Negative means not yet known. The test is made at the first evaluation and its answer is
    // kept, so it holds only while the operands stay the same nodes.
    if (m_pairable < 0)
        m_pairable = PFunc_DES_MA::Pairable(*m_args[0], *m_args[1]) ? 1 : 0;
    if (m_pairable == 1) {
        // Two smoothings (a difference of averages): walked side by side.
        PSmoothedDifference difference;
        difference.smoothing = m_smoothingAlongside;
        difference.spread = m_spreadAlongside;
        EvaluateArgPair(0, 1, context, flag, left, right, difference.smoothing != nullptr ? &difference : nullptr);
        // The path number 7 is also the one used below for two series with a float result, so this
        // result counts as written by that branch.
        if (difference.walked && left != nullptr && right != nullptr) {
            // The walk wrote the difference of both whole results point by point, which
            // is what the series loop below writes for them: a new series, as nothing
            // of the previous one can be kept.
            SetPath(7);
            m_result = difference.result;
            return true;
        }
    } else {
        left = EvaluateArg(0, context, flag);
        right = EvaluateArg(1, context, flag);
    }
    if (left == nullptr || right == nullptr)
        return false;
    // Hold the operands: the result below may be the object one of them shared.
    const PValue a = *left;
    const PValue b = *right;

    bool unused = false;
    // Whether IntCompare answers at all marks the operator as a comparison. The series branches
    // need to know this before they choose a flag or a float output.
    const bool comparison = IntCompare(0, 0, unused);

    if (a.IsInt() && b.IsInt()) {
        bool flagOut = false;
        int intOut = 0;
        float floatOut = 0;
        // Comparison first, then an exact int result, then floats. For a division, 6 / 2 gives the
        // int 3, while 7 / 2 is refused by IntOp because of its remainder and becomes the float
        // 3.5. A division by 0 is refused by both operations and the operator fails.
        if (IntCompare(a.GetInt(), b.GetInt(), flagOut))
            m_result.SetBool(flagOut);
        else if (IntOp(a.GetInt(), b.GetInt(), intOut))
            m_result.SetInt(intOut);
        else if (FloatOp(static_cast<float>(a.GetInt()), static_cast<float>(b.GetInt()), floatOut))
            m_result.SetFloat(floatOut);
        else
            return false;
        return true;
    }
    if (a.IsNumber() && b.IsNumber()) {
        bool flagOut = false;
        float floatOut = 0;
        if (FloatCompare(asFloat(a), asFloat(b), flagOut))
            m_result.SetBool(flagOut);
        else if (FloatOp(asFloat(a), asFloat(b), floatOut))
            m_result.SetFloat(floatOut);
        else
            return false;
        return true;
    }

    // Series: every output point comes from the operands' points of its bar, so a
    // recalculation continues the previous output from the first changed bar.
    const bool aSeries = a.IsPointArray();
    const bool bSeries = b.IsPointArray();
    if ((a.IsNumber() && bSeries) || (aSeries && b.IsNumber())) {
        const float number = asFloat(aSeries ? b : a);
        const Points& series = (aSeries ? a : b).GetPointArray();
        int from = 0;
        if (comparison) {
            Flags& out = PointwiseOutput<PTBoolPoint>(aSeries ? 2 : 3, from);
            CompareSeriesNumber(series, PositionOfBar(series, from), number, aSeries, out);
            return true;
        }
        // Asks whether the operator calculates at all. The operands are 1 and 1 because every
        // arithmetic operation here has an int answer for them; a division would refuse 0 and 0.
        int probe = 0;
        if (!IntOp(1, 1, probe))
            return false;
        // The side of the series is part of the path number, since series - 5 and 5 - series are
        // different results. The comparisons do the same with 2 and 3, the flag series with 8 and
        // 9.
        Points& out = PointwiseOutput<PTPoint::PTIndexPoint>(aSeries ? 4 : 5, from);
        MapSeriesNumber(series, PositionOfBar(series, from), number, aSeries, out);
        return true;
    }
    if (aSeries && bSeries) {
        const Points& x = a.GetPointArray();
        const Points& y = b.GetPointArray();
        int probe = 0;
        if (!comparison && !IntOp(1, 1, probe))
            return false;
        int from = 0;
        if (comparison) {
            Flags& out = PointwiseOutput<PTBoolPoint>(6, from);
            CompareSeries(x, PositionOfBar(x, from), y, PositionOfBar(y, from), out);
        } else {
            Points& out = PointwiseOutput<PTPoint::PTIndexPoint>(7, from);
            // The shortcut delivers the whole result, so it is tried only when no earlier points
            // are kept in `out`. In a partial recalculation its points would come on top of the
            // kept ones.
            if (from != kChangedAll || !MapSeriesInFull(context, a, b, out))
                MapSeries(x, PositionOfBar(x, from), y, PositionOfBar(y, from), out);
        }
        return true;
    }

    if (a.IsBool() && b.IsBool()) {
        bool f = false;
        if (!BoolOp(a.GetBool(), b.GetBool(), f))
            return false;
        m_result.SetBool(f);
        return true;
    }
    const bool aFlags = a.IsBoolArray();
    const bool bFlags = b.IsBoolArray();
    if ((a.IsBool() && bFlags) || (aFlags && b.IsBool())) {
        const bool single = (aFlags ? b : a).GetBool();
        const Flags& series = (aFlags ? a : b).GetBoolArray();
        bool probe = false;
        // An operator without a flag operation fails only if there is a point to work on; an empty
        // series gives an empty flag series.
        if (!BoolOp(false, false, probe))
            return series.empty() ? (m_result.NewBoolArray(), true) : false;
        int from = 0;
        Flags& out = PointwiseOutput<PTBoolPoint>(aFlags ? 8 : 9, from);
        const std::size_t start = PositionOfBar(series, from);
        // Every point of the series gives one flag. The answer of BoolOp is not tested in the
        // loop, as the probe above has shown that the operator has this operation.
        ReserveAtLeast(out, out.size() + (series.size() - start));
        for (std::size_t i = start; i < series.size(); ++i) {
            const auto& p = series[i];
            bool f = false;
            (void)(aFlags ? BoolOp(p.value, single, f) : BoolOp(single, p.value, f));
            out.push_back({p.index, f});
        }
        return true;
    }
    if (aFlags && bFlags) {
        const Flags& x = a.GetBoolArray();
        const Flags& y = b.GetBoolArray();
        bool probe = false;
        if (!BoolOp(false, false, probe)) {
            // An operation without an answer fails at the first common bar.
            std::size_t i = 0;
            std::size_t j = 0;
            while (i < x.size() && j < y.size() && x[i].index != y[j].index)
                x[i].index < y[j].index ? ++i : ++j;
            if (i < x.size() && j < y.size())
                return false;
            m_result.NewBoolArray();
            return true;
        }
        int from = 0;
        Flags& out = PointwiseOutput<PTBoolPoint>(10, from);
        std::size_t i = PositionOfBar(x, from);
        std::size_t j = PositionOfBar(y, from);
        // The same merge as for float series: only bars present on both sides give a flag, and the
        // side on the earlier bar moves on.
        while (i < x.size() && j < y.size()) {
            if (x[i].index < y[j].index) {
                ++i;
            } else if (y[j].index < x[i].index) {
                ++j;
            } else {
                bool f = false;
                (void)BoolOp(x[i].value, y[j].value, f);
                out.push_back({x[i].index, f});
                ++i;
                ++j;
            }
        }
        return true;
    }
    return false;
}

bool PFunc_Add::IntOp(int a, int b, int& out) const { return fitInt(std::int64_t(a) + b, out); }
bool PFunc_Add::FloatOp(float a, float b, float& out) const
{
    // Rounding the wider sum to float gives the same bits as adding the two floats directly, as
    // IEEE arithmetic guarantees for an intermediate of 53 or more bits. Scalar results therefore
    // agree with those of the packed loops.
    out = static_cast<float>(static_cast<long double>(a) + b);
    return true;
}

void PFunc_Add::SetDifferenceAlongside(const PFuncPtr& node)
{
    // The counted pointer keeps the node alive for as long as the plain typed pointer beside it is
    // used. A node that is not a PFunc_Sub leaves the typed pointer null, and the sum is then
    // worked alone.
    m_differenceNode = node;
    m_difference = node != nullptr ? dynamic_cast<PFunc_Sub*>(node.Get()) : nullptr;
}

bool PFunc_Add::MapSeriesInFull(const PFuncContext& context, const PValue& a, const PValue& b, Points& out)
{
    const auto pass = context.find(kPassName);
    // Without a pass object in the context the differences could not be tied to this evaluation,
    // so none are worked ahead.
    if (m_difference == nullptr || pass == context.end() || pass->second.IsEmpty())
        return false;
    Points points;
    // One walk over the operands writes the sums to `out` and the differences to `points`. On
    // false nothing was written, and Evaluate can go on with the same output.
    if (!mapSeriesTwice(a.GetPointArray(), b.GetPointArray(), out, points, AddOp(), SubOp()))
        return false;
    m_difference->SetPointsAhead(pass->second, a, b, std::move(points));
    return true;
}

void PFunc_Sub::SetPointsAhead(const PValue& pass, const PValue& a, const PValue& b, Points&& points)
{
    // The pass and both operands are held, not just their addresses. Their objects stay alive
    // until the points are taken or replaced, so no new object can get the same address and be
    // mistaken for one of them.
    m_ahead = Ahead{pass, a, b, std::move(points)};
}

bool PFunc_Sub::MapSeriesInFull(const PFuncContext& context, const PValue& a, const PValue& b, Points& out)
{
    std::optional<Ahead> ahead;
    // Taking the points out of the member first makes them usable once: whether they fit or not,
    // they are gone after this call.
    ahead.swap(m_ahead);
    const auto pass = context.find(kPassName);
    // The points fit only if the pass and both operands are the very same objects in the same
    // order; equal content is not enough. If this node is evaluated before the sum, there is
    // nothing to take and it works its own loop.
    if (!ahead || pass == context.end() || pass->second.GetObjectPtr() != ahead->pass.GetObjectPtr() ||
        a.GetObjectPtr() != ahead->a.GetObjectPtr() || b.GetObjectPtr() != ahead->b.GetObjectPtr())
        return false;
    out.swap(ahead->points);
    return true;
}

bool PFunc_Sub::IntOp(int a, int b, int& out) const { return fitInt(std::int64_t(a) - b, out); }
void PFunc_Sub::SetSmoothingAlongside(const PFuncPtr& node)
{
    // The node is held to keep the plain pointer valid. Evaluate reads that pointer when its
    // operands are two smoothings; null means that no difference is asked from the paired walk.
    m_smoothingNode = node;
    m_smoothingAlongside = node != nullptr ? node->AsSmoothing() : nullptr;
}
void PFunc_Sub::SetSpreadAlongside(const PFuncPtr& node)
{
    m_spreadNode = node;
    m_spreadAlongside = node != nullptr ? dynamic_cast<PFunc_Sub*>(node.Get()) : nullptr;
}
bool PFunc_Sub::FloatOp(float a, float b, float& out) const
{
    out = static_cast<float>(static_cast<long double>(a) - b);
    return true;
}

bool PFunc_Mul::IntOp(int a, int b, int& out) const { return fitInt(std::int64_t(a) * b, out); }
bool PFunc_Mul::FloatOp(float a, float b, float& out) const
{
    // The product of two 24-bit significands needs at most 48 bits, so it is exact in long double
    // and rounded only once, to float.
    out = static_cast<float>(static_cast<long double>(a) * b);
    return true;
}

bool PFunc_Div::IntOp(int a, int b, int& out) const
{
    if (b == 0)
        return false;
    // The one quotient that has no int: fall back to floats.
    if (a == INT_MIN && b == -1)
        return false;
    // The quotient is written even when a remainder makes the answer false, so `out` counts only
    // after true.
    out = a / b;
    return a % b == 0;
}
bool PFunc_Div::FloatOp(float a, float b, float& out) const
{
    // Refuses a divisor inside the tolerance band, on either side of zero. For two numbers this
    // makes the whole operator fail instead of giving an infinity.
    if (-kTolerance < b && b < kTolerance)
        return false;
    out = static_cast<float>(static_cast<long double>(a) / b);
    return true;
}

bool PFunc_Equal::IntCompare(int a, int b, bool& out) const { out = a == b; return true; }
bool PFunc_Equal::FloatCompare(float a, float b, bool& out) const
{
    // The band matters only for small values. Just above 1, neighbouring floats are about 1.2e-7
    // apart, so there only identical floats are equal, while 1e-11 and 2e-11 count as equal.
    const long double d = static_cast<long double>(a) - b;
    out = -kTolerance < d && d < kTolerance;
    return true;
}

bool PFunc_NotEqual::IntCompare(int a, int b, bool& out) const { out = a != b; return true; }
bool PFunc_NotEqual::FloatCompare(float a, float b, bool& out) const
{
    const long double d = static_cast<long double>(a) - b;
    // The exact complement of the test in PFunc_Equal, except for a NaN difference: both
    // comparisons then fail, and this answers false as PFunc_Equal does.
    out = d <= -kTolerance || d >= kTolerance;
    return true;
}

bool PFunc_Greater::IntCompare(int a, int b, bool& out) const { out = a > b; return true; }
// The ordering comparisons use no tolerance, so of two floats that PFunc_Equal takes as equal one
// may still be greater.
bool PFunc_Greater::FloatCompare(float a, float b, bool& out) const { out = a > b; return true; }

bool PFunc_NotGreater::IntCompare(int a, int b, bool& out) const { out = a <= b; return true; }
// Not the same as a <= b: with a NaN operand a > b is false, so this is true. PFunc_Less is
// written the same way, while PFunc_Greater and PFunc_NotLess answer false for a NaN.
bool PFunc_NotGreater::FloatCompare(float a, float b, bool& out) const { out = !(a > b); return true; }

bool PFunc_Less::IntCompare(int a, int b, bool& out) const { out = a < b; return true; }
bool PFunc_Less::FloatCompare(float a, float b, bool& out) const { out = !(a >= b); return true; }

bool PFunc_NotLess::IntCompare(int a, int b, bool& out) const { out = a >= b; return true; }
bool PFunc_NotLess::FloatCompare(float a, float b, bool& out) const { out = a >= b; return true; }

bool PFunc_And::BoolOp(bool a, bool b, bool& out) const { out = a && b; return true; }
bool PFunc_Or::BoolOp(bool a, bool b, bool& out) const { out = a || b; return true; }

namespace {

// One branch of a conditional over a flag series: a single value, or a series read with
// a cursor that only moves forward.
template <class Point, class Value>
class Branch {
public:
    // The cursor starts at the first point from bar `from` on.
    Branch(const Value* single, const std::vector<Point>* series, int from)
        : m_single(single), m_series(series), m_pos(series == nullptr ? 0 : PositionOfBar(*series, from))
    {
    }

    // The branch's value at the bar, when it has one.
    bool at(std::int32_t bar, Value& out)
    {
        // Without a series the single value holds at every bar, so this branch never leaves a gap.
        if (m_series == nullptr) {
            out = *m_single;
            return true;
        }
        // Bars have to be asked for in ascending order, as points before the bar are passed for
        // good. With points on bars 3 and 5, asking for bar 4 stops the cursor at 5 and answers
        // false, and asking for bar 5 then finds its value.
        while (m_pos < m_series->size() && (*m_series)[m_pos].index < bar)
            ++m_pos;
        if (m_pos < m_series->size() && (*m_series)[m_pos].index == bar) {
            out = (*m_series)[m_pos].value;
            return true;
        }
        return false;
    }

private:
    // Neither pointer is owned: the number or flag and the series must outlive the branch. A null
    // series selects the single value.
    const Value* m_single;
    const std::vector<Point>* m_series;
    std::size_t m_pos = 0;
};

// Appends one point for each bar of the condition at which the chosen side has a value. If the
// condition is true at bar 3 and the true side has no point there, the bar is left out, even when
// the other side has one. The branches come by value, so their cursors belong to this walk alone.
template <class Point, class Value>
void pick(const Flags& condition, std::size_t from, Branch<Point, Value> whenTrue, Branch<Point, Value> whenFalse,
          std::vector<Point>& out)
{
    for (std::size_t k = from; k < condition.size(); ++k) {
        const PTBoolPoint& c = condition[k];
        Value v{};
        // Both cursors move with the condition, whichever side is chosen.
        const bool hasTrue = whenTrue.at(c.index, v);
        Value w{};
        const bool hasFalse = whenFalse.at(c.index, w);
        if (c.value ? hasTrue : hasFalse)
            out.push_back({c.index, c.value ? v : w});
    }
}

} // namespace

// Evaluates all three operands before looking at the condition, so a failure in the branch that is
// not chosen also fails the conditional.
bool PFunc_If::Evaluate(PFuncContext& context, bool flag)
{
    if (m_args.size() != 3)
        return false;
    PValue* condition = EvaluateArg(0, context, flag);
    PValue* thenArg = EvaluateArg(1, context, flag);
    PValue* elseArg = EvaluateArg(2, context, flag);
    if (condition == nullptr || thenArg == nullptr || elseArg == nullptr)
        return false;

    if (condition->IsBool()) {
        // A single flag passes on the chosen operand whole, whatever its type, and the other may
        // be of a different type. The result shares the operand's object.
        m_result = condition->GetBool() ? *thenArg : *elseArg;
        return true;
    }
    if (!condition->IsBoolArray())
        return false;

    const PValue c = *condition;
    const PValue t = *thenArg;
    const PValue e = *elseArg;
    const Flags& flags = c.GetBoolArray();

    // With a flag series the result mixes points of both sides, so both must be float-like or both
    // flag-like. Ints are converted: 1 and 2 as branches give a series of 1.0f and 2.0f.
    const bool tFloat = t.IsNumber() || t.IsPointArray();
    const bool eFloat = e.IsNumber() || e.IsPointArray();
    if (tFloat && eFloat) {
        // The 0 only fills the place when the side is a series; Branch then reads the series and
        // does not look at the number.
        const float tNumber = t.IsNumber() ? asFloat(t) : 0.0f;
        const float eNumber = e.IsNumber() ? asFloat(e) : 0.0f;
        using B = Branch<PTPoint::PTIndexPoint, float>;
        int from = 0;
        auto& out = PointwiseOutput<PTPoint::PTIndexPoint>(1, from);
        // The condition and both branches start from the same bar `from`, each at its own
        // position, because the series may have points on different bars.
        pick(flags, PositionOfBar(flags, from), B(&tNumber, t.IsPointArray() ? &t.GetPointArray() : nullptr, from),
             B(&eNumber, e.IsPointArray() ? &e.GetPointArray() : nullptr, from), out);
        return true;
    }
    const bool tFlag = t.IsBool() || t.IsBoolArray();
    const bool eFlag = e.IsBool() || e.IsBoolArray();
    if (tFlag && eFlag) {
        const bool tSingle = t.IsBool() && t.GetBool();
        const bool eSingle = e.IsBool() && e.GetBool();
        using B = Branch<PTBoolPoint, bool>;
        int from = 0;
        auto& out = PointwiseOutput<PTBoolPoint>(2, from);
        pick(flags, PositionOfBar(flags, from), B(&tSingle, t.IsBoolArray() ? &t.GetBoolArray() : nullptr, from),
             B(&eSingle, e.IsBoolArray() ? &e.GetBoolArray() : nullptr, from), out);
        return true;
    }
    // Reached by a mix of kinds, such as a number on one side and a flag on the other, and by an
    // empty branch.
    return false;
}
