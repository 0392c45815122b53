#include "Pfunc_minmax.h"

namespace {
using Points = std::vector<PTPoint::PTIndexPoint>;
}

bool PFunc_MinMax::Evaluate(PFuncContext& context, bool flag)
{
    PValue result;
    for (std::size_t k = 0; k < m_args.size(); ++k) {
        PValue* arg = EvaluateArg(k, context, flag);
        if (arg == nullptr)
            return false;
        const PValue v = *arg;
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
        } else {
            return false;
        }
    }
    m_result = result;
    return true;
}
