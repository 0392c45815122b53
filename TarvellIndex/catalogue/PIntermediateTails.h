#pragma once

#include "PIndexParameters.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The series of a record's formula nodes that no drawn line shows (the intermediate
// results and the hidden lines) and that every node holding or reading them continues
// by bar (PFuncBase::ContinuesByBar). Between recalculations only their newest points
// are kept, which is all a continuing pass reads of them; the drawn lines keep every
// point.
//
// A pass on cut series is sound only when every point it reads is still there and every
// node reading a cut series continued it: Covers tells the first before the pass,
// ReadersContinued the second after it; otherwise the caller calculates in full, which
// never reads a cut series (every series is computed again before it is read).
class PIntermediateTails {
public:
    // Points kept of a cut series; a series is cut when it reaches twice as many, so
    // that each cut copies at most as many points as were appended since the last one.
    static constexpr std::size_t kKeep = 4096;
    static constexpr std::size_t kCutAt = 2 * kKeep;
    // The longest look-back (sum of the record's whole-number parameters and constants)
    // with which series are cut at all.
    static constexpr std::int64_t kMaxLookBack = 1024;

    // After a calculation that evaluated every line: finds the series that may be cut
    // and cuts those that are long enough. `context` holds what the lines read by name
    // (the data series, the parameters and the named lines), which stays whole but for
    // the hidden lines.
    void Plan(PIndexParameters& record, const PFuncContext& context);
    // Forgets the series (nothing is cut from then on).
    void Clear();
    // Whether a pass whose series changed from bar `changedFrom` on reads only points
    // that the cut series still hold.
    bool Covers(int changedFrom) const;
    // After a pass: whether every node reading a series that may be cut continued it.
    bool ReadersContinued() const;
    // Cuts the series that reached kCutAt points to their newest kKeep.
    void Cut();

private:
    std::vector<PFuncPtr> m_holders;           // a node holding each series that may be cut
    std::vector<const PTypeBase*> m_objects;   // and the series object it held then
    std::vector<PFuncPtr> m_readers;           // every node reading one of them
    std::int64_t m_lookBack = 0;
    std::int64_t m_keptFrom = INT64_MIN; // the latest first bar of a cut series
};
