#pragma once

#include "PTPoint.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// Helpers for nodes that bring a previous series result up to date from a bar on.

// The first element of [first, last) for which `before` is false, where `before` holds
// on a leading part of the range only (as for std::partition_point). The live path asks
// for a place near the end, so the search steps back from the end in doubling strides
// and then bisects the last stride: it reads only elements near the place found (the
// rest of a long series may be cold in the caches, after a full calculation).
template <class It, class Before>
It PartitionPointFromEnd(It first, It last, Before before)
{
    std::ptrdiff_t end = last - first; // every element from first + end on fails `before`
    for (std::ptrdiff_t stride = 1; end > 0; stride *= 2) {
        const std::ptrdiff_t probe = end > stride ? end - stride : 0;
        if (before(first[probe]))
            return std::partition_point(first + probe + 1, first + end, before);
        end = probe;
    }
    return first;
}

// Position of the first point whose bar index is not before `from`.
template <class Point>
std::size_t PositionOfBar(const std::vector<Point>& series, int from)
{
    return static_cast<std::size_t>(
        PartitionPointFromEnd(series.begin(), series.end(), [from](const Point& p) { return p.index < from; }) -
        series.begin());
}

// Room for n points and some more. A series that grows by a point at a time (a new bar)
// is never reallocated to its exact size: a new allocation leaves room for a 32nd more
// points and 64 (the next bars go in without a copy; at a million bars that is three
// weeks of minute bars), and the room at least doubles, so appends stay amortised O(1).
template <class Point>
void ReserveAtLeast(std::vector<Point>& series, std::size_t n)
{
    if (series.capacity() < n)
        series.reserve(std::max(n + n / 32 + 64, 2 * series.capacity()));
}

// Appends up to n points to a series through a small buffer, without filling the room
// first (growing a vector by resize writes every new point twice): fill(k, m, block)
// writes the points for positions k .. k + m - 1 into block and answers how many it
// wrote (it may leave some out).
inline constexpr std::size_t kAppendBlock = 256;
template <class Point, class Fill>
void AppendInBlocks(std::vector<Point>& out, std::size_t n, Fill&& fill)
{
    ReserveAtLeast(out, out.size() + n);
    Point block[kAppendBlock];
    for (std::size_t k = 0; k < n; k += kAppendBlock) {
        const std::size_t m = std::min(kAppendBlock, n - k);
        const std::size_t written = fill(k, m, block);
        out.insert(out.end(), block, block + written);
    }
}

// Drops the points from bar `from` on.
template <class Point>
void KeepBeforeBar(std::vector<Point>& series, int from)
{
    series.resize(PositionOfBar(series, from));
}

// The state of a running computation after each of the last few positions of its walk,
// so that a walk can resume after a position near the end instead of from the start.
template <class State, std::size_t Depth = 4>
class PStateTrail {
public:
    void clear() { m_count = 0; }
    // Keeps the state after position `pos`; positions come in ascending order.
    void put(std::size_t pos, const State& state)
    {
        m_items[m_next] = {pos, state};
        m_next = (m_next + 1) % Depth;
        if (m_count < Depth)
            ++m_count;
    }
    // True when a walk of `size` positions should keep its state after position `pos`.
    static bool wanted(std::size_t pos, std::size_t size) { return pos + Depth >= size; }
    // The state after position `pos`, or null when it was not kept.
    const State* find(std::size_t pos) const
    {
        for (std::size_t k = 0; k < m_count; ++k) {
            const Item& item = m_items[(m_next + Depth - 1 - k) % Depth];
            if (item.pos == pos)
                return &item.state;
        }
        return nullptr;
    }

private:
    struct Item {
        std::size_t pos;
        State state;
    };
    std::array<Item, Depth> m_items{};
    std::size_t m_next = 0;
    std::size_t m_count = 0;
};
