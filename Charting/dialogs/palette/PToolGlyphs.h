#pragma once

#include <QImage>

#include <string_view>

// The small pictures of the palette's buttons, drawn in code: one per tool kind and for
// Save, Print, More, Eraser and Clear (the arrows and the colour are painted by the
// palette itself). A null image for any other name.
QImage PaletteGlyph(std::string_view name, int size);
