#include "PIndexCalculator.h"

#include "PFusedFunc.h"

#include <algorithm>
#include <set>
#include <string>

namespace {

const char* const kSeriesNames[6] = {"DATE", "OPEN", "HIGH", "LOW", "CLOSE", "VOL"};

// The cache lines of a value: its typed object and, for a series, its newest point and
// the room after it.
void addValue(const PValue& value, std::vector<const void*>& out)
{
    const PTypeBase* object = value.GetObjectPtr();
    if (object == nullptr)
        return;
    out.push_back(object);
    if (value.IsPointArray()) {
        const auto& points = value.GetPointArray();
        if (!points.empty())
            out.push_back(points.data() + points.size() - 1);
        out.push_back(points.data() + points.size());
    } else if (value.IsBoolArray()) {
        const auto& points = value.GetBoolArray();
        if (!points.empty())
            out.push_back(points.data() + points.size() - 1);
        out.push_back(points.data() + points.size());
    }
}

// The cache lines a recalculation of a tree reads: each node (the first lines of the
// object), its argument list and its result.
void addTree(PFuncBase& node, std::vector<const void*>& out)
{
    const char* object = reinterpret_cast<const char*>(&node);
    for (int line = 0; line < 4; ++line)
        out.push_back(object + 64 * line);
    addValue(*node.GetResult(), out);
    if (node.GetArgCount() == 0)
        return;
    out.push_back(&node.GetArg(0));
    for (std::size_t i = 0; i < node.GetArgCount(); ++i)
        addTree(*node.GetArg(i), out);
}

// The names a tree reads from the context: those of its variables, including the ones of
// the separate operators a fused chain falls back to.
void addNamesRead(const PFuncBase& node, std::set<std::string>& out)
{
    if (const auto* variable = dynamic_cast<const PVarFunc*>(&node))
        out.insert(variable->GetName());
    if (const auto* fused = dynamic_cast<const PFusedFunc*>(&node); fused != nullptr && fused->GetSeparate() != nullptr)
        addNamesRead(*fused->GetSeparate(), out);
    for (std::size_t i = 0; i < node.GetArgCount(); ++i)
        addNamesRead(*node.GetArg(i), out);
}

} // namespace

void PIndexCalculator::fill(const Series& series, bool parametersAgain)
{
    const auto& params = m_record.GetParams();
    bool sameParams = !parametersAgain && m_params.size() == params.size();
    for (std::size_t k = 0; sameParams && k < params.size(); ++k)
        sameParams = m_params[k] == params[k].second.m_value;
    if (!sameParams || m_seriesEntries[0] == nullptr) {
        // New parameter objects: every node that reads one computes in full.
        m_context.clear();
        m_params.clear();
        for (const auto& [name, param] : params) {
            m_context[name] = PValue(param.m_value);
            m_params.push_back(param.m_value);
        }
        // A series of a parameter's name takes its entry, as it always did.
        for (int s = 0; s < 6; ++s)
            m_seriesEntries[s] = &m_context[kSeriesNames[s]];
        m_passEntry = nullptr;
        m_layoutKnown = false;
        m_lineValues.clear();
    }
    // The entries stay in the context between passes: a pass that takes a named line's
    // entry out (a line of a series' name) puts it back when it completes, and one that
    // does not complete is followed by a full calculation, which empties the context.
    const PValue* values[6] = {&series.date, &series.open, &series.high, &series.low, &series.close, &series.vol};
    for (int s = 0; s < 6; ++s)
        *m_seriesEntries[s] = *values[s];
}

void PIndexCalculator::Calculate(const Series& series)
{
    fill(series, true);
    run(kChangedAll);
    // Series shorter than a cut are left whole, without looking for what could be cut
    // (which would cost a short calculation a good part of its time).
    const bool cutSeries = series.close.IsPointArray() && series.close.GetPointArray().size() >= PIntermediateTails::kCutAt;
    if (m_complete && m_cutting && cutSeries)
        m_tails.Plan(m_record, m_context);
    else
        m_tails.Clear();
    m_warmUp.clear();
    // Over fewer bars the calculation's series stay in the caches: nothing to ask for.
    constexpr std::size_t kWarmUpFrom = 32768;
    const bool longSeries = series.close.IsPointArray() && series.close.GetPointArray().size() >= kWarmUpFrom;
    if (!m_complete || !longSeries)
        return;
    for (const auto& [name, value] : m_context) {
        m_warmUp.push_back(&value);
        addValue(value, m_warmUp);
    }
    for (PIndexParameter& line : m_record.GetLines())
        addTree(*line.m_formula, m_warmUp);
}

void PIndexCalculator::Recalculate(const Series& series, int changedFrom)
{
    // After a calculation that stopped early the lines after the failure missed changes:
    // only a full calculation is sure to be right then.
    if (!m_complete || !m_tails.Covers(changedFrom)) {
        Calculate(series);
        return;
    }
    // The last calculation completed over no lines (a record of the bars alone, as the
    // candlesticks' is) and the record still has none: nothing to bring up to date.
    if (m_evaluated == 0 && m_record.GetLines().empty())
        return;
    // The first pass after a full calculation: its memory asked for at once (the
    // addresses are only read by the processor's prefetch, never dereferenced here).
    for (const void* address : m_warmUp)
        __builtin_prefetch(address);
    m_warmUp.clear();
    fill(series, false);
    run(changedFrom);
    if (!m_tails.ReadersContinued()) {
        // What was read of a cut series as a whole was not all of it.
        if (++m_strikes >= 2)
            m_cutting = false;
        Calculate(series);
        return;
    }
    m_strikes = 0;
    if (m_complete)
        m_tails.Cut();
}

