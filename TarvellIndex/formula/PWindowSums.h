#pragma once

#include "PSeriesTail.h"
#include "PTPoint.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

// Running sums over a window of the last N points (N = 0: every point so far) of a float
// series, kept in double. With Shifted the values are taken relative to a shift near the
// window's level, so the sum of squares does not cancel at price levels (1.08, 2000).
// The sums of a sliding window are rebuilt from the window at regular intervals (at
// least every 4096 points), which bounds the rounding that adding and removing values
// leaves behind and moves the shift along with the prices.
template <bool Squares, bool Shifted>
class PWindowSums {
public:
    using Points = std::vector<PTPoint::PTIndexPoint>;

    PWindowSums(const Points& points, std::uint32_t window) : m_points(points), m_window(window)
    {
        if (Shifted && !points.empty())
            m_shift = points.front().value;
        if (window != 0) {
            const std::uint64_t multiple = window >= kRebuildSpan ? 1 : kRebuildSpan / window;
            m_rebuildEvery = multiple * window;
            m_untilRebuild = m_rebuildEvery + window - 1;
            m_perPoint = 1.0 / window;
            m_perPointLessOne = window > 1 ? 1.0 / (window - 1) : 0.0;
        }
    }

    // Takes the point at position i (positions come in order from 0).
    void step(std::size_t i)
    {
        if (m_window != 0 && --m_untilRebuild == 0) {
            rebuild(i);
            m_untilRebuild = m_rebuildEvery;
            return;
        }
        if (m_window != 0 && i >= m_window)
            slide(m_points[i].value, m_points[i - m_window].value);
        else
            add(m_points[i].value);
    }

    // How many positions from i on step() takes by sliding alone (the window full and no
    // rebuild due): a walk takes them with slideRun() and slideAt(), without step()'s tests.
    std::size_t plainSteps(std::size_t i) const
    {
        if (m_window == 0 || i < m_window)
            return 0;
        return static_cast<std::size_t>(m_untilRebuild - 1);
    }
    // Starts a run of k plain steps (k <= plainSteps(i)); slideAt(i) then takes each.
    void slideRun(std::size_t k) { m_untilRebuild -= k; }
    void slideAt(std::size_t i) { slide(m_points[i].value, m_points[i - m_window].value); }

    // Everything that step() carries from one position to the next.
    struct State {
        std::uint64_t untilRebuild = 0;
        double shift = 0;
        double s = 0;
        double q = 0;
    };
    State state() const { return {m_untilRebuild, m_shift, m_s, m_q}; }
    void restore(const State& state)
    {
        m_untilRebuild = state.untilRebuild;
        m_shift = state.shift;
        m_s = state.s;
        m_q = state.q;
    }

    // Number of points in the window after step(i).
    std::size_t count(std::size_t i) const { return m_window == 0 ? i + 1 : m_window; }
    // Sum of the window's values.
    double sum(std::size_t n) const
    {
        if constexpr (Shifted)
            return m_s + static_cast<double>(n) * m_shift;
        return m_s;
    }
    double mean(std::size_t n) const
    {
        if constexpr (Shifted)
            return m_shift + m_s * per(n);
        return m_s * per(n);
    }
    // Sum of squared deviations from the window's mean.
    double devSq(std::size_t n) const { return m_q - m_s * m_s * per(n); }
    // 1 / n and 1 / (n - 1) for a window of n points (n > 1 for the second): a sliding
    // window's are worked out once, so that a point costs products instead of quotients.
    double per(std::size_t n) const { return m_window != 0 ? m_perPoint : 1.0 / static_cast<double>(n); }
    double perLessOne(std::size_t n) const
    {
        return m_window != 0 ? m_perPointLessOne : 1.0 / static_cast<double>(n - 1);
    }

private:
    static constexpr std::uint64_t kRebuildSpan = 4096;

    void add(double x)
    {
        const double d = x - m_shift;
        m_s += d;
        if constexpr (Squares)
            m_q += d * d;
    }
    // Takes x in and the value `old` out. The change is formed first and added once, so
    // that the running sums carry one dependent addition per point instead of two.
    void slide(double x, double old)
    {
        const double d = x - m_shift;
        const double o = old - m_shift;
        m_s += d - o;
        if constexpr (Squares)
            m_q += d * d - o * o;
    }
    // Sums of the full window ending at position i, from scratch.
    void rebuild(std::size_t i)
    {
        const std::size_t first = i + 1 - m_window;
        if constexpr (Shifted)
            m_shift = m_points[first].value;
        m_s = 0;
        m_q = 0;
        for (std::size_t k = first; k <= i; ++k)
            add(m_points[k].value);
    }

