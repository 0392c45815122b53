#pragma once

// Hands the chart form and its view the windows that live beside them: the drawing-tool
// palette, the market-profile window, the colour-theme dialog, the hot-key dialog and
// the keyboard wizard. Each is made on first use for the process's one chart form and
// goes with it. Called once, before the first form is created (the form copies its
// hooks when it is made).
void InstallChartWindows();
