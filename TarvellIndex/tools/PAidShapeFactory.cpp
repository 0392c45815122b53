#include "PAidShape.h"

// Each tool class adds its case here (ids as in AidShapeType).
std::unique_ptr<PAidShape> CreateAidShape(int typeId)
{
    switch (typeId) {
    default:
        return nullptr;
    }
}

std::unique_ptr<PAidShape> CreateAidShapeText(const std::string& text, const platform::gdi::Font& font, COLORREF color)
{
    (void)text;
    (void)font;
    (void)color;
    return nullptr;
}