void PIndexCalculator::run(int changedFrom)
{
    PFuncContext& context = m_context;
    std::vector<PIndexParameter>& lines = m_record.GetLines();
    m_complete = false;
    m_evaluated = 0;
    m_lineChangedFrom.assign(lines.size(), kChangedAll);
    // A new pass: every shared subexpression is evaluated once in it.
    if (m_passEntry == nullptr)
        m_passEntry = &context[kPassName];
    *m_passEntry = PValue(0);
    if (m_seriesMarks[0] == nullptr) {
        for (int s = 0; s < 6; ++s)
            m_seriesMarks[s] = &m_changes[kSeriesNames[s]];
    }
    for (int* mark : m_seriesMarks)
        *mark = changedFrom;
    // A line sees only the names of the lines before it: the named lines' entries leave
    // the context (their values let go) and come back as each line is evaluated, unless
    // no line could tell.
    m_lineMarks.resize(lines.size(), nullptr);
    const bool stay = entriesStay();
    if (stay) {
        // Every named line's entry is in the context before the first line is evaluated
        // (a full calculation starts from an empty one), so that its names stay the same
        // through this pass and the next ones, and the variables keep the entries they
        // find in this pass for the next.
        m_lineValues.resize(lines.size(), nullptr);
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (m_lineValues[i] == nullptr && !lines[i].m_name.empty())
                m_lineValues[i] = &context.try_emplace(lines[i].m_name).first->second;
    } else {
        m_lineValues.clear();
        m_lineEntries.resize(lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].m_name.empty())
                continue;
            if (auto entry = context.extract(lines[i].m_name)) {
                entry.mapped() = PValue();
                m_lineEntries[i] = std::move(entry);
            }
        }
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        PIndexParameter& line = lines[i];
        // The same objects marked as changed from bar changedFrom (kChangedAll: as a
        // whole) let every node continue from there.
        // A line without a formula ends the calculation as a failed one does.
        if (line.m_formula == nullptr || !line.m_formula->Recalculate(context, false, m_changes))
            return;
        m_evaluated = i + 1;
        m_lineChangedFrom[i] = line.m_formula->GetChangedFrom();
        if (!line.m_name.empty()) {
            const std::string& name = line.m_name;
            if (stay) {
                // The entry never leaves the context; lines of one name share it.
                *m_lineValues[i] = *line.m_formula->GetResult();
            } else {
                PFuncContext::node_type kept = std::move(m_lineEntries[i]);
                PFuncContext::iterator entry;
                if (kept && kept.key() == name) {
                    // Back into the context; a line of the same name before it put its
                    // own entry there, which takes the value instead.
                    entry = context.insert(std::move(kept)).position;
                } else {
                    entry = context.try_emplace(name).first;
                }
                entry->second = *line.m_formula->GetResult();
            }
            if (m_lineMarks[i] == nullptr || m_lineMarks[i]->first != name)
                m_lineMarks[i] = &*m_changes.try_emplace(name).first;
            m_lineMarks[i]->second = m_lineChangedFrom[i];
        }
    }
    m_complete = true;
}

bool PIndexCalculator::entriesStay()
{
    const std::vector<PIndexParameter>& lines = m_record.GetLines();
    bool same = m_layoutKnown && m_layout.size() == lines.size();
    for (std::size_t i = 0; same && i < lines.size(); ++i)
        same = m_layout[i].formula.GetOrNull() == lines[i].m_formula.GetOrNull() && m_layout[i].name == lines[i].m_name;
    if (same)
        return m_entriesStay;
    m_layout.clear();
    m_lineValues.clear();
    for (const PIndexParameter& line : lines)
        m_layout.push_back({line.m_formula, line.m_name});
    m_layoutKnown = true;
    // Names defined by line k or a line after it, from the last line up.
    std::set<std::string> defined;
    m_entriesStay = true;
    for (std::size_t k = lines.size(); k-- > 0 && m_entriesStay;) {
        const std::string& name = lines[k].m_name;
        if (!name.empty()) {
            const auto& params = m_record.GetParams();
            const bool taken =
                name == kPassName || std::find(std::begin(kSeriesNames), std::end(kSeriesNames), name) != std::end(kSeriesNames) ||
                std::any_of(params.begin(), params.end(), [&name](const auto& param) { return param.first == name; });
            if (taken)
                m_entriesStay = false;
            defined.insert(name);
        }
        std::set<std::string> read;
        if (const PFuncBase* tree = lines[k].m_formula.GetOrNull())
            addNamesRead(*tree, read);
        for (const std::string& readName : read)
            if (defined.count(readName) != 0)
                m_entriesStay = false;
    }
    return m_entriesStay;
}

const PValue* PIndexCalculator::GetLineResult(std::size_t i) const
{
    if (i >= m_evaluated)
        return nullptr;
    return m_record.GetLines()[i].m_formula->GetResult();
}

int PIndexCalculator::GetLineChangedFrom(std::size_t i) const
{
    return i < m_lineChangedFrom.size() ? m_lineChangedFrom[i] : kChangedAll;
}
