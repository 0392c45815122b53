/*
 * Turns a type id into a new tool of the matching class and hands its ownership to the caller. Ids
 * without a case give null, so the result must be tested before use. The text tool has its own
 * function because it cannot be built from an id alone.
 */
#include "PAidShape.h"
#include "PAidShapeCurves.h"
#include "PAidShapeCycles.h"
#include "PAidShapeFans.h"
#include "PAidShapeLines.h"
#include "PAidShapeMarks.h"
#include "PAidShapeRegression.h"

// Each tool class adds its case here (ids as in AidShapeType).
std::unique_ptr<PAidShape> CreateAidShape(int typeId)
{
    // The ids are also the saved "ID" values, so renumbering them would load stored tools as other
    // kinds. AST_TEXT has no case and falls to the default, like any unknown number.
    switch (typeId) {
    case AST_BEELINE:
        return std::make_unique<PAidShapeBeeLine>();
    case AST_SEGLINE:
        return std::make_unique<PAidShapeSegLine>();
    case AST_PARLINE:
        return std::make_unique<PAidShapeParLine>();
    case AST_SINLINE:
        return std::make_unique<PAidShapeSinLine>();
    case AST_ARCLINE:
        return std::make_unique<PAidShapeArcLine>();
    case AST_RECTANGLE:
        return std::make_unique<PAidShapeRectangle>();
    case AST_GUNSLINE:
        return std::make_unique<PAidShapeGunsLine>();
    case AST_SRLINE:
        return std::make_unique<PAidShapeSRLine>();
    case AST_GOLDLINE:
        return std::make_unique<PAidShapeGoldLine>();
    case AST_PERLINE:
        return std::make_unique<PAidShapePerLine>();
    case AST_UPARROW:
        return std::make_unique<PAidShapeUpArrow>();
    case AST_DOWNARROW:
        return std::make_unique<PAidShapeDownArrow>();
    case AST_CYCLELINE:
        return std::make_unique<PAidShapeCycleLine>();
    case AST_FABCYCLELINE:
        return std::make_unique<PAidShapeFabCycleLine>();
    case AST_LRZONE:
        return std::make_unique<PAidShapeLRZone>();
    case AST_LRCHANNEL:
        return std::make_unique<PAidShapeLRChannel>();
    default:
        return nullptr;
    }
}

std::unique_ptr<PAidShape> CreateAidShapeText(const std::string& text, const platform::gdi::Font& font, COLORREF color)
{
    // std::make_unique throws when memory runs out, so this call does not yield null.
    return std::make_unique<PAidShapeText>(text, font, color);
}
