/*
 * Picks one value out of several arguments, bar by bar when at least one of them is a series,
 * using the IntPick and FloatPick of the node class. Evaluate collects the argument values, lets
 * Fold settle the case of plain numbers, and otherwise hands over to FoldSeries, which appends to
 * the result series. On a recalculation the points before the first changed bar are kept, so
 * FoldSeries must reach the same value for a bar wherever it starts.
 */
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
        // An argument of another type makes the node fail with false; it does not throw.
        if (!arg->IsInt() && !arg->IsFloat() && !arg->IsPointArray())
            return false;
        anySeries = anySeries || arg->IsPointArray();
        values.push_back(*arg);
    }
    if (!anySeries) {
        PValue result;
        Fold(values, result);
        m_result = result;
        return true;
    }
    // Every step of the fold works bar by bar, so a recalculation folds only the points
    // from the first changed bar on and appends them to the previous series.
    constexpr int kPath = 1;
    int from = 0;
    Points* out = nullptr;
    if (CanContinue(kPath, from)) {
        out = &m_result.GetPointArray();
        SetPath(kPath, from);
        if (from == kUnchanged)
            return true;
        // The points from the changed bar on are removed first, because FoldSeries only appends
        // and would otherwise leave two points for one bar.
        KeepBeforeBar(*out, from);
    } else {
        out = &m_result.NewPointArray();
        // A new array holds nothing to keep, so the fold has to cover the whole series.
        from = kChangedAll;
        SetPath(kPath);
    }
    FoldSeries(values, from, *out);
    return true;
}

void PFunc_MinMax::FoldSeries(const std::vector<PValue>& values, int from, Points& out) const
{
    // The numbers before the first series fold as numbers; the first series then picks
    // against their result, and every later argument picks against the running value,
    // at the bars every series has (as Fold does it one argument at a time).
    std::size_t first = 0;
    // There is no bounds check here: the caller must pass at least one series, as Evaluate does
    // through anySeries.
    while (!values[first].IsPointArray())
        ++first;
    PValue lead;
    // Folding the leading numbers on their own keeps ints exact until the end. As floats, 16777216
    // and 16777217 would already be equal before the pick.
    Fold(std::vector<PValue>(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(first)), lead);
    // The lead is empty when the very first argument is a series; leadValue is then a filler that
    // is not read.
    const bool hasLead = !lead.IsEmpty();
    const float leadValue = !hasLead ? 0.0f : lead.IsInt() ? static_cast<float>(lead.GetInt()) : lead.GetFloat();
    struct Rest {
        const Points* series; // null: the number
        float number;
        std::size_t pos;
    };
    std::vector<Rest> rest;
    for (std::size_t k = first + 1; k < values.size(); ++k) {
        const PValue& v = values[k];
        if (v.IsPointArray())
            rest.push_back({&v.GetPointArray(), 0.0f, PositionOfBar(v.GetPointArray(), from)});
        else
            rest.push_back({nullptr, v.IsInt() ? static_cast<float>(v.GetInt()) : v.GetFloat(), 0});
    }
    const Points& s = values[first].GetPointArray();
    // Every series starts at its own position of the changed bar, since the same bar can sit at
    // different positions in different series.
    std::size_t i = PositionOfBar(s, from);
    ReserveAtLeast(out, out.size() + (s.size() - i));
    for (; i < s.size(); ++i) {
        const std::int32_t bar = s[i].index;
        float v = hasLead ? FloatPick(s[i].value, leadValue) : s[i].value;
        bool present = true;
        for (Rest& r : rest) {
            if (r.series == nullptr) {
                v = FloatPick(v, r.number);
                continue;
            }
            const Points& t = *r.series;
            // Positions only move forward, which relies on ascending bar indexes and walks each
            // series once. A series skipped by the break below catches up here at a later bar.
            while (r.pos < t.size() && t[r.pos].index < bar)
                ++r.pos;
            // One series without this bar drops the bar from the result: bars 1, 2, 3 against bars
            // 2, 3, 4 leave 2 and 3.
            if (r.pos == t.size() || t[r.pos].index != bar) {
                present = false;
                break;
            }
            v = FloatPick(v, t[r.pos].value);
        }
        if (present)
            out.push_back({bar, v});
    }
}

// The result takes its type from the arguments so far: int while all are ints, float once a float
// joins, a series once a series joins. With no values it stays as passed in, which is how
// FoldSeries recognises a missing lead.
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
                // The assignment copies the points, so the picks below change the copy and not the
                // series held by the previous result.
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
                // The series value comes first and the number second, the same operand order
                // FoldSeries uses for its lead.
                for (auto& p : out)
                    p.value = FloatPick(p.value, r);
            } else {
                const Points& old = result.GetPointArray();
                std::size_t i = 0;
                std::size_t j = 0;
                // Both series are walked in step and only shared bars are kept; the one with the
                // smaller bar index advances.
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
