#pragma once

#include "PAidShape.h"

#include <string>

// The one-anchor marks: a text and the up and down arrows. All three are hit (255) on
// their anchor too, so they are only ever moved whole, and none draws anchor marks.
class PAidShapeMark : public PAidShape {
public:
    int GetAnchorCount() const override { return 1; }

protected:
    // Exactly one anchor with a screen point and both rectangles set.
    bool isReady() const;
    TPoint anchor() const { return m_points[0].Screen(); }
};

// A text in a font of its own, drawn in the font's colour with its top-left corner at
// the anchor (id 8).
class PAidShapeText : public PAidShapeMark {
public:
    PAidShapeText(std::string text, const platform::gdi::Font& font, COLORREF fontColor);

    // The font sizes a text may have: those its font dialog offers and accepts.
    static constexpr int kMinFontSize = 1;
    static constexpr int kMaxFontSize = 512;

    bool Draw(DeviceContext& dc) override;
    int HitTest(const TPoint& point) override;
    int GetTypeId() const override { return AST_TEXT; }
    // Writes the text and its font instead of the line keys of the base.
    void SaveToIni(platform::IniFile& ini, std::string_view section) const override;

    const std::string& GetText() const { return m_text; }
    const platform::gdi::Font& GetFont() const { return m_font; }
    COLORREF GetFontColor() const { return m_fontColor; }
    // The text's extent at its last draw; 0 x 0 before the first.
    TSize DrawnSize() const { return m_drawnSize; }

private:
    std::string m_text;
    platform::gdi::Font m_font;
    COLORREF m_fontColor;
    TSize m_drawnSize{};
};

// An arrow 12 px tall pointing up, its tip 6 px above the anchor, in the theme's
// up-arrow colour (id 9).
class PAidShapeUpArrow : public PAidShapeMark {
public:
    bool Draw(DeviceContext& dc) override;
    int HitTest(const TPoint& point) override;
    int GetTypeId() const override { return AST_UPARROW; }
};

// The mirror image of the up arrow, in the theme's down-arrow colour (id 10).
class PAidShapeDownArrow : public PAidShapeMark {
public:
    bool Draw(DeviceContext& dc) override;
    int HitTest(const TPoint& point) override;
    int GetTypeId() const override { return AST_DOWNARROW; }
};
