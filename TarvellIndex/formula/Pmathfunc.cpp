/*
 * Evaluates two one-argument functions that drop the sign or the fraction of a number or of every
 * point handled in a series. Both get their argument through EvaluateArg, branch on its type and
 * write m_result; a false return means there is no result to use. A series is worked only from the
 * bar that PointwiseOutput leaves in from, so that call has to come before PositionOfBar.
 */
#include "Pmathfunc.h"

#include "PSeriesTail.h"

#include <climits>
#include <cmath>

bool PFunc_Abs::Evaluate(PFuncContext& context, bool flag)
{
    if (m_args.size() != 1)
        return false;
    PValue* arg = EvaluateArg(0, context, flag);
    if (arg == nullptr)
        return false;
    const PValue x = *arg;
    if (x.IsInt()) {
        // The smallest int has no positive int: fail instead of overflowing.
        if (x.GetInt() == INT_MIN)
            return false;
        m_result.SetInt(std::abs(x.GetInt()));
    } else if (x.IsFloat()) {
        m_result.SetFloat(std::fabs(x.GetFloat()));
    } else if (x.IsPointArray()) {
        const auto& in = x.GetPointArray();
        int from = 0;
        auto& out = PointwiseOutput<PTPoint::PTIndexPoint>(1, from);
        const std::size_t first = PositionOfBar(in, from);
        const PTPoint::PTIndexPoint* p = in.data() + first;
        // k counts from first, not from the start of in, which is why p already carries that
        // offset. Returning m reports one output point for each input point.
        AppendInBlocks(out, in.size() - first, [p](std::size_t k, std::size_t m, PTPoint::PTIndexPoint* block) {
            for (std::size_t j = 0; j < m; ++j)
                block[j] = {p[k + j].index, std::fabs(p[k + j].value)};
            return m;
        });
    } else {
        return false;
    }
    return true;
}

bool PFunc_IntPart::Evaluate(PFuncContext& context, bool flag)
{
    if (m_args.size() != 1)
        return false;
    PValue* arg = EvaluateArg(0, context, flag);
    if (arg == nullptr)
        return false;
    const PValue x = *arg;
    if (x.IsInt()) {
        m_result.SetInt(x.GetInt());
    } else if (x.IsFloat()) {
        // Cuts toward zero, so 2.9 gives 2 and -2.9 gives -2.
        const float f = std::trunc(x.GetFloat());
        // Only a float inside the int range (not NaN) has an int part to give.
        if (!(f >= -2147483648.0f && f < 2147483648.0f))
            return false;
        m_result.SetInt(static_cast<int>(f));
    } else if (x.IsPointArray()) {
        const auto& in = x.GetPointArray();
        int from = 0;
        auto& out = PointwiseOutput<PTPoint::PTIndexPoint>(1, from);
        ReserveAtLeast(out, in.size());
        for (std::size_t i = PositionOfBar(in, from); i < in.size(); ++i)
            out.push_back({in[i].index, std::trunc(in[i].value)});
    } else {
        return false;
    }
    return true;
}
