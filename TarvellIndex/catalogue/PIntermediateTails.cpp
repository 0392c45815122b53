#include "PIntermediateTails.h"

#include "PSeriesTail.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace {

using Points = std::vector<PTPoint::PTIndexPoint>;

// Every node of the record's lines once, arguments after their node.
void collect(const PFuncPtr& node, std::unordered_set<const PFuncBase*>& seen, std::vector<PFuncPtr>& out)
{
    if (node == nullptr || !seen.insert(node.Get()).second)
        return;
    out.push_back(node);
    for (std::size_t i = 0; i < node->GetArgCount(); ++i)
        collect(node->GetArg(i), seen, out);
}

const PTypeBase* seriesObject(PFuncBase& node)
{
    const PValue& result = *node.GetResult();
    return result.IsPointArray() ? result.GetObjectPtr() : nullptr;
}

} // namespace

void PIntermediateTails::Clear()
{
    m_holders.clear();
    m_objects.clear();
    m_readers.clear();
    m_lookBack = 0;
    m_keptFrom = INT64_MIN;
}

void PIntermediateTails::Plan(PIndexParameters& record, const PFuncContext& context)
{
    Clear();
    std::vector<PFuncPtr> nodes;
    std::unordered_set<const PFuncBase*> seen;
    for (PIndexParameter& line : record.GetLines())
        collect(line.m_formula, seen, nodes);

    // How far back from its first changed bar a continuing pass may read: no window is
    // longer than a whole-number parameter or constant, and windows of nodes reading one
    // another add up.
    std::int64_t lookBack = 0;
    for (const auto& [name, param] : record.GetParams())
        lookBack += std::llabs(static_cast<long long>(param.m_value));
    for (const PFuncPtr& node : nodes) {
        const PValue& result = *node->GetResult();
        if (node->GetArgCount() == 0 && result.IsInt())
            lookBack += std::llabs(static_cast<long long>(result.GetInt()));
    }
    if (lookBack > kMaxLookBack)
        return;
    m_lookBack = lookBack;

    // Series that stay whole: those of the drawn lines and of the context (the data
    // series, and the named lines as the caller left them there).
    std::unordered_set<const PTypeBase*> whole;
    std::unordered_set<std::string> hiddenNames;
    for (PIndexParameter& line : record.GetLines()) {
        if (line.m_formula == nullptr)
            continue;
        if (line.m_hidden && !line.m_name.empty())
            hiddenNames.insert(line.m_name);
        if (!line.m_hidden)
            whole.insert(line.m_formula->GetResult()->GetObjectPtr());
    }
    for (const auto& [name, value] : context)
        if (hiddenNames.count(name) == 0)
            whole.insert(value.GetObjectPtr());

    // A series may be cut when every node holding it and every node reading it
    // continues by bar.
    std::unordered_map<const PTypeBase*, bool> cuttable;
    std::unordered_map<const PTypeBase*, PFuncPtr> holder;
    for (const PFuncPtr& node : nodes) {
        const PTypeBase* object = seriesObject(*node);
        if (object == nullptr || whole.count(object) != 0)
            continue;
        auto [it, added] = cuttable.try_emplace(object, true);
        it->second = it->second && node->ContinuesByBar();
        if (added)
            holder.emplace(object, node);
    }
    std::vector<std::pair<PFuncPtr, const PTypeBase*>> readers;
    for (const PFuncPtr& node : nodes) {
        const PTypeBase* own = node->GetResult()->GetObjectPtr();
        for (std::size_t i = 0; i < node->GetArgCount(); ++i) {
            const PTypeBase* object = seriesObject(*node->GetArg(i));
            const auto it = cuttable.find(object);
            if (it == cuttable.end() || object == own)
                continue;
            it->second = it->second && node->ContinuesByBar();
            readers.emplace_back(node, object);
        }
    }
    for (const auto& [object, ok] : cuttable) {
        if (!ok)
            continue;
        m_holders.push_back(holder.at(object));
        m_objects.push_back(object);
    }
    std::unordered_set<const PFuncBase*> taken;
    for (const auto& [node, object] : readers)
        if (cuttable.at(object) && taken.insert(node.Get()).second)
            m_readers.push_back(node);
    Cut();
}

void PIntermediateTails::Cut()
{
    for (std::size_t k = 0; k < m_holders.size(); ++k) {
        PValue& result = *m_holders[k]->GetResult();
        // A node that computed its series afresh holds another object: not cut.
        if (result.GetObjectPtr() != m_objects[k] || !result.IsPointArray())
            continue;
        Points& points = result.GetPointArray();
        if (points.size() < kCutAt)
            continue;
        Points tail;
        ReserveAtLeast(tail, kKeep);
        tail.assign(points.end() - static_cast<std::ptrdiff_t>(kKeep), points.end());
        points.swap(tail);
        m_keptFrom = std::max<std::int64_t>(m_keptFrom, points.front().index);
    }
}

bool PIntermediateTails::Covers(int changedFrom) const
{
    if (m_keptFrom == INT64_MIN)
        return true;
    return changedFrom != kChangedAll && static_cast<std::int64_t>(changedFrom) - m_lookBack >= m_keptFrom;
}

bool PIntermediateTails::ReadersContinued() const
{
    if (m_keptFrom == INT64_MIN)
        return true;
    for (const PFuncPtr& reader : m_readers)
        if (reader->GetChangedFrom() == kChangedAll)
            return false;
    return true;
}
