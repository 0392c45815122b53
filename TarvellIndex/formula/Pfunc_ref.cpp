#include "Pfunc_ref.h"

#include "PSeriesTail.h"

#include <cstdint>

bool PFunc_Ref::Evaluate(PFuncContext& context, bool flag)
{
    PValue x;
    int count = 0;
    if (!EvaluateSeriesAndCount(context, flag, x, count))
        return false;
    const auto& in = x.GetPointArray();
    // A negative count acts as one larger than any series.
    const std::uint64_t n = static_cast<std::uint32_t>(count);
    // A point at input position i takes the value at i - n: from the first changed
    // input position on, every point is made again. The points kept are found by bar,
    // so that a series cut to its newest points continues as the whole series does.
    constexpr int kPath = 1;
    int from = 0;
    std::size_t start = 0;
    std::vector<PTPoint::PTIndexPoint>* out = nullptr;
    if (CanContinue(kPath, from) && n == m_count) {
        if (from == kUnchanged) {
            SetPath(kPath, kUnchanged);
            return true;
        }
        start = PositionOfBar(in, from);
        out = &m_result.GetPointArray();
        KeepBeforeBar(*out, from);
        SetPath(kPath, from);
    } else {
        out = &m_result.NewPointArray();
        m_count = n;
        SetPath(kPath);
    }
    if (in.size() <= n) {
        out->clear();
        return true;
    }
    const std::size_t first = start > n ? start : static_cast<std::size_t>(n);
    const PTPoint::PTIndexPoint* p = in.data() + first;
    AppendInBlocks(*out, in.size() - first, [p, n](std::size_t k, std::size_t m, PTPoint::PTIndexPoint* block) {
        for (std::size_t j = 0; j < m; ++j)
            block[j] = {p[k + j].index, p[k + j - n].value};
        return m;
    });
    return true;
}