    const Points& m_points;
    std::uint64_t m_window;
    std::uint64_t m_rebuildEvery = 0;
    std::uint64_t m_untilRebuild = 0;
    double m_perPoint = 0;
    double m_perPointLessOne = 0;
    double m_shift = 0;
    double m_s = 0;
    double m_q = 0;
};

// The value of a window as sum (Average = false) or mean (true), for the walks below.
template <bool Average>
auto WindowSumOrMean()
{
    return [](auto& sums, std::size_t n, std::size_t) {
        return static_cast<float>(Average ? sums.mean(n) : sums.sum(n));
    };
}

// A value of the walks below may come in two stages: value(sums, n, i) for each point and
// then value.finishBlock(points, count) over the points a walk wrote into a block, for work
// that goes faster on several points at once (roots). A value without it is final.
template <class Value>
void FinishBlock(Value& value, PTPoint::PTIndexPoint* points, std::size_t count)
{
    if constexpr (requires { value.finishBlock(points, count); })
        value.finishBlock(points, count);
}

template <bool Squares, bool Shifted>
using PWindowTrail = PStateTrail<typename PWindowSums<Squares, Shifted>::State>;

// Walks the windows of `window` points over `in` and writes one point for each point from
// `first` on: its index and value(sums, n, i), where n is the number of points in the
// window ending at i. Writes nothing when the window is longer than the series or `first`
// lies past its end. The state after the last positions goes to `trail`.
template <bool Squares, bool Shifted, class Value>
void MapWindows(const std::vector<PTPoint::PTIndexPoint>& in, std::uint32_t window, std::size_t first,
                std::vector<PTPoint::PTIndexPoint>& out, Value&& value,
                PWindowTrail<Squares, Shifted>* trail = nullptr)
{
    if (trail != nullptr)
        trail->clear();
    if (window > in.size() || first >= in.size())
        return;
    ReserveAtLeast(out, in.size() - first);
    // The points go in through a small buffer: filling the room first would write every
    // point twice, and an append that may reallocate at every point would make the
    // compiler keep the running sums in memory.
    PTPoint::PTIndexPoint block[kAppendBlock];
    std::size_t filled = 0;
    auto put = [&](const PTPoint::PTIndexPoint& p) {
        block[filled++] = p;
        if (filled == kAppendBlock) {
            FinishBlock(value, block, filled);
            out.insert(out.end(), block, block + filled);
            filled = 0;
        }
    };
    PWindowSums<Squares, Shifted> sums(in, window);
    const std::size_t n = in.size();
    // Three stretches without per-point tests: before the first output, the outputs,
    // and the last positions whose states go to the trail.
    std::size_t split = n;
    if (trail != nullptr)
        while (split > 0 && PWindowTrail<Squares, Shifted>::wanted(split - 1, n))
            --split;
    std::size_t i = 0;
    for (; i < first && i < split; ++i)
        sums.step(i);
    while (i < split) {
        const std::size_t run = std::min(split - i, sums.plainSteps(i));
        if (run == 0) {
            sums.step(i);
            put({in[i].index, value(sums, sums.count(i), i)});
            ++i;
            continue;
        }
        // A stretch of full windows between rebuilds: one slide and one value a point,
        // a buffer's room at a time.
        sums.slideRun(run);
        const std::size_t count = window;
        for (const std::size_t end = i + run; i < end;) {
            const std::size_t stop = std::min(end, i + (kAppendBlock - filled));
            PTPoint::PTIndexPoint* o = block + filled;
            for (; i < stop; ++i) {
                sums.slideAt(i);
                *o++ = {in[i].index, value(sums, count, i)};
            }
            filled = static_cast<std::size_t>(o - block);
            if (filled == kAppendBlock) {
                FinishBlock(value, block, filled);
                out.insert(out.end(), block, block + filled);
                filled = 0;
            }
        }
    }
    for (; i < n; ++i) {
        sums.step(i);
        trail->put(i, sums.state());
        if (i >= first)
            put({in[i].index, value(sums, sums.count(i), i)});
    }
    FinishBlock(value, block, filled);
    out.insert(out.end(), block, block + filled);
}

// MapWindows brought up to date: `out` holds the points of an earlier walk whose input
// agreed with `in` before position `from`; the walk resumes after position from - 1
// with the state kept there. False (nothing changed) when that state was not kept.
template <bool Squares, bool Shifted, class Value>
bool ContinueWindows(const std::vector<PTPoint::PTIndexPoint>& in, std::uint32_t window, std::size_t first,
                     std::size_t from, std::vector<PTPoint::PTIndexPoint>& out, Value&& value,
                     PWindowTrail<Squares, Shifted>& trail)
{
    if (from == 0 || from > in.size() || window > in.size() || first >= in.size())
        return false;
    const auto* state = trail.find(from - 1);
    if (state == nullptr)
        return false;
    PWindowSums<Squares, Shifted> sums(in, window);
    sums.restore(*state);
    trail.clear();
    trail.put(from - 1, *state);
    const std::size_t n = in.size();
    out.resize(from > first ? from - first : 0);
    for (std::size_t i = from; i < n; ++i) {
        sums.step(i);
        if (PWindowTrail<Squares, Shifted>::wanted(i, n))
            trail.put(i, sums.state());
        if (i < first)
            continue;
        out.push_back({in[i].index, value(sums, sums.count(i), i)});
        FinishBlock(value, &out.back(), 1);
    }
    return true;
}

