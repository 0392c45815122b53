#include "PIndexParameters.h"

#include "PIndexParameterManager.h"

#include <wkl/common/PException.h>

namespace {

PFuncFactoryBase& factoryOf(int funcId)
{
    PFuncTable& table = *wkl::PSingletonHolder<PFuncTable>::Instance();
    PFuncFactoryBase* factory = funcId >= 0 && funcId < kFuncTableSize ? table[funcId] : nullptr;
    if (factory == nullptr)
        throw wkl::PTextError("formula function table: no function " + std::to_string(funcId));
    return *factory;
}

} // namespace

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
        for (const PIndexDefinition::Line& lineDef : def->m_lines) {
            // Every mark of a line is its own: nothing carries over from the line before.
            PIndexParameter line;
            line.m_name = lineDef.m_name;
            line.m_indicatorName = lineDef.m_indicatorName;
            line.m_formula = BuildFormulaTree(lineDef.m_formula);
            line.m_style = lineDef.m_style;
            line.m_hidden = lineDef.m_hidden;
            m_lines.push_back(std::move(line));
        }
    }

    PIndexParameterManager::Instance().Apply(typeId, m_params);
}

int PIndexParameters::DisplayKindOf(int typeId)
{
    const PIndexDefinition* def = PIndexCatalogue::Find(typeId);
    return def != nullptr && def->m_hasKind ? def->m_kind : kPriceChart;
}
