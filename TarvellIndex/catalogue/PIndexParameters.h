#pragma once

#include "PIndexCatalogue.h"
#include "PIndexParam.h"

#include "PFuncBase.h"
#include "PTString.h"

#include <wkl/common/PMustInitObj.h>

#include <cstdint>
#include <vector>

// One output line of an indicator: how it is computed (a formula tree of the formula
// engine) and how it is drawn. Copies share the formula tree.
class PIndexParameter
{
public:
    PIndexParameter() = default;

    PTString m_name;          // empty: an unnamed line, not available to later lines
    PTString m_indicatorName; // "MA" on the lines of MA, else empty
    PFuncPtr m_formula;       // root of the formula tree
    int m_style = kLine;      // PIndexDrawStyle
    PMustInitObj<std::uint32_t> m_color; // Windows colour value; no definition sets one
    bool m_hidden = false;    // calculated, available by name, but not drawn
};

// The definition record of one indicator: name, display kind, parameters with their
// limits, defaults and values, output lines with their formula trees, and the context
// (formula variables) that the indicator instance fills on each calculation.
class PIndexParameters
{
public:
    using PParam = PIndexParam;
    using PParamList = PIndexParamList;

    // Builds the record for the type id (InitByType). A record built for an id without
    // a definition has an empty name and display kind 0.
    explicit PIndexParameters(int typeId = 0);

    // Fills the record for the type id: type id, then (for a defined id) name, display
    // kind, parameters at their defaults and lines with new formula trees; then the
    // user's stored values from PIndexParameterManager. An id without a definition
    // empties parameters and lines and keeps name and display kind; the ids that define
    // a name only keep the display kind.
    void InitByType(int typeId);

    // The display kind a record newly built for the type id reports, read from the
    // catalogue without building any formula tree (for callers that need nothing else,
    // such as a pane deciding where an indicator goes on every repaint).
    static int DisplayKindOf(int typeId);

    int GetType() const { return m_typeId; }
    const PTString& GetName() const { return m_name; }
    int GetKind() const { return m_kind; }
    std::vector<PIndexParameter>& GetLines() { return m_lines; }
    const std::vector<PIndexParameter>& GetLines() const { return m_lines; }
    PParamList& GetParams() { return m_params; }
    const PParamList& GetParams() const { return m_params; }
    PFuncContext& GetContext() { return m_context; }

    int m_typeId = 0;
    PTString m_name;
    int m_kind = kPriceChart;
    std::vector<PIndexParameter> m_lines;
    PParamList m_params;
    PFuncContext m_context;
};

// Builds a new formula-engine tree for a formula: every function node from the
// formula-function table by its id, constants and variables as leaves.
PFuncPtr BuildFormulaTree(const PFormulaExpr& expr);
// Builds the formulas of a record's lines (formulas[i] for lines[i], whose names are set)
// with the subexpressions they write more than once built once and shared.
void BuildSharedFormulaTrees(std::vector<PIndexParameter>& lines, const std::vector<PFormulaExpr>& formulas);
