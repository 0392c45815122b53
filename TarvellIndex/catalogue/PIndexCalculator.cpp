#include "PIndexCalculator.h"

namespace {

const char* const kSeriesNames[6] = {"DATE", "OPEN", "HIGH", "LOW", "CLOSE", "VOL"};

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
}

void PIndexCalculator::Recalculate(const Series& series, int changedFrom)
{
    // After a calculation that stopped early the lines after the failure missed changes:
    // only a full calculation is sure to be right then.
    if (!m_complete) {
        Calculate(series);
        return;
    }
    fill(series, false);
    run(changedFrom);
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
    PFuncChanges changes;
    for (const char* name : kSeriesNames)
        changes[name] = changedFrom;
    // A line sees only the names of the lines before it.
    for (const PIndexParameter& line : lines)
        if (!line.m_name.empty())
            context.erase(std::string(line.m_name));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        PIndexParameter& line = lines[i];
        // The same objects marked as changed from bar changedFrom (kChangedAll: as a
        // whole) let every node continue from there.
        if (!line.m_formula->Recalculate(context, false, changes))
            return;
        m_evaluated = i + 1;
        m_lineChangedFrom[i] = line.m_formula->GetChangedFrom();
        if (!line.m_name.empty()) {
            const std::string name(line.m_name);
            context[name] = *line.m_formula->GetResult();
            changes[name] = m_lineChangedFrom[i];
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
