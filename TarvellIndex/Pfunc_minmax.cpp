#include "Pfunc_minmax.h"

#include "PSeriesTail.h"

namespace {
using Points = std::vector<PTPoint::PTIndexPoint>;
}

bool PFunc_MinMax::Evaluate(PFuncContext& context, bool flag)
{
    std::vector<PValue> values;
    values.reserve(m_args.size());
    bool anySeries = false;
    for (std::size_t k = 0; k < m_args.size(); ++k) {
        PValue* arg = EvaluateArg(k, context, flag);
        if (arg == nullptr)
            return false;
        if (!arg->IsInt() && !arg->IsFloat() && !arg->IsPointArray())
            return false;
        anySeries = anySeries || arg->IsPointArray();
        values.push_back(*arg);
    }
    // Every step of the fold works bar by bar, so a recalculation folds only the points
    // from the first changed bar on and appends them to the previous series.
    constexpr int kPath = 1;
    int from = 0;
    if (anySeries && CanContinue(kPath, from)) {
        Points& out = m_result.GetPointArray();
        KeepBeforeBar(out, from);
        if (from != kUnchanged) {
            for (PValue& v : values) {
                if (!v.IsPointArray())
                    continue;
                const Points& s = v.GetPointArray();
                PValue tail;
                tail.NewPointArray().assign(s.begin() + static_cast<std::ptrdiff_t>(PositionOfBar(s, from)), s.end());
                v = tail;
            }
            PValue folded;
            Fold(values, folded);
            const Points& more = folded.GetPointArray();
            out.insert(out.end(), more.begin(), more.end());
        }
        SetPath(kPath, from);
        return true;
    }
    PValue result;
    Fold(values, result);
    m_result = result;
    if (anySeries)
        SetPath(kPath);
    return true;
}

void PFunc_MinMax::Fold(const std::vector<PValue>& values, PValue& result) const
{
    for (const PValue& v : values) {
        if (v.IsInt() || v.IsFloat()) {
            const bool isInt = v.IsInt();
            if (result.IsEmpty()) {
                result = v;
            } else if (result.IsInt() && isInt) {
                result = PValue(IntPick(result.GetInt(), v.GetInt()));
            } else if (result.IsInt() || result.IsFloat()) {
                const float r = result.IsInt() ? static_cast<float>(result.GetInt()) : result.GetFloat();
                const float f = isInt ? static_cast<float>(v.GetInt()) : v.GetFloat();
                result = PValue(FloatPick(r, f));
            } else {
                const float f = isInt ? static_cast<float>(v.GetInt()) : v.GetFloat();
                PValue next;
                Points& out = next.NewPointArray();
                out = result.GetPointArray();
                for (auto& p : out)
                    p.value = FloatPick(p.value, f);
                result = next;
            }
        } else if (v.IsPointArray()) {
            const Points& s = v.GetPointArray();
            PValue next;
            Points& out = next.NewPointArray();
            if (result.IsEmpty()) {
                out = s;
            } else if (result.IsInt() || result.IsFloat()) {
                const float r = result.IsInt() ? static_cast<float>(result.GetInt()) : result.GetFloat();
                out = s;
                for (auto& p : out)
                    p.value = FloatPick(p.value, r);
            } else {
                const Points& old = result.GetPointArray();
                std::size_t i = 0;
                std::size_t j = 0;
                while (i < old.size() && j < s.size()) {
                    if (old[i].index < s[j].index) {
                        ++i;
                    } else if (s[j].index < old[i].index) {
                        ++j;
                    } else {
                        out.push_back({old[i].index, FloatPick(old[i].value, s[j].value)});
                        ++i;
                        ++j;
                    }
                }
            }
            result = next;
        }
    }
}
