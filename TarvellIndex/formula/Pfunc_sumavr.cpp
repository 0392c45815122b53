#include "Pfunc_sumavr.h"

#include "Pcommonfunc.h"
#include "Pfunc_devvar.h"

#include "PWindowSums.h"

#include <algorithm>
#include <cstdint>
#include <typeinfo>

#include <wkl/common/PException.h>

namespace {

using Points = std::vector<PTPoint::PTIndexPoint>;

// Y = Y * (1 - alpha) + x * alpha over the points from position `from` on, appended to
// `out` (which holds the points before), Y starting at y and kept in a register; the
// values after the last few points go to the trail under their bars. Written this way
// the running value carries one product and one sum per point, not a difference, a
// product and a sum.
void smoothWithConstant(const Points& in, std::size_t from, double alpha, double y, Points& out,
                        PStateTrail<double>& trail)
{
    const std::size_t n = in.size();
    const double keep = 1.0 - alpha;
    ReserveAtLeast(out, out.size() + (n - from));
    const PTPoint::PTIndexPoint* p = in.data();
    const std::size_t tail = n > 4 ? n - 4 : 0;
    std::size_t i = from;
    for (; i < tail; ++i) {
        y = y * keep + p[i].value * alpha;
        out.push_back({p[i].index, static_cast<float>(y)});
    }
    for (; i < n; ++i) {
        y = y * keep + p[i].value * alpha;
        out.push_back({p[i].index, static_cast<float>(y)});
        trail.put(static_cast<std::size_t>(p[i].index), y);
    }
}

// One of two smoothings walked side by side: its series, weight, running value, result
// series and trail.
struct Smoothing {
    const Points& in;
    double alpha;
    double y;
    Points& out;
    PStateTrail<double>& trail;
};

// smoothWithConstant over two series in one loop for the positions both have before
// their last few; each then finishes on its own (with its trail). Every value is worked
// as smoothWithConstant works it, so the points are the same bits.
void smoothSideBySide(Smoothing& a, Smoothing& b)
{
    auto beforeTail = [](const Points& in) { return in.size() > 4 ? in.size() - 4 : 0; };
    const std::size_t common = std::min(beforeTail(a.in), beforeTail(b.in));
    ReserveAtLeast(a.out, a.in.size());
    ReserveAtLeast(b.out, b.in.size());
    const double keepA = 1.0 - a.alpha;
    const double keepB = 1.0 - b.alpha;
    const double alphaA = a.alpha;
    const double alphaB = b.alpha;
    double ya = a.y;
    double yb = b.y;
    PTPoint::PTIndexPoint blockA[kAppendBlock];
    PTPoint::PTIndexPoint blockB[kAppendBlock];
    for (std::size_t k = 0; k < common; k += kAppendBlock) {
        const std::size_t m = std::min(kAppendBlock, common - k);
        const PTPoint::PTIndexPoint* pa = a.in.data() + k;
        const PTPoint::PTIndexPoint* pb = b.in.data() + k;
        for (std::size_t j = 0; j < m; ++j) {
            ya = ya * keepA + pa[j].value * alphaA;
            yb = yb * keepB + pb[j].value * alphaB;
            blockA[j] = {pa[j].index, static_cast<float>(ya)};
            blockB[j] = {pb[j].index, static_cast<float>(yb)};
        }
        a.out.insert(a.out.end(), blockA, blockA + m);
        b.out.insert(b.out.end(), blockB, blockB + m);
    }
    smoothWithConstant(a.in, common, a.alpha, ya, a.out, a.trail);
    smoothWithConstant(b.in, common, b.alpha, yb, b.out, b.trail);
}

// smoothSideBySide over one series `in` (a.in and b.in), which also writes the difference
// of the two smoothed points, rounded to float as the subtraction operator rounds them,
// and smooths that difference with weight `alphaC` from its first point on, as
// smoothWithConstant smooths a series: every value the same bits as those walks give.
// With kSpread it also writes the difference of the difference and its smoothed point
// into `spread`, rounded as the subtraction operator rounds it.
template <bool kSpread>
void smoothWithDifference(Smoothing& a, Smoothing& b, Points& difference, double alphaC, Points& outC,
                          PStateTrail<double>& trailC, Points* spread)
{
    const Points& in = a.in;
    const std::size_t n = in.size();
    ReserveAtLeast(a.out, n);
    ReserveAtLeast(b.out, n);
    ReserveAtLeast(difference, n);
    ReserveAtLeast(outC, n);
    if constexpr (kSpread)
        ReserveAtLeast(*spread, n);
    if (n == 0)
        return;
    const double keepA = 1.0 - a.alpha;
    const double keepB = 1.0 - b.alpha;
    const double keepC = 1.0 - alphaC;
    const double alphaA = a.alpha;
    const double alphaB = b.alpha;
    double ya = a.y;
    double yb = b.y;
    double yc = static_cast<float>(static_cast<float>(ya * keepA + in[0].value * alphaA) -
                                   static_cast<float>(yb * keepB + in[0].value * alphaB));
    const std::size_t tail = n > 4 ? n - 4 : 0;
    PTPoint::PTIndexPoint blockA[kAppendBlock];
    PTPoint::PTIndexPoint blockB[kAppendBlock];
    PTPoint::PTIndexPoint blockD[kAppendBlock];
    PTPoint::PTIndexPoint blockC[kAppendBlock];
    PTPoint::PTIndexPoint blockE[kSpread ? kAppendBlock : 1];
    auto walk = [&](std::size_t k, std::size_t m) {
        const PTPoint::PTIndexPoint* p = in.data() + k;
        for (std::size_t j = 0; j < m; ++j) {
            ya = ya * keepA + p[j].value * alphaA;
            yb = yb * keepB + p[j].value * alphaB;
            const float fa = static_cast<float>(ya);
            const float fb = static_cast<float>(yb);
            const float d = fa - fb;
            yc = yc * keepC + d * alphaC;
            const float c = static_cast<float>(yc);
            blockA[j] = {p[j].index, fa};
            blockB[j] = {p[j].index, fb};
            blockD[j] = {p[j].index, d};
            blockC[j] = {p[j].index, c};
            if constexpr (kSpread)
                blockE[j] = {p[j].index, d - c};
        }
        a.out.insert(a.out.end(), blockA, blockA + m);
        b.out.insert(b.out.end(), blockB, blockB + m);
        difference.insert(difference.end(), blockD, blockD + m);
        outC.insert(outC.end(), blockC, blockC + m);
        if constexpr (kSpread)
            spread->insert(spread->end(), blockE, blockE + m);
    };
    for (std::size_t k = 0; k < tail; k += kAppendBlock)
        walk(k, std::min(kAppendBlock, tail - k));
    for (std::size_t i = tail; i < n; ++i) {
        walk(i, 1);
        const auto bar = static_cast<std::size_t>(in[i].index);
        a.trail.put(bar, ya);
        b.trail.put(bar, yb);
        trailC.put(bar, yc);
    }
}

// A constant weight the smoothing takes: in [0, 1] (not a NaN).
bool usableWeight(float a)
{
    const double alpha = a;
    return 0 <= alpha && alpha <= 1;
}

} // namespace

