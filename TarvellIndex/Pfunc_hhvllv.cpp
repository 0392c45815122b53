/*
 * Computes the extreme value of each window of N points, where the Keep rule of the node class
 * decides which of two values wins. Evaluate reads the series and N, then either extends the
 * previous result through Continue or rebuilds it through Scan. Both routes must give the same
 * points, so a change to one template has to be matched in the other.
 */
#include "Pfunc_hhvllv.h"

#include "PSeriesTail.h"

#include <cstdint>

namespace {

using Points = std::vector<PTPoint::PTIndexPoint>;

// The queue lives in one vector with a moving head: the front is queue[head].
template <class F>
void scanExtreme(const F& f, const Points& in, std::uint32_t window, Points& out)
{
    // A negative count arrives here as a huge unsigned window, so it yields no points and never
    // reaches the reserve below.
    if (window > in.size())
        return;
    ReserveAtLeast(out, in.size() - (window == 0 ? 0 : window - 1));
    Points queue;
    queue.reserve(window == 0 ? in.size() : window + 1);
    std::size_t head = 0;
    for (std::size_t i = 0; i < in.size(); ++i) {
        const PTPoint::PTIndexPoint& p = in[i];
        // A beaten value can go for good, since the newcomer stays in the window longer. If Keep
        // prefers the larger value, 5, 3, 4, 1 with window 3 drops the 3 when 4 arrives and gives
        // 5, then 4. The qualified call avoids virtual dispatch in this loop.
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
        // At most one point leaves the window per step, and it matters only if it is still the
        // front; otherwise it was beaten earlier.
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

// The points of scanExtreme from input position `from` on, each from its own window (the
// points before are kept): a window's extreme does not depend on what came before it.
template <class F>
void continueExtreme(const F& f, const Points& in, std::uint32_t window, std::size_t from, Points& out)
{
    if (window > in.size()) {
        out.clear();
        return;
    }
    // The first window - 1 inputs have no output, so output positions trail input positions by
    // lead: window 5 and from 10 keep 6 outputs and resume at input 10.
    const std::size_t lead = window == 0 ? 0 : window - 1;
    out.resize(from > lead ? from - lead : 0);
    std::size_t i = from > lead ? from : lead;
    for (; i < in.size(); ++i) {
        float v;
        if (window == 0) {
            v = in[i].value;
            if (i > 0 && f.F::Keep(out.back().value, v))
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
    // The old points are usable only if they were made with the same window, which is why m_window
    // is stored after each full scan.
    if (CanContinue(kPath, from) && window == m_window) {
        if (from != kUnchanged)
            Continue(x.GetPointArray(), window, PositionOfBar(x.GetPointArray(), from), m_result.GetPointArray());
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
