#include "Pfunc_sumavr.h"

#include "PWindowSums.h"

#include <cstdint>

namespace {

using Points = std::vector<PTPoint::PTIndexPoint>;

// Sum (Average = false) or mean (true) over windows of N points.
template <bool Average>
auto sumOrMean()
{
    return [](auto& sums, std::size_t n, std::size_t) {
        return static_cast<float>(Average ? sums.mean(n) : sums.sum(n));
    };
}

// Y = Y * (1 - alpha) + x * alpha over the points from position `from` on (the points
// before are kept), Y starting at y and kept in a register; the values after the last
// few points go to the trail. Written this way the running value carries one product
// and one sum per point, not a difference, a product and a sum.
void smoothWithConstant(const Points& in, std::size_t from, double alpha, double y, Points& out,
                        PStateTrail<double>& trail)
{
    const std::size_t n = in.size();
    const double keep = 1.0 - alpha;
    out.resize(from);
    ReserveAtLeast(out, n);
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
        trail.put(i, y);
    }
}

} // namespace

bool PFunc_Sum::Evaluate(PFuncContext& context, bool flag)
{
    PValue x;
    int count = 0;
    if (!EvaluateSeriesAndCount(context, flag, x, count))
        return false;
    const auto window = static_cast<std::uint32_t>(count);
    MapInto(x, window, window == 0 ? 0 : window - 1, sumOrMean<false>());
    return true;
}

bool PFunc_MA::Evaluate(PFuncContext& context, bool flag)
{
    PValue x;
    int count = 0;
    if (!EvaluateSeriesAndCount(context, flag, x, count))
        return false;
    const auto window = static_cast<std::uint32_t>(count);
    MapInto(x, window, window == 0 ? 0 : window - 1, sumOrMean<true>());
    return true;
}

bool PFunc_DES_MA::Evaluate(PFuncContext& context, bool flag)
{
    PValue weight;
    if (!GetWeight(weight, context, flag))
        return false;
    PValue* arg = EvaluateArg(0, context, flag);
    if (arg == nullptr)
        return false;
    const PValue x = *arg;
    const Points& in = x.GetPointArray();
    // The smoothed value is carried in double; only the stored points are rounded to 32
    // bits, so rounding does not build up over long series.
    double y = in.empty() ? 0.0 : in.front().value;

    if (weight.IsFloat()) {
        const float a = weight.GetFloat();
        const double alpha = a;
        if (!(0 <= alpha && alpha <= 1))
            return false;
        // Continue the previous series from the first changed point, from the smoothed
        // value kept after the point before it (the same weight, the first point kept).
        constexpr int kPath = 1;
        int from = 0;
        if (CanContinue(kPath, from) && a == m_alpha) {
            if (from == kUnchanged) {
                SetPath(kPath, kUnchanged);
                return true;
            }
            const std::size_t pos = PositionOfBar(in, from);
            const double* kept = pos > 0 ? m_trail.find(pos - 1) : nullptr;
            if (kept != nullptr) {
                const double resume = *kept;
                m_trail.clear();
                m_trail.put(pos - 1, resume);
                smoothWithConstant(in, pos, alpha, resume, m_result.GetPointArray(), m_trail);
                SetPath(kPath, from);
                return true;
            }
        }
        m_trail.clear();
        smoothWithConstant(in, 0, alpha, y, m_result.NewPointArray(), m_trail);
        m_alpha = a;
        SetPath(kPath);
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
