#pragma once

#include "PFormulaExpr.h"
#include "PIndexParam.h"

#include <string>
#include <vector>

// Display kinds of an indicator.
enum PIndexKind : int {
    kPriceChart = 0, // the pane's price chart itself (candlesticks, tower)
    kOverlay = 1,    // drawn over the price chart in the price pane
    kOwnPane = 2,    // a pane of its own below the price pane
};

// Draw styles of an output line (the plot shape class chosen for it).
enum PIndexDrawStyle : int {
    kLine = 0,
    kColourStick = 1,
    kStick = 2,
    kPointDot = 3,
    kCircleDot = 4,
    kCrossDot = 5,
    kVolumeStick = 6,
};

// One built-in indicator type as the catalogue defines it, with its formulas parsed.
// Built once for all types on first use and shared read-only afterwards.
struct PIndexDefinition
{
    struct Line
    {
        std::string m_name;          // empty: an unnamed line
        std::string m_indicatorName; // "MA" on the lines of MA, else empty
        int m_style = kLine;
        bool m_hidden = false;
        PFormulaExpr m_formula;
    };

    int m_typeId = 0;
    std::string m_name;
    bool m_hasKind = false; // false for the types that define a name only
    int m_kind = kPriceChart;
    PIndexParamList m_params; // value = default
    std::vector<Line> m_lines;
};

namespace PIndexCatalogue {

// The definition of a type id, or nullptr for an id without one.
const PIndexDefinition* Find(int typeId);
// Every defined type id, ascending.
const std::vector<int>& TypeIds();

} // namespace PIndexCatalogue
