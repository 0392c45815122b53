#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

// The versions of a growing sequence (ticks, bars) and, for each of the latest changes,
// the first position it changed, so that a reader can bring itself up to date from the
// lowest position changed since the version it saw. The latest changes are kept in a
// ring: recording one writes one slot, reading the changes since a recent version reads
// only the slots after it.
class PChangeLog {
public:
    static constexpr std::size_t kKept = 64;

    std::uint64_t Version() const { return m_version; }

    // Records one change from position `first` on: the next version.
    void Record(std::size_t first)
    {
        ++m_version;
        m_first[m_version % kKept] = first;
    }

    // The lowest position changed by the changes after `version`: `none` when there was
    // none, 0 when they are no longer all kept.
    std::size_t FirstChangedSince(std::uint64_t version, std::size_t none) const
    {
        if (version >= m_version)
            return none;
        if (m_version - version > std::min<std::uint64_t>(m_version, kKept))
            return 0;
        std::size_t first = none;
        for (std::uint64_t v = m_version; v > version; --v)
            first = std::min(first, m_first[v % kKept]);
        return first;
    }

private:
    std::uint64_t m_version = 0;
    std::array<std::size_t, kKept> m_first{};
};
