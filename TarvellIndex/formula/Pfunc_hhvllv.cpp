#include "Pfunc_hhvllv.h"

#include "PSeriesTail.h"

#include <algorithm>
#include <cstdint>

namespace {

using Points = std::vector<PTPoint::PTIndexPoint>;

// Windows up to this many points are scanned again when their extreme leaves them (on
// varied bars that is rare, and a short scan is cheaper than keeping a queue); longer
// windows keep a monotonic queue, which bounds every position's cost.
constexpr std::uint32_t kRescanWindow = 64;

// The extreme of each window of a short window: the extreme of the window before and
// where it came from, the new point folded in; when the extreme's point leaves, the
// window is folded again. A window's value is the left fold of its points with
// Keep (v = Keep(v, x) ? v : x); the fold's value does not change when a point other
// than the one it came from leaves the front (also with NaNs: a NaN replaces any value
// and any value replaces a NaN, so the fold is decided after the last NaN).
template <class F>
void rescanExtreme(const F& f, const Points& in, std::uint32_t window, Points& out)
{
    const std::size_t n = in.size();
    // The extreme and where it came from live in locals of the block loop (the loop
    // keeps them in registers), carried from one block to the next.
    float best = 0;
    std::size_t from = 0; // the position the extreme came from
    auto fold = [&in, &f](std::size_t first, std::size_t last, float& v, std::size_t& at) {
        v = in[first].value;
        at = first;
        for (std::size_t k = first + 1; k <= last; ++k)
            if (!f.F::Keep(v, in[k].value)) {
                v = in[k].value;
                at = k;
            }
    };
    fold(0, window - 1, best, from);
    // One point per window, the first window's folded above.
    AppendInBlocks(out, n + 1 - window, [&](std::size_t k, std::size_t m, PTPoint::PTIndexPoint* block) {
        float v = best;
        std::size_t at = from;
        for (std::size_t j = 0; j < m; ++j) {
            const std::size_t i = window - 1 + k + j;
            if (i >= window) {
                if (at + window <= i) {
                    fold(i + 1 - window, i, v, at);
                } else if (!f.F::Keep(v, in[i].value)) {
                    v = in[i].value;
                    at = i;
                }
            }
            block[j] = {in[i].index, v};
        }
        best = v;
        from = at;
        return m;
    });
}

// Windows up to this many points are folded afresh at every position, a block of
// positions at a time over a plain copy of their values: the fold of each window is
// exactly the left fold above, no branch depends on the data, and the compiler works
// several positions with one instruction (Keep(v, x) ? v : x is a packed max / min).
// For a few points per window that beats following the extreme, whose rescans
// mispredict on varied bars.
constexpr std::uint32_t kFoldWindow = 32;

template <class F>
void foldExtreme(const F& f, const Points& in, std::uint32_t window, Points& out)
{
    const std::size_t n = in.size();
    float x[kAppendBlock + kFoldWindow];
    float acc[kAppendBlock];
    PTPoint::PTIndexPoint block[kAppendBlock];
    for (std::size_t first = window - 1; first < n; first += kAppendBlock) {
        const std::size_t m = std::min(kAppendBlock, n - first);
        const PTPoint::PTIndexPoint* p = in.data() + (first + 1 - window);
        const std::size_t values = m + window - 1;
        for (std::size_t k = 0; k < values; ++k)
            x[k] = p[k].value;
        for (std::size_t j = 0; j < m; ++j)
            acc[j] = x[j];
        for (std::size_t k = 1; k < window; ++k) {
            const float* y = x + k;
            for (std::size_t j = 0; j < m; ++j)
                acc[j] = f.F::Keep(acc[j], y[j]) ? acc[j] : y[j];
        }
        const PTPoint::PTIndexPoint* at = in.data() + first;
        for (std::size_t j = 0; j < m; ++j)
            block[j] = {at[j].index, acc[j]};
        out.insert(out.end(), block, block + m);
    }
}

// The queue lives in one vector with a moving head: the front is queue[head].
template <class F>
void scanExtreme(const F& f, const Points& in, std::uint32_t window, Points& out)
{
    if (window > in.size())
        return;
    ReserveAtLeast(out, in.size() - (window == 0 ? 0 : window - 1));
    if (window != 0 && window <= kFoldWindow) {
        foldExtreme(f, in, window, out);
        return;
    }
    if (window != 0 && window <= kRescanWindow) {
        rescanExtreme(f, in, window, out);
        return;
    }
    Points queue;
    queue.reserve(window == 0 ? in.size() : window + 1);
    std::size_t head = 0;
    for (std::size_t i = 0; i < in.size(); ++i) {
        const PTPoint::PTIndexPoint& p = in[i];
        while (queue.size() > head && !f.F::Keep(queue.back().value, p.value))
            queue.pop_back();
        if (head == queue.size() && head != 0) {
            queue.clear();
            head = 0;
        }
        queue.push_back(p);
        if (window == 0) {
            out.push_back({p.index, queue[head].value});
            continue;
        }
        if (i + 1 < window)
            continue;
        if (i + 1 > window && queue[head].index == in[i - window].index)
            ++head;
        out.push_back({p.index, queue[head].value});
        // Keep the vector from growing without bound: move the live part down now and then.
        if (head > window) {
            queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(head));
            head = 0;
        }
    }
}

