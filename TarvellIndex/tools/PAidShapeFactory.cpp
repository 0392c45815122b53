#include "PAidShape.h"
#include "PAidShapeLines.h"

// Each tool class adds its case here (ids as in AidShapeType).
std::unique_ptr<PAidShape> CreateAidShape(int typeId)
{
    switch (typeId) {
    case AST_BEELINE:
        return std::make_unique<PAidShapeBeeLine>();
    case AST_SEGLINE:
        return std::make_unique<PAidShapeSegLine>();
    case AST_PARLINE:
        return std::make_unique<PAidShapeParLine>();
    case AST_RECTANGLE:
        return std::make_unique<PAidShapeRectangle>();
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
