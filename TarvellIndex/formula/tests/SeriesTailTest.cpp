// The helpers that bring a series result up to date from a bar on.
#include "FormulaTestUtil.h"

#include <PSeriesTail.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>

using namespace formula_test;

namespace {

// Independent reference for PositionOfBar: a plain binary search over the whole series, giving the
// size of the series when all its bars lie before the one asked for.
std::size_t lowerBound(const Points& s, int from)
{
    return static_cast<std::size_t>(
        std::lower_bound(s.begin(), s.end(), from, [](const PTPoint::PTIndexPoint& p, int bar) { return p.index < bar; }) -
        s.begin());
}

Points onBars(std::initializer_list<int> bars)
{
    // The bars must be given in ascending order, as the search relies on it. The point values play
    // no part.
    Points s;
    for (int b : bars)
        s.push_back({b, static_cast<float>(b) / 2});
    return s;
}

TEST(SeriesTail, PositionOfBarIsTheFirstPointNotBeforeTheBar)
{
    struct Row {
        Points series;
        int from;
        std::size_t want;
    };
    const std::vector<Row> rows = {
        {{}, 0, 0},
        {{}, INT_MIN, 0},
        {onBars({5}), 4, 0},
        {onBars({5}), 5, 0},
        {onBars({5}), 6, 1},
        {onBars({0, 1, 2, 3}), INT_MIN, 0},
        {onBars({0, 1, 2, 3}), INT_MAX, 4},
        {onBars({0, 1, 2, 3}), 3, 3},
        {onBars({0, 1, 2, 3}), 0, 0},
        {onBars({2, 3, 7, 8, 20}), 4, 2},  // in a gap: the point after it
        {onBars({2, 3, 7, 8, 20}), 19, 4},
        {onBars({2, 3, 7, 8, 20}), 21, 5},
        {onBars({2, 3, 7, 8, 20}), -1, 0},
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.want, PositionOfBar(r.series, r.from)) << "from " << r.from << " of " << r.series.size();
}

TEST(SeriesTail, PositionOfBarAgreesWithABisectionAtEveryBar)
{
    // Long series with gaps of every length, asked at every bar and around both ends,
    // flag series included.
    std::mt19937 rng(7);
    // 0 gives a series without gaps, and testing it first avoids a modulo by zero; 1 draws a step
    // of 1 to 9 for each point; 3 and 50 do so for about one point in 3 or 50. The step is at
    // least 1, so bars strictly ascend.
    for (int gapOneIn : {0, 1, 3, 50}) {
        for (std::size_t size : {1u, 2u, 3u, 31u, 32u, 33u, 1000u}) {
            Points s;
            std::vector<PTBoolPoint> flags;
            int bar = -3;
            for (std::size_t i = 0; i < size; ++i) {
                bar += gapOneIn != 0 && rng() % gapOneIn == 0 ? 1 + static_cast<int>(rng() % 9) : 1;
                s.push_back({bar, 1.0f});
                flags.push_back({bar, true});
            }
            // Starts two bars before the first point and ends two after the last, so results 0 and
            // size are both covered.
            for (int from = s.front().index - 2; from <= s.back().index + 2; ++from) {
                ASSERT_EQ(lowerBound(s, from), PositionOfBar(s, from)) << "from " << from << " size " << size;
                ASSERT_EQ(lowerBound(s, from), PositionOfBar(flags, from)) << "from " << from << " size " << size;
            }
        }
    }
}

} // namespace

namespace {

TEST(SeriesTail, PartitionPointFromEndAgreesWithPartitionPoint)
{
    // Sorted values with runs of repeats, split at every value and around both ends.
    for (std::size_t size : {0u, 1u, 2u, 5u, 64u, 65u, 777u}) {
        std::vector<int> values;
        // Each value occurs three times, except perhaps the last: size 5 gives 0, 0, 0, 1, 1. The
        // answer must be the start of a run, not some place inside it.
        for (std::size_t i = 0; i < size; ++i)
            values.push_back(static_cast<int>(i / 3));
        const int top = values.empty() ? 0 : values.back();
        // A split of -1 puts nothing before the boundary and top + 1 puts everything there. The
        // empty list is asked with -1, 0 and 1.
        for (int split = -1; split <= top + 1; ++split) {
            const auto before = [split](int v) { return v < split; };
            ASSERT_EQ(std::partition_point(values.begin(), values.end(), before),
                      PartitionPointFromEnd(values.begin(), values.end(), before))
                << "split " << split << " size " << size;
        }
    }
}

} // namespace
