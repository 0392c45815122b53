#pragma once

#include <algorithm>

// The display settings of one chart: the price decimals of its contract, the width of
// its left price panel (0: hidden) and whether its panes draw the background grid. The
// chart view owns one; its client area, panes and indicators read it through a pointer,
// so two charts in one process show each their own.
struct PChartDisplay {
    int Decimals = 5;
    int LeftPanelWidth = 88;
    bool ShowGrid = true;

    // The decimals bounded to what a fixed-point text can show.
    int ShownDecimals() const { return std::clamp(Decimals, 0, 15); }
    int LeftWidth() const { return std::max(0, LeftPanelWidth); }

    // The settings of a pane or an indicator that belongs to no chart.
    static const PChartDisplay& Defaults()
    {
        static const PChartDisplay d;
        return d;
    }
};