bool PFunc_Sum::Evaluate(PFuncContext& context, bool flag)
{
    PValue x;
    int count = 0;
    if (!EvaluateSeriesAndCount(context, flag, x, count))
        return false;
    const auto window = static_cast<std::uint32_t>(count);
    MapInto(x, window, window == 0 ? 0 : window - 1, WindowSumOrMean<false>());
    return true;
}

bool PFunc_MA::Evaluate(PFuncContext& context, bool flag)
{
    PValue x;
    int count = 0;
    if (!EvaluateSeriesAndCount(context, flag, x, count))
        return false;
    const auto window = static_cast<std::uint32_t>(count);
    const std::size_t first = window == 0 ? 0 : window - 1;
    if (m_deviation == nullptr) {
        MapInto(x, window, first, WindowSumOrMean<true>());
        return true;
    }
    MapInto(x, window, first, WindowSumOrMean<true>(), [&](const Points& in, Points& out, auto& trail) {
        if (!m_deviation->WalkWithMean(context, x, window, out, trail))
            MapWindows<false, false>(in, window, first, out, WindowSumOrMean<true>(), &trail);
    });
    return true;
}

void PFunc_MA::SetDeviationAlongside(const PFuncPtr& node)
{
    m_deviationNode = node;
    m_deviation = dynamic_cast<PFunc_Std*>(node.Get());
}

bool PFunc_DES_MA::prepare(PFuncContext& context, bool flag, PValue& weight, PValue& x)
{
    if (!GetWeight(weight, context, flag))
        return false;
    PValue* arg = EvaluateArg(0, context, flag);
    if (arg == nullptr)
        return false;
    x = *arg;
    return true;
}

bool PFunc_DES_MA::IsSmoothing(const PFuncBase& node)
{
    return node.AsSmoothing() != nullptr;
}

bool PFunc_DES_MA::Pairable(const PFuncBase& a, const PFuncBase& b)
{
    return &a != &b && IsSmoothing(a) && IsSmoothing(b) && !TreeContains(a, b) && !TreeContains(b, a);
}

