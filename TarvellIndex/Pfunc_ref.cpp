/*
 * Shifts a series by N points: each output keeps its own bar but carries the value found N
 * positions earlier.
 */
#include "Pfunc_ref.h"

#include <cstdint>

bool PFunc_Ref::Evaluate(PFuncContext& context, bool flag)
{
    if (m_args.size() != 2)
        return false;
    PValue x;
    int count = 0;
    if (!EvaluateSeriesAndCount(context, flag, x, count))
        return false;
    const auto& in = x.GetPointArray();
    // A negative count acts as one larger than any series.
    const std::uint64_t n = static_cast<std::uint32_t>(count);
    auto& out = m_result.NewPointArray();
    // The first N points have nothing to refer to, so N = 2 over bars 10 to 13 gives only bars 12
    // and 13, with the values of 10 and 11.
    if (in.size() <= n)
        return true;
    out.reserve(in.size() - n);
    for (std::size_t i = n; i < in.size(); ++i)
        out.push_back({in[i].index, in[i - n].value});
    return true;
}
