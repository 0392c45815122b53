#include "PChangeLog.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Against every change ever recorded: the lowest first position after a version, as long
// as the changes after it are all kept, else 0.
TEST(PChangeLogTest, FirstChangedSinceMatchesTheWholeHistory)
{
    PChangeLog log;
    std::vector<std::size_t> history; // history[v - 1]: the first position of version v
    std::mt19937 rng(3);
    std::uniform_int_distribution<std::size_t> position(0, 1000);
    constexpr std::size_t kNone = 5000;
    EXPECT_EQ(log.FirstChangedSince(0, kNone), kNone);
    for (int round = 0; round < 300; ++round) {
        history.push_back(position(rng));
        log.Record(history.back());
        ASSERT_EQ(log.Version(), history.size());
        for (std::uint64_t version = 0; version <= log.Version() + 1; ++version) {
            std::size_t want = kNone;
            if (version < log.Version()) {
                if (log.Version() - version > PChangeLog::kKept) {
                    want = 0;
                } else {
                    for (std::uint64_t v = version + 1; v <= log.Version(); ++v)
                        want = std::min(want, history[v - 1]);
                }
            }
            ASSERT_EQ(log.FirstChangedSince(version, kNone), want) << "round " << round << " version " << version;
        }
    }
}

} // namespace
