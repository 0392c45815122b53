#pragma once

#include "PFuncBase.h"
#include "PWindowSums.h"

#include <cstdint>

// Base of the nodes that map windows of N points of a series (sums, means, dispersion):
// a recalculation whose series changed only from some bar on resumes the walk there,
// from the running sums kept near the end of the previous walk.
template <bool Squares, bool Shifted>
class PWindowFunc : public PFuncBase {
protected:
    template <class Value>
    void MapInto(const PValue& x, std::uint32_t window, std::size_t first, Value&& value)
    {
        MapInto(x, window, first, value, [&](const auto& in, auto& out, auto& trail) {
            MapWindows<Squares, Shifted>(in, window, first, out, value, &trail);
        });
    }

    // As above, with the walk over the whole series done by fullWalk(in, out, trail),
    // which writes what MapWindows would write.
    template <class Value, class FullWalk>
    void MapInto(const PValue& x, std::uint32_t window, std::size_t first, Value&& value, FullWalk&& fullWalk)
    {
        constexpr int kPath = 1;
        const std::vector<PTPoint::PTIndexPoint>& in = x.GetPointArray();
        int from = 0;
        if (CanContinue(kPath, from) && window == m_window && first == m_first) {
            if (from == kUnchanged) {
                SetPath(kPath, kUnchanged);
                return;
            }
            if (ContinueWindows<Squares, Shifted>(in, window, first, PositionOfBar(in, from),
                                                  m_result.GetPointArray(), value, m_trail)) {
                SetPath(kPath, from);
                return;
            }
        }
        fullWalk(in, m_result.NewPointArray(), m_trail);
        m_window = window;
        m_first = first;
        SetPath(kPath);
    }

private:
    PWindowTrail<Squares, Shifted> m_trail;
    std::uint32_t m_window = 0;
    std::size_t m_first = 0;
};
