#include "PIndexParameters.h"

#include "PIndexParameterManager.h"

#include "PFusedFunc.h"
#include "Pcommonfunc.h"
#include "Pfunc_devvar.h"
#include "Pfunc_sumavr.h"

#include <wkl/common/PException.h>

#include <algorithm>
#include <map>
#include <string>

namespace {

PFuncFactoryBase& factoryOf(int funcId)
{
    PFuncTable& table = *wkl::PSingletonHolder<PFuncTable>::Instance();
    PFuncFactoryBase* factory = funcId >= 0 && funcId < kFuncTableSize ? table[funcId] : nullptr;
    if (factory == nullptr)
        throw wkl::PTextError("formula function table: no function " + std::to_string(funcId));
    return *factory;
}

// Builds the lines of a record so that a subexpression written more than once (the same
// text, e.g. Std(CLOSE, N) in both bands of a channel) is one node that every place
// shares and that is evaluated once per pass. A subexpression is shared only when its
// names mean the same wherever it is written: every name it reads that is a line name
// belongs to exactly one line, before the first line that writes the subexpression.
class SharedTreeBuilder {
public:
    explicit SharedTreeBuilder(const std::vector<const PFormulaExpr*>& lines, const std::vector<std::string>& names)
        : m_names(names)
    {
        for (const PFormulaExpr* line : lines)
            count(*line);
    }

    PFuncPtr build(const PFormulaExpr& expr, std::size_t line)
    {
        if (expr.m_kind != PFormulaExpr::Kind::Call)
            return BuildFormulaTree(expr);
        std::string text;
        if (expr.m_args.empty() || m_seen[text = PFormulaText::Print(expr)] < 2 || !shareable(expr, line))
            return buildCall(expr, line);
        auto found = m_shared.find(text);
        if (found == m_shared.end())
            found = m_shared.emplace(text, PFuncPtr(new PSharedFunc(buildCall(expr, line)))).first;
        return found->second;
    }

private:
    void count(const PFormulaExpr& expr)
    {
        if (expr.m_kind != PFormulaExpr::Kind::Call)
            return;
        ++m_seen[PFormulaText::Print(expr)];
        for (const PFormulaExpr& arg : expr.m_args)
            count(arg);
    }

    bool shareable(const PFormulaExpr& expr, std::size_t line) const
    {
        if (expr.m_kind == PFormulaExpr::Kind::Var) {
            std::size_t definitions = 0;
            std::size_t at = 0;
            for (std::size_t k = 0; k < m_names.size(); ++k)
                if (m_names[k] == expr.m_name) {
                    ++definitions;
                    at = k;
                }
            return definitions == 0 || (definitions == 1 && at < line);
        }
        for (const PFormulaExpr& arg : expr.m_args)
            if (!shareable(arg, line))
                return false;
        return true;
    }

    PFuncPtr buildCall(const PFormulaExpr& expr, std::size_t line)
    {
        PFuncPtr node = factoryOf(expr.m_funcId).Create();
        for (const PFormulaExpr& arg : expr.m_args)
            node->AddArg(build(arg, line));
        noteWindowNode(expr, node, line);
        return node;
    }

public:
    // Gives each moving average the standard deviation of the same arguments that a
    // later line evaluates, so that one walk over the windows computes both.
    void linkDeviations()
    {
        for (const auto& [args, mean] : m_means) {
            const auto deviation = m_deviations.find(args);
            if (deviation != m_deviations.end() && deviation->second.line > mean.line)
                static_cast<PFunc_MA*>(mean.node.Get())->SetDeviationAlongside(deviation->second.node);
        }
    }

private:
    struct WindowNode {
        PFuncPtr node;
        std::size_t line = 0;
    };

    // Keeps the first moving average and the first standard deviation of each argument
    // text whose names mean the same wherever it is written.
    void noteWindowNode(const PFormulaExpr& expr, const PFuncPtr& node, std::size_t line)
    {
        const bool mean = dynamic_cast<PFunc_MA*>(node.Get()) != nullptr;
        if ((!mean && dynamic_cast<PFunc_Std*>(node.Get()) == nullptr) || !shareable(expr, line))
            return;
        std::string args;
        for (const PFormulaExpr& arg : expr.m_args)
            args += PFormulaText::Print(arg) + '\x1f';
        (mean ? m_means : m_deviations).emplace(args, WindowNode{node, line});
    }

