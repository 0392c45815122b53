#include "Pfunc_hhvllv.h"

#include <cstdint>

namespace {

using Points = std::vector<PTPoint::PTIndexPoint>;

// The queue lives in one vector with a moving head: the front is queue[head].
template <class F>
void scanExtreme(const F& f, const Points& in, std::uint32_t window, Points& out)
{
    if (window > in.size())
        return;
    out.reserve(in.size() - (window == 0 ? 0 : window - 1));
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

} // namespace

bool PFunc_HHVLLV::Evaluate(PFuncContext& context, bool flag)
{
    if (m_args.size() != 2)
        return false;
    PValue x;
    int count = 0;
    if (!EvaluateSeriesAndCount(context, flag, x, count))
        return false;
    Scan(x.GetPointArray(), static_cast<std::uint32_t>(count), m_result.NewPointArray());
    return true;
}

void PFunc_HHV::Scan(const Points& in, std::uint32_t window, Points& out) const
{
    scanExtreme(*this, in, window, out);
}

void PFunc_LLV::Scan(const Points& in, std::uint32_t window, Points& out) const
{
    scanExtreme(*this, in, window, out);
}
