#pragma once

#include "PIndexParameters.h"
#include "PIntermediateTails.h"

#include <cstddef>
#include <vector>

// Calculates the lines of one indicator record over the six series of a bar series
// (DATE, OPEN, HIGH, LOW, CLOSE, VOL): the parameters and series go into the
// calculator's context, the lines are evaluated in order, each named result is offered
// to the lines after it, and the first line that fails ends the calculation.
//
// Calculate computes every line in full. Recalculate is for the live path: the series
// are the same objects as before, updated in place from bar `changedFrom` on (the bar
// series' change record says which), and every node of every line continues its
// previous result from the first bar it has to change. Whatever happened before
// (parameters changed, other series objects, a line that failed), the results are
// the ones Calculate gives.
//
// Between calculations the series that no drawn line shows keep only their newest
// points (PIntermediateTails); a recalculation that would read further back, or in
// which a node reading such a series computed in full, calculates in full instead.
class PIndexCalculator {
public:
    struct Series {
        PValue date, open, high, low, close, vol;
    };

    explicit PIndexCalculator(PIndexParameters& record) : m_record(record) {}
    // It keeps addresses of its own context's entries.
    PIndexCalculator(const PIndexCalculator&) = delete;
    PIndexCalculator& operator=(const PIndexCalculator&) = delete;

    void Calculate(const Series& series);
    void Recalculate(const Series& series, int changedFrom);

    // Lines evaluated by the last calculation (the lines before the first failed one).
    std::size_t GetEvaluatedLines() const { return m_evaluated; }
    // The result of line i (null when it was not evaluated) and the first bar from which
    // it differs from the previous calculation's (kChangedAll after a full one).
    const PValue* GetLineResult(std::size_t i) const;
    int GetLineChangedFrom(std::size_t i) const;

private:
    void fill(const Series& series, bool parametersAgain);
    void run(int changedFrom);
    bool entriesStay();

    PIndexParameters& m_record;
    // The names the lines read: parameters, series, the pass mark and the named lines
    // before the one evaluated. The calculator's own, so that the entries it writes on
    // every pass can be kept by address: the six series' and the pass mark's (null while
    // not made; made again after the parameters change, which empties the context).
    PFuncContext m_context;
    PValue* m_seriesEntries[6] = {};
    PValue* m_passEntry = nullptr;
    std::size_t m_evaluated = 0;
    bool m_complete = false; // the last calculation evaluated every line
    std::vector<int> m_lineChangedFrom;
    std::vector<int> m_params; // the parameter values in the context
    // Kept from pass to pass, so that a pass allocates no map entries: the change marks
    // (every name a line reads is marked before it is read), and the context entries of
    // the named lines while they are out of the context (line i's, or empty).
    PFuncChanges m_changes;
    int* m_seriesMarks[6] = {}; // the six series' change marks (entries never removed)
    std::vector<PFuncContext::node_type> m_lineEntries;
    // The change mark of each named line (null when not found yet), found by name again
    // when the line's name is not the key of the one kept (lines made again).
    std::vector<PFuncChanges::value_type*> m_lineMarks;
    // Whether the named lines' entries may stay in the context through a pass (then they
    // are only given their new values): no line reads a name that it or a line after it
    // defines, and no line is named as a parameter, a series or the pass mark, so no line
    // could tell that they stay. Worked out for the lines in m_layout (their trees, held
    // so that they stay the same objects, and names) and the parameters of the context.
    struct LineLayout {
        PFuncPtr formula;
        std::string name;
    };
    std::vector<LineLayout> m_layout;
    bool m_layoutKnown = false;
    bool m_entriesStay = false;
    std::vector<PValue*> m_lineValues; // the staying entries of the named lines (null: not found yet)
    // Set by a full calculation over many bars, taken by the next pass: the memory that
    // pass reads first (every node, its arguments, its result and the newest points of
    // every series). Such a calculation leaves it out of the caches; asked for all at
    // once, the lines wait on it together instead of on one miss after another.
    std::vector<const void*> m_warmUp;
    PIntermediateTails m_tails;
    // Recalculations in a row that had to calculate in full because a node reading a cut
    // series computed in full; at two the record's series are no longer cut (a node
    // that computes in full on every pass would make every pass calculate twice).
    int m_strikes = 0;
    bool m_cutting = true;
};
