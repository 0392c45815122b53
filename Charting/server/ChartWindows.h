#pragma once

// Gives every chart form the windows that live beside it: the drawing-tool palette, the
// market-profile window, the hot-key dialog and the keyboard wizard, each made on first
// use for that form, owned by it and gone with it; and the colour-theme dialog. Called
// once, before the first form is created.
void InstallChartWindows();