    std::map<std::string, WindowNode> m_means;
    std::map<std::string, WindowNode> m_deviations;

    const std::vector<std::string>& m_names;
    std::map<std::string, int> m_seen;
    std::map<std::string, PFuncPtr> m_shared;
};

// The first smoothing in a tree whose series is the variable `name` (and whose other
// arguments are variables and constants); null when there is none.
PFuncPtr smoothingOf(const PFuncPtr& node, const std::string& name)
{
    if (node == nullptr)
        return PFuncPtr();
    if (dynamic_cast<PFunc_DES_MA*>(node.Get()) != nullptr && PFunc_DES_MA::HasLeafArgs(*node) && node->GetArgCount() > 0) {
        const auto* series = dynamic_cast<const PVarFunc*>(node->GetArg(0).Get());
        if (series != nullptr && series->GetName() == name)
            return node;
    }
    for (std::size_t i = 0; i < node->GetArgCount(); ++i)
        if (PFuncPtr found = smoothingOf(node->GetArg(i), name); found != nullptr)
            return found;
    return PFuncPtr();
}

// The first difference node in a tree (not inside a fused chain) whose operands read the
// variables `a` and `b`; null when there is none.
PFuncPtr differenceOf(const PFuncPtr& node, const std::string& a, const std::string& b)
{
    if (node == nullptr)
        return PFuncPtr();
    auto reads = [](const PFuncPtr& arg, const std::string& name) {
        const auto* var = dynamic_cast<const PVarFunc*>(arg.Get());
        return var != nullptr && var->GetName() == name;
    };
    if (dynamic_cast<PFunc_Sub*>(node.Get()) != nullptr && node->GetArgCount() == 2 && reads(node->GetArg(0), a) &&
        reads(node->GetArg(1), b))
        return node;
    for (std::size_t i = 0; i < node->GetArgCount(); ++i)
        if (PFuncPtr found = differenceOf(node->GetArg(i), a, b); found != nullptr)
            return found;
    return PFuncPtr();
}

// Gives the difference line the first later line's node that subtracts the smoothing line
// from it (MACD's DIFF - DEA), so that the same walk writes that node's points as well. A
// line whose root is a fused chain holding that node goes back to its separate operators
// (the same bits), the difference then taking the walk's points.
void linkSpread(std::vector<PIndexParameter>& lines, const std::vector<std::string>& names, std::size_t i,
                std::size_t j, PFunc_Sub& difference)
{
    if (names[j].empty() || std::count(names.begin(), names.end(), names[j]) != 1)
        return;
    for (std::size_t k = j + 1; k < lines.size(); ++k) {
        PFuncPtr root = lines[k].m_formula;
        if (const auto* fused = dynamic_cast<const PFusedFunc*>(root.Get()))
            root = fused->GetSeparate();
        if (PFuncPtr spread = differenceOf(root, names[i], names[j]); spread != nullptr) {
            lines[k].m_formula = root;
            difference.SetSpreadAlongside(spread);
            return;
        }
    }
}

// Gives a line that is the difference of two smoothings (MACD's DIFF) the first later
// smoothing of it (its DEA), so that one walk computes both, and when that smoothing is a
// line of its own, the later difference of the two lines (linkSpread). Only a name that
// one line alone defines means that line wherever it is read.
void linkSmoothedDifferences(std::vector<PIndexParameter>& lines, const std::vector<std::string>& names)
{
    for (std::size_t i = 0; i < lines.size(); ++i) {
        auto* difference = dynamic_cast<PFunc_Sub*>(lines[i].m_formula.Get());
        if (difference == nullptr || names[i].empty() || std::count(names.begin(), names.end(), names[i]) != 1)
            continue;
        for (std::size_t j = i + 1; j < lines.size(); ++j)
            if (PFuncPtr smoothing = smoothingOf(lines[j].m_formula, names[i]); smoothing != nullptr) {
                difference->SetSmoothingAlongside(smoothing);
                if (smoothing.Get() == lines[j].m_formula.Get())
                    linkSpread(lines, names, i, j, *difference);
                break;
            }
    }
}

// Gives a line that is the sum of two operands (a channel's upper band) the first later
// line that is their difference (its lower band), so that one loop computes both.
// Operands match when they are the same node or read the same name; the sum hands its
// points over only for the operand objects it read, in the same pass.
void linkBands(std::vector<PIndexParameter>& lines)
{
    auto sameOperand = [](const PFuncPtr& p, const PFuncPtr& q) {
        if (p.Get() == q.Get())
            return true;
        const auto* u = dynamic_cast<const PVarFunc*>(p.Get());
        const auto* v = dynamic_cast<const PVarFunc*>(q.Get());
        return u != nullptr && v != nullptr && u->GetName() == v->GetName();
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        auto* sum = dynamic_cast<PFunc_Add*>(lines[i].m_formula.Get());
        if (sum == nullptr || sum->GetArgCount() != 2)
            continue;
        for (std::size_t j = i + 1; j < lines.size(); ++j) {
            const PFuncPtr& difference = lines[j].m_formula;
            if (dynamic_cast<PFunc_Sub*>(difference.Get()) != nullptr && difference->GetArgCount() == 2 &&
                sameOperand(sum->GetArg(0), difference->GetArg(0)) && sameOperand(sum->GetArg(1), difference->GetArg(1))) {
                sum->SetDifferenceAlongside(difference);
                break;
            }
        }
    }
}

} // namespace