bool PFunc_DES_MA::HasLeafArgs(const PFuncBase& node)
{
    if (node.AsSmoothing() == nullptr)
        return false;
    for (std::size_t i = 0; i < node.GetArgCount(); ++i) {
        const PFuncBase& arg = *node.GetArg(i).Get();
        if (typeid(arg) != typeid(PVarFunc) && typeid(arg) != typeid(PValFunc))
            return false;
    }
    return true;
}

bool PFunc_DES_MA::computesInFull(const PValue& weight, const PValue& x) const
{
    if (!weight.IsFloat() || !x.IsPointArray())
        return false;
    const float a = weight.GetFloat();
    int from = 0;
    return usableWeight(a) && !continuesWith(a, from);
}

bool PFunc_DES_MA::continuesWith(float a, int& from) const
{
    return CanContinue(kConstantPath, from) && a == m_alpha;
}

bool PFunc_DES_MA::PeekWeight(PFuncContext& context, bool flag, float& alpha)
{
    // The arguments of a Pairable node are variables and constants, which only read the
    // context; outside a recalculation of this node they are evaluated plainly, which
    // leaves the bookkeeping of its next recalculation as it was.
    if (IsRecalculating() || !HasLeafArgs(*this))
        return false;
    PValue weight;
    try {
        if (!GetWeight(weight, context, flag))
            return false;
    } catch (const wkl::PTextError&) {
        return false; // the node's own evaluation reports it
    }
    if (!weight.IsFloat())
        return false;
    alpha = weight.GetFloat();
    return usableWeight(alpha);
}

void PFunc_DES_MA::EvaluatePair(PFuncBase& a, PFuncBase& b, PFuncContext& context, bool flag, bool& aOk, bool& bOk,
                                PSmoothedDifference* difference)
{
    PFunc_DES_MA* sa = a.AsSmoothing();
    PFunc_DES_MA* sb = b.AsSmoothing();
    if (sa == nullptr || sb == nullptr || !Pairable(a, b)) {
        aOk = a.Evaluate(context, flag);
        bOk = b.Evaluate(context, flag);
        return;
    }
    sa->m_ahead.reset();
    sb->m_ahead.reset();
    // The arguments only read the context: taking both nodes' arguments before either
    // walk leaves every value as it would be one node after the other.
    PValue wa, xa, wb, xb;
    const bool aReady = sa->prepare(context, flag, wa, xa);
    const bool bReady = sb->prepare(context, flag, wb, xb);
    if (aReady && bReady && sa->computesInFull(wa, xa) && sb->computesInFull(wb, xb)) {
        const float fa = wa.GetFloat();
        const float fb = wb.GetFloat();
        const Points& inA = xa.GetPointArray();
        const Points& inB = xb.GetPointArray();
        sa->m_trail.clear();
        sb->m_trail.clear();
        Smoothing ma{inA, fa, inA.empty() ? 0.0 : inA.front().value, sa->m_result.NewPointArray(), sa->m_trail};
        Smoothing mb{inB, fb, inB.empty() ? 0.0 : inB.front().value, sb->m_result.NewPointArray(), sb->m_trail};
        const auto pass = context.find(kPassName);
        float alphaC = 0;
        if (difference != nullptr && difference->smoothing != nullptr && difference->smoothing != sa &&
            difference->smoothing != sb && pass != context.end() &&
            !pass->second.IsEmpty() && xa.GetObjectPtr() == xb.GetObjectPtr() &&
            difference->smoothing->PeekWeight(context, flag, alphaC)) {
            Ahead ahead{pass->second, PValue(), alphaC, PValue(), {}};
            Points& points = difference->result.NewPointArray();
            Points& smoothed = ahead.result.NewPointArray();
            if (difference->spread != nullptr) {
                Points spread;
                smoothWithDifference<true>(ma, mb, points, alphaC, smoothed, ahead.trail, &spread);
                difference->spread->SetPointsAhead(pass->second, difference->result, ahead.result, std::move(spread));
            } else {
                smoothWithDifference<false>(ma, mb, points, alphaC, smoothed, ahead.trail, nullptr);
            }
            ahead.series = difference->result;
            difference->smoothing->m_ahead = std::move(ahead);
            difference->walked = true;
        } else {
            smoothSideBySide(ma, mb);
        }
        sa->m_alpha = fa;
        sb->m_alpha = fb;
        sa->SetPath(kConstantPath);
        sb->SetPath(kConstantPath);
        aOk = true;
        bOk = true;
        return;
    }
    aOk = aReady && sa->finish(wa, xa);
    bOk = bReady && sb->finish(wb, xb);
}

