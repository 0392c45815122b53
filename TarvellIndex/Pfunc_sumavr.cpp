/*
 * Computes moving sums, moving means and exponentially smoothed series as formula nodes. The sum
 * and the mean share one window helper and differ only in what they read from the running sums.
 * The smoothed nodes share PFunc_DES_MA::Evaluate, which asks the class's GetWeight for the weight
 * first and then applies it, either as one constant or bar by bar from a series.
 */
#include "Pfunc_sumavr.h"

#include "PWindowSums.h"

#include <cstdint>

namespace {

using Points = std::vector<PTPoint::PTIndexPoint>;

// Sum (Average = false) or mean (true) over windows of N points.
template <bool Average>
void sumOrMean(const Points& in, std::uint32_t window, Points& out)
{
    // Output starts at the first full window, at position N - 1; with N = 0 the window is every
    // point so far and output starts at position 0.
    const std::size_t first = window == 0 ? 0 : window - 1;
    MapWindows<false, false>(in, window, first, out, [](auto& sums, std::size_t n, std::size_t) {
        return static_cast<float>(Average ? sums.mean(n) : sums.sum(n));
    });
}

// Y = Y + (x - Y) * alpha over every point, Y starting at y.
void smoothWithConstant(const Points& in, double alpha, double y, Points& out)
{
    out.resize(in.size());
    PTPoint::PTIndexPoint* o = out.data();
    for (const auto& p : in) {
        // Since the caller starts y at the first input value, the first point comes out unchanged:
        // 10, 20 with alpha 0.5 gives 10, 15.
        y = y + (p.value - y) * alpha;
        *o++ = {p.index, static_cast<float>(y)};
    }
}

} // namespace

bool PFunc_Sum::Evaluate(PFuncContext& context, bool flag)
{
    if (m_args.size() != 2)
        return false;
    PValue x;
    int count = 0;
    if (!EvaluateSeriesAndCount(context, flag, x, count))
        return false;
    sumOrMean<false>(x.GetPointArray(), static_cast<std::uint32_t>(count), m_result.NewPointArray());
    return true;
}

bool PFunc_MA::Evaluate(PFuncContext& context, bool flag)
{
    if (m_args.size() != 2)
        return false;
    PValue x;
    int count = 0;
    if (!EvaluateSeriesAndCount(context, flag, x, count))
        return false;
    sumOrMean<true>(x.GetPointArray(), static_cast<std::uint32_t>(count), m_result.NewPointArray());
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
        const double alpha = weight.GetFloat();
        // Written as a negated range test so that a NaN weight, which fails every comparison, is
        // refused as well.
        if (!(0 <= alpha && alpha <= 1))
            return false;
        smoothWithConstant(in, alpha, y, m_result.NewPointArray());
        return true;
    }
    if (weight.IsPointArray()) {
        const Points& w = weight.GetPointArray();
        std::size_t i = 0;
        std::size_t j = 0;
        // Moves both series to their first shared bar; points before it get no output.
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
            // From the first shared bar on the two series must match bar for bar until one ends; a
            // gap in either one fails the whole node. The points gather in a local value, so
            // m_result is not touched by such a failure.
            if (in[i].index != w[j].index || a < 0 || a > 1)
                return false;
            y = y + (in[i].value - y) * static_cast<double>(a);
            out.push_back({in[i].index, static_cast<float>(y)});
        }
        m_result = result;
        return true;
    }
    // A weight that is neither a float nor a series fails the node.
    return false;
}

// The second argument is passed on as it is, so this weight may be a series with its own value for
// each bar.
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
    // N = 9 gives 0.2. N = 0 gives 2 and N = -3 gives -1, and the range check in
    // PFunc_DES_MA::Evaluate refuses both.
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
    // M = 1 and N = 4 give 0.25; an M larger than a positive N gives a weight above 1, which
    // Evaluate then refuses.
    weight.SetFloat(static_cast<float>(mValue / nValue));
    return true;
}