void BuildSharedFormulaTrees(std::vector<PIndexParameter>& lines, const std::vector<PFormulaExpr>& formulas)
{
    std::vector<const PFormulaExpr*> exprs;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        exprs.push_back(&formulas[i]);
        names.emplace_back(std::string(lines[i].m_name));
    }
    SharedTreeBuilder builder(exprs, names);
    for (std::size_t i = 0; i < lines.size(); ++i)
        lines[i].m_formula = PFusedFunc::Fuse(builder.build(formulas[i], i));
    builder.linkDeviations();
    linkSmoothedDifferences(lines, names);
    linkBands(lines);
}

PFuncPtr BuildFormulaTree(const PFormulaExpr& expr)
{
    switch (expr.m_kind) {
    case PFormulaExpr::Kind::Var:
        return PFuncPtr(new PVarFunc(expr.m_name));
    case PFormulaExpr::Kind::Int:
        return PFuncPtr(new PValFunc(PValue(expr.m_int)));
    case PFormulaExpr::Kind::Float:
        return PFuncPtr(new PValFunc(PValue(expr.m_float)));
    case PFormulaExpr::Kind::Call:
        break;
    }
    PFuncPtr node = factoryOf(expr.m_funcId).Create();
    for (const PFormulaExpr& arg : expr.m_args) {
        switch (arg.m_kind) {
        case PFormulaExpr::Kind::Call:
            node->AddArg(BuildFormulaTree(arg));
            break;
        case PFormulaExpr::Kind::Int:
            node->AddIntArg(arg.m_int);
            break;
        case PFormulaExpr::Kind::Float:
            node->AddFloatArg(arg.m_float);
            break;
        case PFormulaExpr::Kind::Var:
            node->AddVarArg(arg.m_name);
            break;
        }
    }
    return node;
}

PIndexParameters::PIndexParameters(int typeId)
{
    InitByType(typeId);
}

void PIndexParameters::InitByType(int typeId)
{
    m_typeId = typeId;
    m_params.clear();
    m_lines.clear();

    if (const PIndexDefinition* def = PIndexCatalogue::Find(typeId)) {
        m_name = def->m_name;
        if (def->m_hasKind)
            m_kind = def->m_kind;
        m_params = def->m_params;
        m_lines.reserve(def->m_lines.size());
        std::vector<PFormulaExpr> formulas;
        for (const PIndexDefinition::Line& lineDef : def->m_lines) {
            // Every mark of a line is its own: nothing carries over from the line before.
            PIndexParameter line;
            line.m_name = lineDef.m_name;
            line.m_indicatorName = lineDef.m_indicatorName;
            line.m_style = lineDef.m_style;
            line.m_hidden = lineDef.m_hidden;
            m_lines.push_back(std::move(line));
            formulas.push_back(lineDef.m_formula);
        }
        BuildSharedFormulaTrees(m_lines, formulas);
    }

    PIndexParameterManager::Instance().Apply(typeId, m_params);
}

int PIndexParameters::DisplayKindOf(int typeId)
{
    const PIndexDefinition* def = PIndexCatalogue::Find(typeId);
    return def != nullptr && def->m_hasKind ? def->m_kind : kPriceChart;
}