// The points of scanExtreme from input position `from` on, each from its own window,
// appended to `out`, which holds the points of the bars before: a window's extreme does
// not depend on what came before it.
template <class F>
void continueExtreme(const F& f, const Points& in, std::uint32_t window, std::size_t from, Points& out)
{
    if (window > in.size()) {
        out.clear();
        return;
    }
    const std::size_t lead = window == 0 ? 0 : window - 1;
    std::size_t i = from > lead ? from : lead;
    for (; i < in.size(); ++i) {
        float v;
        if (window == 0) {
            v = in[i].value;
            if (i > 0 && !out.empty() && f.F::Keep(out.back().value, v))
                v = out.back().value;
        } else {
            v = in[i + 1 - window].value;
            for (std::size_t k = i + 2 - window; k <= i; ++k)
                if (!f.F::Keep(v, in[k].value))
                    v = in[k].value;
        }
        out.push_back({in[i].index, v});
    }
}

} // namespace

bool PFunc_HHVLLV::Evaluate(PFuncContext& context, bool flag)
{
    PValue x;
    int count = 0;
    if (!EvaluateSeriesAndCount(context, flag, x, count))
        return false;
    const auto window = static_cast<std::uint32_t>(count);
    constexpr int kPath = 1;
    int from = 0;
    if (CanContinue(kPath, from) && window == m_window) {
        if (from != kUnchanged) {
            // The points kept are found by bar, so that a series cut to its newest points
            // continues as the whole series does.
            KeepBeforeBar(m_result.GetPointArray(), from);
            Continue(x.GetPointArray(), window, PositionOfBar(x.GetPointArray(), from), m_result.GetPointArray());
        }
        SetPath(kPath, from);
        return true;
    }
    Scan(x.GetPointArray(), window, m_result.NewPointArray());
    m_window = window;
    SetPath(kPath);
    return true;
}

void PFunc_HHV::Continue(const Points& in, std::uint32_t window, std::size_t from, Points& out) const
{
    continueExtreme(*this, in, window, from, out);
}

void PFunc_LLV::Continue(const Points& in, std::uint32_t window, std::size_t from, Points& out) const
{
    continueExtreme(*this, in, window, from, out);
}

void PFunc_HHV::Scan(const Points& in, std::uint32_t window, Points& out) const
{
    scanExtreme(*this, in, window, out);
}

void PFunc_LLV::Scan(const Points& in, std::uint32_t window, Points& out) const
{
    scanExtreme(*this, in, window, out);
}
