#include "PIndexCalculator.h"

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

} // namespace

void PIndexCalculator::fill(const Series& series, bool parametersAgain)
{
    PFuncContext& context = m_record.GetContext();
    const auto& params = m_record.GetParams();
    bool sameParams = !parametersAgain && m_params.size() == params.size();
    for (std::size_t k = 0; sameParams && k < params.size(); ++k)
        sameParams = m_params[k] == params[k].second.m_value;
    if (!sameParams) {
        // New parameter objects: every node that reads one computes in full.
        context.clear();
        m_params.clear();
        for (const auto& [name, param] : params) {
            context[name] = PValue(param.m_value);
            m_params.push_back(param.m_value);
        }
    }
    const PValue* values[6] = {&series.date, &series.open, &series.high, &series.low, &series.close, &series.vol};
    for (int s = 0; s < 6; ++s)
        context[kSeriesNames[s]] = *values[s];
}

void PIndexCalculator::Calculate(const Series& series)
{
    fill(series, true);
    run(kChangedAll);
    if (m_complete && m_cutting)
        m_tails.Plan(m_record);
    else
        m_tails.Clear();
    m_warmUp.clear();
    // Over fewer bars the calculation's series stay in the caches: nothing to ask for.
    constexpr std::size_t kWarmUpFrom = 32768;
    const bool longSeries = series.close.IsPointArray() && series.close.GetPointArray().size() >= kWarmUpFrom;
    if (!m_complete || !longSeries)
        return;
    for (const auto& [name, value] : m_record.GetContext()) {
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
    PFuncContext& context = m_record.GetContext();
    std::vector<PIndexParameter>& lines = m_record.GetLines();
    m_complete = false;
    m_evaluated = 0;
    m_lineChangedFrom.assign(lines.size(), kChangedAll);
    // A new pass: every shared subexpression is evaluated once in it.
    context[kPassName] = PValue(0);
    for (const char* name : kSeriesNames)
        m_changes[name] = changedFrom;
    // A line sees only the names of the lines before it: the named lines' entries leave
    // the context (their values let go) and come back as each line is evaluated.
    m_lineEntries.resize(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].m_name.empty())
            continue;
        if (auto entry = context.extract(std::string(lines[i].m_name))) {
            entry.mapped() = PValue();
            m_lineEntries[i] = std::move(entry);
        }
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        PIndexParameter& line = lines[i];
        // The same objects marked as changed from bar changedFrom (kChangedAll: as a
        // whole) let every node continue from there.
        if (!line.m_formula->Recalculate(context, false, m_changes))
            return;
        m_evaluated = i + 1;
        m_lineChangedFrom[i] = line.m_formula->GetChangedFrom();
        if (!line.m_name.empty()) {
            const std::string name(line.m_name);
            PFuncContext::node_type kept = std::move(m_lineEntries[i]);
            PFuncContext::iterator entry;
            if (kept && kept.key() == name) {
                // Back into the context; a line of the same name before it put its own
                // entry there, which takes the value instead.
                entry = context.insert(std::move(kept)).position;
            } else {
                entry = context.try_emplace(name).first;
            }
            entry->second = *line.m_formula->GetResult();
            m_changes[name] = m_lineChangedFrom[i];
        }
    }
    m_complete = true;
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
