/*
 * Turns a definition record into text by walking the formula tree of each line, without evaluating
 * anything. dump writes the heading, parameters and lines and hands each root to formulaText,
 * which recurses through the arguments. Function nodes carry no name here, so functionIdOf maps a
 * node's dynamic class back to its table id, from which the name is printed. That map is filled
 * once, on first use, so the function table must be populated before the first function node is
 * printed.
 */
#pragma once

// Test support: the text form of a definition record, read back from the built formula
// trees, in the notation the catalogue is written in.

#include "PFusedFunc.h"
#include "PIndexParameters.h"

#include <map>
#include <string>
#include <typeindex>

namespace catalogue_dump {

// Reads a node's argument list (kept for the node's own evaluation).
struct ArgsOf : PFuncBase
{
    // Naming the member through ArgsOf is what gives access to it. The resulting member pointer
    // belongs to PFuncBase, so it applies to a node of another class without a cast.
    static const std::vector<PFuncPtr>& of(const PFuncBase& node) { return node.*(&ArgsOf::m_args); }
};

inline int functionIdOf(const PFuncBase& node)
{
    static const std::map<std::type_index, int> ids = [] {
        std::map<std::type_index, int> m;
        PFuncTable& table = *wkl::PSingletonHolder<PFuncTable>::Instance();
        for (int id = 0; id < kFuncTableSize; ++id) {
            PFuncPtr made = table[id]->Create();
            const PFuncBase& object = *made.Get();
            // emplace keeps the first entry, so when two ids create the same class, the lower id
            // names it.
            m.emplace(std::type_index(typeid(object)), id);
        }
        return m;
    }();
    auto found = ids.find(std::type_index(typeid(node)));
    return found == ids.end() ? -1 : found->second;
}

// Variables, wrappers and constants are handled before the table lookup, because they print as
// their content and not as a call.
inline std::string formulaText(const PFuncBase& node)
{
    if (auto* var = dynamic_cast<const PVarFunc*>(&node))
        return var->GetName();
    // A shared subexpression reads as the expression it shares.
    if (dynamic_cast<const PSharedFunc*>(&node))
        return formulaText(*ArgsOf::of(node).front().Get());
    // A fused chain of operators reads as the operators it works.
    if (auto* fused = dynamic_cast<const PFusedFunc*>(&node))
        return formulaText(*fused->GetSeparate().Get());
    if (dynamic_cast<const PValFunc*>(&node)) {
        // A constant holds its value as its result, so it can be read with no Evaluate before it.
        PValue& v = *const_cast<PFuncBase&>(node).GetResult();
        if (v.IsInt())
            return std::to_string(v.GetInt());
        if (v.IsFloat())
            return PFormulaText::FormatFloat(v.GetFloat());
        return "<empty constant>";
    }
    const char* name = PFormulaText::FunctionName(functionIdOf(node));
    std::string text = name ? name : "<unknown node>";
    text += '(';
    const auto& args = ArgsOf::of(node);
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i)
            text += ", ";
        text += formulaText(*args[i].Get());
    }
    return text + ')';
}

inline const char* kindText(int kind)
{
    switch (kind) {
    case kPriceChart: return "price chart";
    case kOverlay: return "overlay on the price pane";
    case kOwnPane: return "own pane";
    default: return "none";
    }
}

inline const char* styleText(int style)
{
    // Style 0 gives null, which dump takes as no mark to print.
    static const char* const names[] = {nullptr, "colour stick", "stick", "point dot", "circle dot", "cross dot",
                                        "volume stick"};
    return style >= 0 && style <= 6 ? names[style] : "unknown style";
}

// One definition; a kind outside 0..2 is written "none".
inline std::string dump(const PIndexParameters& record)
{
    std::string out = std::to_string(record.GetType()) + ' ' + record.GetName() + '\n';
    out += std::string("display: ") + kindText(record.GetKind()) + '\n';
    out += "parameters: ";
    if (record.GetParams().empty())
        out += "none";
    for (std::size_t i = 0; i < record.GetParams().size(); ++i) {
        const auto& [name, p] = record.GetParams()[i];
        out += (i ? "; " : "") + name + " [" + std::to_string(p.m_min) + ".." + std::to_string(p.m_max) + "] "
               + std::to_string(p.m_default);
        // The current value appears only when it differs from the default: default 20 and value 30
        // end in "20 => 30".
        if (p.m_value != p.m_default)
            out += " => " + std::to_string(p.m_value);
    }
    out += '\n';
    if (record.GetLines().empty())
        out += "lines: none\n";
    for (const PIndexParameter& line : record.GetLines()) {
        out += "line " + (line.m_name.empty() ? std::string("unnamed") : std::string(line.m_name));
        if (!line.m_indicatorName.empty())
            out += " [" + line.m_indicatorName + "]";
        std::string marks;
        if (line.m_hidden)
            marks = "hidden";
        // A hidden line of style 2 gives "hidden, stick"; a visible line of style 0 without a
        // colour gets no parentheses.
        if (const char* style = styleText(line.m_style))
            marks += (marks.empty() ? "" : ", ") + std::string(style);
        if (line.m_color.IsInitialized())
            marks += (marks.empty() ? "colour " : ", colour ") + std::to_string(line.m_color.Get());
        if (!marks.empty())
            out += " (" + marks + ")";
        out += " = " + (line.m_formula == nullptr ? std::string("<no formula>") : formulaText(*line.m_formula.Get()));
        out += '\n';
    }
    return out;
}

} // namespace catalogue_dump