// MapWindows for two measures of the same windows in one walk: each lane has its own
// sums, values, output and trail, and takes exactly the steps MapWindows would give it,
// so that each output equals the one its own MapWindows writes, bit for bit. The two
// running sums do not depend on each other: the processor works them side by side, and
// the points are read once.
//
// With blockWalk, a block of k positions from i of a stretch of full windows between
// rebuilds goes to blockWalk(sumsA, sumsB, i, k, a, b), which takes the k slides of both
// sums and writes the points valueA and valueB give there into a[0, k) and b[0, k).
template <bool SquaresA, bool ShiftedA, bool SquaresB, bool ShiftedB, class ValueA, class ValueB,
          class BlockWalk = std::nullptr_t>
void MapWindowPair(const std::vector<PTPoint::PTIndexPoint>& in, std::uint32_t window, std::size_t first,
                   std::vector<PTPoint::PTIndexPoint>& outA, ValueA&& valueA, PWindowTrail<SquaresA, ShiftedA>& trailA,
                   std::vector<PTPoint::PTIndexPoint>& outB, ValueB&& valueB, PWindowTrail<SquaresB, ShiftedB>& trailB,
                   BlockWalk&& blockWalk = nullptr)
{
    trailA.clear();
    trailB.clear();
    if (window > in.size() || first >= in.size())
        return;
    ReserveAtLeast(outA, in.size() - first);
    ReserveAtLeast(outB, in.size() - first);
    PTPoint::PTIndexPoint blockA[kAppendBlock];
    PTPoint::PTIndexPoint blockB[kAppendBlock];
    std::size_t filled = 0; // the same in both blocks
    auto flush = [&] {
        FinishBlock(valueA, blockA, filled);
        FinishBlock(valueB, blockB, filled);
        outA.insert(outA.end(), blockA, blockA + filled);
        outB.insert(outB.end(), blockB, blockB + filled);
        filled = 0;
    };
    PWindowSums<SquaresA, ShiftedA> sumsA(in, window);
    PWindowSums<SquaresB, ShiftedB> sumsB(in, window);
    auto put = [&](std::size_t i) {
        blockA[filled] = {in[i].index, valueA(sumsA, sumsA.count(i), i)};
        blockB[filled] = {in[i].index, valueB(sumsB, sumsB.count(i), i)};
        if (++filled == kAppendBlock)
            flush();
    };
    const std::size_t n = in.size();
    std::size_t split = n;
    while (split > 0 && PWindowTrail<SquaresA, ShiftedA>::wanted(split - 1, n) &&
           PWindowTrail<SquaresB, ShiftedB>::wanted(split - 1, n))
        --split;
    std::size_t i = 0;
    for (; i < first && i < split; ++i) {
        sumsA.step(i);
        sumsB.step(i);
    }
    while (i < split) {
        // The two sums rebuild on the same schedule (the same window), so their plain
        // stretches agree.
        const std::size_t run = std::min(split - i, sumsA.plainSteps(i));
        if (run == 0) {
            sumsA.step(i);
            sumsB.step(i);
            put(i);
            ++i;
            continue;
        }
        sumsA.slideRun(run);
        sumsB.slideRun(run);
        const std::size_t count = window;
        for (const std::size_t end = i + run; i < end;) {
            const std::size_t stop = std::min(end, i + (kAppendBlock - filled));
            PTPoint::PTIndexPoint* a = blockA + filled;
            PTPoint::PTIndexPoint* b = blockB + filled;
            if constexpr (!std::is_null_pointer_v<std::remove_cvref_t<BlockWalk>>) {
                blockWalk(sumsA, sumsB, i, stop - i, a, b);
                a += stop - i;
                i = stop;
            }
            for (; i < stop; ++i) {
                sumsA.slideAt(i);
                sumsB.slideAt(i);
                *a++ = {in[i].index, valueA(sumsA, count, i)};
                *b++ = {in[i].index, valueB(sumsB, count, i)};
            }
            filled = static_cast<std::size_t>(a - blockA);
            if (filled == kAppendBlock)
                flush();
        }
    }
    for (; i < n; ++i) {
        sumsA.step(i);
        sumsB.step(i);
        trailA.put(i, sumsA.state());
        trailB.put(i, sumsB.state());
        if (i >= first)
            put(i);
    }
    flush();
}
