/*
 * Draws and hit-tests shapes that hang on a single anchor: a text and two arrows. Each Draw and
 * HitTest first asks isReady, and each HitTest turns an anchor hit of the base into a body hit
 * before trying its own box. The arrows have fixed boxes, but the text's box is the size measured
 * by its last Draw, so its hit test depends on an earlier draw.
 */
#include "PAidShapeMarks.h"

#include "PAutoSelect.h"
#include "PUtilData.h"
#include "platform/base/IniFile.h"

#include <vector>

using namespace platform::gdi;

namespace {

// The closed outline of an arrow at (x, y); dir -1 points up, +1 down.
void drawArrow(DeviceContext& dc, const TPoint& a, int dir, COLORREF color)
{
    PAutoSetROP2 rop(&dc, R2_COPYPEN);
    PAutoSelectPen pen(&dc, PS_SOLID, 1, color);
    const int x = a.x, y = a.y;
    // The last point repeats the first to close the outline. For dir -1 at (50, 100) the tip is
    // (50, 94), the head's corners are at y 98 from x 46 to 54, and the shaft ends at y 106.
    dc.Polyline(std::vector<TPoint>{{x, y + 6 * dir},
                                    {x - 4, y + 2 * dir},
                                    {x - 2, y + 2 * dir},
                                    {x - 2, y - 6 * dir},
                                    {x + 2, y - 6 * dir},
                                    {x + 2, y + 2 * dir},
                                    {x + 4, y + 2 * dir},
                                    {x, y + 6 * dir}});
}

} // namespace

bool PAidShapeMark::isReady() const
{
    return hasScreenAnchors(1);
}

// ---- PAidShapeText ----

PAidShapeText::PAidShapeText(std::string text, const Font& font, COLORREF fontColor)
    : m_text(std::move(text)), m_font(font), m_fontColor(fontColor)
{
}

bool PAidShapeText::Draw(DeviceContext& dc)
{
    if (!isReady())
        return false;
    PAutoSelectFont font(&dc, m_font);
    // Measured after the font is selected, since the extent depends on it, and kept for HitTest.
    m_drawnSize = dc.GetTextExtent(m_text);
    PAutoSetBkMode bk(&dc, TRANSPARENT);
    PAutoSetTextColor tc(&dc, m_fontColor);
    dc.TextOut(anchor().x, anchor().y, m_text);
    return true;
}

int PAidShapeText::HitTest(const TPoint& point)
{
    if (!isReady())
        return kAidHitNone;
    if (PAidShape::HitTest(point) != kAidHitNone)
        return kAidHitBody;
    const long long dx = static_cast<long long>(point.x) - anchor().x;
    const long long dy = static_cast<long long>(point.y) - anchor().y;
    // Both bounds are inclusive: a width of 40 accepts dx from 0 to 40. Before the first draw the
    // size is 0 x 0, so this box is the anchor point alone.
    return dx >= 0 && dx <= m_drawnSize.cx && dy >= 0 && dy <= m_drawnSize.cy ? kAidHitBody : kAidHitNone;
}

void PAidShapeText::SaveToIni(platform::IniFile& ini, std::string_view section) const
{
    ini.writeInt(section, "ID", AST_TEXT);
    ini.writeString(section, "text", m_text);
    ini.writeString(section, "font name", m_font.faceName);
    ini.writeInt(section, "charset", m_font.charset);
    ini.writeInt(section, "font size", m_font.size);
    ini.writeInt(section, "color", static_cast<long long>(m_fontColor));
    ini.writeBool(section, "bold", m_font.bold);
    ini.writeBool(section, "italic", m_font.italic);
    ini.writeBool(section, "under line", m_font.underline);
    ini.writeBool(section, "strike out", m_font.strikeOut);
}

// ---- arrows ----

bool PAidShapeUpArrow::Draw(DeviceContext& dc)
{
    if (!isReady())
        return false;
    // The colour is fetched at each draw and not stored, so a changed colour shows at the next
    // one.
    drawArrow(dc, anchor(), -1, PUtilData::Instance()->GetColor(CLR_UPARROW));
    return true;
}

int PAidShapeUpArrow::HitTest(const TPoint& point)
{
    if (!isReady())
        return kAidHitNone;
    if (PAidShape::HitTest(point) != kAidHitNone)
        return kAidHitBody;
    const long long x = anchor().x, y = anchor().y, mx = point.x, my = point.y;
    // The upper bounds are exclusive: an anchor at (50, 100) is hit for x 46 to 53 and y 91 to
    // 102.
    return x - 4 <= mx && mx < x + 4 && y - 9 <= my && my < y + 3 ? kAidHitBody : kAidHitNone;
}

bool PAidShapeDownArrow::Draw(DeviceContext& dc)
{
    if (!isReady())
        return false;
    drawArrow(dc, anchor(), 1, PUtilData::Instance()->GetColor(CLR_DOWNARROW));
    return true;
}

int PAidShapeDownArrow::HitTest(const TPoint& point)
{
    if (!isReady())
        return kAidHitNone;
    if (PAidShape::HitTest(point) != kAidHitNone)
        return kAidHitBody;
    const long long x = anchor().x, y = anchor().y, mx = point.x, my = point.y;
    // For an anchor at (50, 100) this accepts x 46 to 53 and y 97 to 108.
    return x - 4 <= mx && mx < x + 4 && y - 3 <= my && my < y + 9 ? kAidHitBody : kAidHitNone;
}