bool PFunc_DES_MA::Evaluate(PFuncContext& context, bool flag)
{
    std::optional<Ahead> ahead;
    ahead.swap(m_ahead);
    PValue weight;
    PValue x;
    if (!prepare(context, flag, weight, x))
        return false;
    if (ahead && computesInFull(weight, x) && weight.GetFloat() == ahead->alpha &&
        x.GetObjectPtr() == ahead->series.GetObjectPtr()) {
        const auto pass = context.find(kPassName);
        if (pass != context.end() && pass->second.GetObjectPtr() == ahead->pass.GetObjectPtr()) {
            // Walked with the difference this smoothing reads, in this pass.
            m_result = ahead->result;
            m_trail = ahead->trail;
            m_alpha = ahead->alpha;
            SetPath(kConstantPath);
            return true;
        }
    }
    return finish(weight, x);
}

bool PFunc_DES_MA::finish(const PValue& weight, const PValue& x)
{
    const Points& in = x.GetPointArray();
    // The smoothed value is carried in double; only the stored points are rounded to 32
    // bits, so rounding does not build up over long series.
    double y = in.empty() ? 0.0 : in.front().value;

    if (weight.IsFloat()) {
        const float a = weight.GetFloat();
        if (!usableWeight(a))
            return false;
        const double alpha = a;
        // Continue the previous series from the first changed point, from the smoothed
        // value kept after the bar before it (the same weight, the first point kept). The
        // trail and the kept points are found by bar, so that a series cut to its newest
        // points (PIndexCalculator) continues as the whole series does.
        int from = 0;
        if (continuesWith(a, from)) {
            if (from == kUnchanged) {
                SetPath(kConstantPath, kUnchanged);
                return true;
            }
            const std::size_t pos = PositionOfBar(in, from);
            const auto before = pos > 0 ? static_cast<std::size_t>(in[pos - 1].index) : 0;
            const double* kept = pos > 0 ? m_trail.find(before) : nullptr;
            if (kept != nullptr) {
                const double resume = *kept;
                m_trail.clear();
                m_trail.put(before, resume);
                Points& out = m_result.GetPointArray();
                KeepBeforeBar(out, from);
                smoothWithConstant(in, pos, alpha, resume, out, m_trail);
                SetPath(kConstantPath, from);
                return true;
            }
        }
        m_trail.clear();
        smoothWithConstant(in, 0, alpha, y, m_result.NewPointArray(), m_trail);
        m_alpha = a;
        SetPath(kConstantPath);
        return true;
    }
    if (weight.IsPointArray()) {
        const Points& w = weight.GetPointArray();
        std::size_t i = 0;
        std::size_t j = 0;
        while (i < in.size() && j < w.size() && in[i].index != w[j].index) {
            if (in[i].index < w[j].index)
                ++i;
            else
                ++j;
        }
        PValue result;
        Points& out = result.NewPointArray();
        for (; i < in.size() && j < w.size(); ++i, ++j) {
            const float a = w[j].value;
            if (in[i].index != w[j].index || a < 0 || a > 1)
                return false;
            y = y + (in[i].value - y) * static_cast<double>(a);
            out.push_back({in[i].index, static_cast<float>(y)});
        }
        m_result = result;
        return true;
    }
    return false;
}

bool PFunc_DMA::GetWeight(PValue& weight, PFuncContext& context, bool flag)
{
    if (m_args.size() != 2)
        return false;
    PValue* w = EvaluateArg(1, context, flag);
    if (w == nullptr)
        return false;
    weight = *w;
    return true;
}

bool PFunc_EMA::GetWeight(PValue& weight, PFuncContext& context, bool flag)
{
    if (m_args.size() != 2)
        return false;
    PValue* n = EvaluateArg(1, context, flag);
    if (n == nullptr)
        return false;
    const long double count = n->GetInt();
    // N = -1 has no weight at all; every other N gives one that is then range-checked.
    if (count + 1 == 0)
        return false;
    weight.SetFloat(static_cast<float>(2.0L / (count + 1)));
    return true;
}

bool PFunc_SMA::GetWeight(PValue& weight, PFuncContext& context, bool flag)
{
    if (m_args.size() != 3)
        return false;
    PValue* m = EvaluateArg(2, context, flag);
    if (m == nullptr)
        return false;
    const long double mValue = m->GetInt();
    PValue* n = EvaluateArg(1, context, flag);
    if (n == nullptr)
        return false;
    const long double nValue = n->GetInt();
    if (nValue == 0)
        return false;
    weight.SetFloat(static_cast<float>(mValue / nValue));
    return true;
}
