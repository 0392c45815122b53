#pragma once

struct TerminalParts;

// The chart windows: the docked charting pane (chart number 1) and further chart windows.
void RegisterCharts(TerminalParts& parts);
