/*
 * Picks the largest or smallest among arguments that are numbers or point series and leaves the
 * outcome in m_result. Evaluate collects the argument values first: numbers alone go through Fold
 * into one number, while a list with a series goes through FoldSeries into FoldSeriesWith, which
 * writes a point for each bar that all the series share. PFunc_Max and PFunc_Min differ here only
 * in the pick they hand over. A series result is kept between evaluations, so that its unchanged
 * bars need no second fold.
 */
#include "Pfunc_minmax.h"

#include "PSeriesTail.h"

#include <algorithm>
#include <cstdint>

namespace {
using Points = std::vector<PTPoint::PTIndexPoint>;
}

// Fails as soon as an argument has no value or is neither a number nor a series; m_result is not
// touched before all arguments have passed.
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
    if (!anySeries) {
        // Fold picks against whatever its result already holds, so it needs an empty value here;
        // m_result itself would mix in the number of the evaluation before.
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
        // FoldSeriesWith only appends, so the old points from the changed bar on have to go first,
        // or those bars would appear twice.
        KeepBeforeBar(*out, from);
    } else {
        out = &m_result.NewPointArray();
        from = kChangedAll;
        SetPath(kPath);
    }
    FoldSeries(values, from, *out);
    return true;
}

void PFunc_Max::FoldSeries(const std::vector<PValue>& values, int from, Points& out) const
{
    FoldSeriesWith(values, from, out, [](float a, float b) { return point_ops::MaxPick(a, b); });
}

void PFunc_Min::FoldSeries(const std::vector<PValue>& values, int from, Points& out) const
{
    FoldSeriesWith(values, from, out, [](float a, float b) { return point_ops::MinPick(a, b); });
}

namespace {

// True when the points from position i on sit on consecutive bars.
bool consecutiveFrom(const Points& s, std::size_t i)
{
    // Compares the distance in bars with the distance in positions, which needs rising indexes.
    // Bars 10, 11, 12, 14 from i = 1: 14 - 11 = 3 but 4 - 1 - 1 = 2, so there is a gap. An empty
    // tail counts as consecutive.
    return i >= s.size() || static_cast<std::int64_t>(s.back().index) - s[i].index ==
                                static_cast<std::int64_t>(s.size() - 1 - i);
}

} // namespace

template <class Pick>
void PFunc_MinMax::FoldSeriesWith(const std::vector<PValue>& values, int from, Points& out, Pick pick) const
{
    // The numbers before the first series fold as numbers; the first series then picks
    // against their result, and every later argument picks against the running value,
    // at the bars every series has (as Fold does it one argument at a time).
    std::size_t first = 0;
    // Relies on at least one series in values, which Evaluate ensures; without one the loop would
    // run past the end.
    while (!values[first].IsPointArray())
        ++first;
    PValue lead;
    // Leading integers are compared as integers and only their result becomes a float, as in Fold.
    Fold(std::vector<PValue>(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(first)), lead);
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
        // Each series gets its own start, since the same bar can sit at different positions in
        // different series.
        if (v.IsPointArray())
            rest.push_back({&v.GetPointArray(), 0.0f, PositionOfBar(v.GetPointArray(), from)});
        else
            rest.push_back({nullptr, v.IsInt() ? static_cast<float>(v.GetInt()) : v.GetFloat(), 0});
    }
    const Points& s = values[first].GetPointArray();
    std::size_t i = PositionOfBar(s, from);
    ReserveAtLeast(out, out.size() + (s.size() - i));
    // A number before the series makes a lead and leaves rest empty, so that order of two
    // arguments takes the general loop below.
    if (!hasLead && rest.size() == 1) {
        // Two arguments, the common case: one loop with the pick inlined, written
        // through a pointer into room made first.
        const Rest& r = rest.front();
        const std::size_t kept = out.size();
        if (r.series == nullptr) {
            out.resize(kept + (s.size() - i));
            PTPoint::PTIndexPoint* o = out.data() + kept;
            for (; i < s.size(); ++i)
                *o++ = {s[i].index, pick(s[i].value, r.number)};
            return;
        }
        const Points& t = *r.series;
        if (i < s.size() && r.pos < t.size() && consecutiveFrom(s, i) && consecutiveFrom(t, r.pos)) {
            // Both on consecutive bars: the common bars pair up position by position.
            const std::int64_t start = std::max(s[i].index, t[r.pos].index);
            const std::int64_t end = std::min(s.back().index, t.back().index);
            if (start > end)
                return;
            // With s on bars 10 to 20 and t on 12 to 25, start is 12 and end is 20: a skips two
            // points, b none, and 9 points are written.
            const PTPoint::PTIndexPoint* a = s.data() + i + (start - s[i].index);
            const PTPoint::PTIndexPoint* b = t.data() + r.pos + (start - t[r.pos].index);
            out.resize(kept + static_cast<std::size_t>(end - start + 1));
            PTPoint::PTIndexPoint* o = out.data() + kept;
            for (std::int64_t k = 0; k <= end - start; ++k)
                o[k] = {a[k].index, pick(a[k].value, b[k].value)};
            return;
        }
    }
    for (; i < s.size(); ++i) {
        const std::int32_t bar = s[i].index;
        float v = hasLead ? pick(s[i].value, leadValue) : s[i].value;
        bool present = true;
        for (Rest& r : rest) {
            if (r.series == nullptr) {
                v = pick(v, r.number);
                continue;
            }
            const Points& t = *r.series;
            // The bars of s rise, so pos never has to move back and each series is walked once.
            while (r.pos < t.size() && t[r.pos].index < bar)
                ++r.pos;
            if (r.pos == t.size() || t[r.pos].index != bar) {
                present = false;
                // The series after this one keep their old pos; the loop above catches them up at
                // the next bar.
                break;
            }
            v = pick(v, t[r.pos].value);
        }
        if (present)
            out.push_back({bar, v});
    }
}

// A left fold into result, which callers pass in empty; with no values it stays empty.
void PFunc_MinMax::Fold(const std::vector<PValue>& values, PValue& result) const
{
    for (const PValue& v : values) {
        if (v.IsInt() || v.IsFloat()) {
            const bool isInt = v.IsInt();
            if (result.IsEmpty()) {
                result = v;
            } else if (result.IsInt() && isInt) {
                // Two integers stay an integer; one float makes the result a float from then on:
                // 2, 3, 2.5 under a maximum gives integer 3, then float 3.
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
                // Walks both series side by side and drops a bar that only one has: bars 1, 2, 4
                // with 2, 3, 4 leave 2 and 4.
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
