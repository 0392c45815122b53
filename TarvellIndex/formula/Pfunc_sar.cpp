/*
 * Works out a trailing stop series from the context's highs, lows and closes. Evaluate checks
 * three integer arguments, fills two sliding windows, one for the highest high and one for the
 * lowest low, then walks the bars once. Each stop is computed from the windows before the current
 * bar enters them, so it depends on earlier bars only. The stop creeps toward one extreme by a
 * growing factor and jumps to that extreme when the direction flips.
 */
#include "Pfunc_sar.h"

#include <cstdint>
#include <deque>

namespace {

using Points = std::vector<PTPoint::PTIndexPoint>;

// The context's float series of that name (shared); "type mismatch" when it is missing
// or of another type.
PValue contextSeries(PFuncContext& context, const char* name)
{
    const auto found = context.find(name);
    if (found == context.end())
        throw wkl::PTextError("type mismatch");
    (void)found->second.GetPointArray();
    return found->second;
}

// Window of the last N points with its extreme in front; an older point equal to a new
// one stays. higher: keeps the highest value, else the lowest.
class ExtremeWindow {
public:
    explicit ExtremeWindow(bool higher) : m_higher(higher) {}

    void add(std::size_t position, float value)
    {
        // Entries a newer, more extreme value outlasts can never lead again, so they go: with
        // higher set, adding 5, 3, 4 leaves 5, 4. The strict comparison keeps ties.
        while (!m_queue.empty() && (m_higher ? m_queue.back().value < value : m_queue.back().value > value))
            m_queue.pop_back();
        m_queue.push_back({position, value});
    }
    void dropIfFront(std::size_t position)
    {
        // The leaving point may already have been popped by add, hence the position check.
        if (!m_queue.empty() && m_queue.front().position == position)
            m_queue.pop_front();
    }
    // Needs a non-empty window.
    float extreme() const { return m_queue.front().value; }
    std::size_t extremePosition() const { return m_queue.front().position; }

private:
    struct Entry {
        std::size_t position;
        float value;
    };
    bool m_higher;
    std::deque<Entry> m_queue;
};

} // namespace

bool PFunc_SAR::Evaluate(PFuncContext& context, bool flag)
{
    if (m_args.size() != 3)
        return false;
    int values[3] = {0, 0, 0};
    for (std::size_t k = 0; k < 3; ++k) {
        PValue* arg = EvaluateArg(k, context, flag);
        if (arg == nullptr)
            return false;
        values[k] = arg->GetInt();
    }
    // A negative N turns into a huge window and so ends in the empty result below.
    const std::uint32_t window = static_cast<std::uint32_t>(values[0]);
    const std::uint32_t step = static_cast<std::uint32_t>(values[1]);
    const std::uint32_t maximum = static_cast<std::uint32_t>(values[2]);
    if (window == 0 || step == 0 || maximum < step)
        return false;

    const PValue highValue = contextSeries(context, "HIGH");
    const PValue lowValue = contextSeries(context, "LOW");
    const PValue closeValue = contextSeries(context, "CLOSE");
    const Points& high = highValue.GetPointArray();
    const Points& low = lowValue.GetPointArray();
    const Points& close = closeValue.GetPointArray();

    PValue result;
    Points& out = result.NewPointArray();
    // Too few points for one window (in any of the three series): an empty result.
    if (close.size() <= window || high.size() < window || low.size() < window) {
        m_result = result;
        return true;
    }

    ExtremeWindow highs(true);
    ExtremeWindow lows(false);
    for (std::size_t k = 0; k < window; ++k) {
        highs.add(k, high[k].value);
        lows.add(k, low[k].value);
    }
    const float stepFactor = static_cast<float>(static_cast<double>(values[1]) * 0.01);
    const float maxFactor = static_cast<float>(static_cast<double>(values[2]) * 0.01);
    long double a = 0;
    int state = close[window].value >= close[0].value ? 1 : 0;
    // The first pass compares this value with the same extreme, so it takes the else branch: a
    // risen close outputs the lowest low and enters state 0, the rising state.
    long double sar = state == 1 ? lows.extreme() : highs.extreme();

    for (std::size_t i = window; i < high.size() && i < low.size(); ++i) {
        const long double h = highs.extreme();
        const long double l = lows.extreme();
        if (state == 0) {
            if (h > sar) {
                // With sar 10, h 12 and a 0.02 the stop becomes 10.04.
                sar = sar + (h - sar) * a;
            } else {
                sar = h;
                a = 0;
                state = 1;
            }
        } else {
            if (l < sar) {
                sar = sar + (l - sar) * a;
            } else {
                sar = l;
                a = 0;
                state = 0;
            }
        }
        // Carries on from the rounded value, exactly as stored.
        sar = static_cast<float>(sar);
        out.push_back({high[i].index, static_cast<float>(sar)});

        highs.add(i, high[i].value);
        lows.add(i, low[i].value);
        highs.dropIfFront(i - window);
        lows.dropIfFront(i - window);

        // Only a bar that sets a strictly new extreme speeds the stop up; a tie leaves the older
        // position in front. After a flip, a restarts at one step either way.
        if (state == 0 ? highs.extremePosition() == i : lows.extremePosition() == i)
            a += stepFactor;
        if (a < stepFactor)
            a = stepFactor;
        if (a > maxFactor)
            a = maxFactor;
    }
    m_result = result;
    return true;
}
