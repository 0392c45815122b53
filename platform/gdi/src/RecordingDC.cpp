/*
 * Keeps a list of drawing and state calls in place of painting, so that a caller can look at what
 * was asked for and under which settings. Methods that change state pass their call through
 * record(), which copies the whole current state into the entry. The clip and text size queries
 * answer from fields and leave the list alone. DrawCalls and CallsNamed return filtered copies in
 * recording order.
 */
#include "platform/gdi/RecordingDC.h"

namespace platform::gdi {

namespace {
// Compares the literal strings passed to record(), so an op renamed there must be renamed here or
// it turns up in DrawCalls. MoveTo is not listed and therefore counts as a drawing call.
bool isStateOp(const std::string& op)
{
    return op == "SelectObject" || op == "SetROP2" || op == "SetBkMode" || op == "SetTextColor" ||
           op == "SetBkColor" || op == "SelectClipRgn" || op == "GetTextExtent";
}
} // namespace

RecordingDC::RecordingDC(TSize surface) : m_surface(surface) {}

void RecordingDC::record(std::string op, std::vector<int> args, std::string text)
{
    Call c;
    c.op = std::move(op);
    c.args = std::move(args);
    c.text = std::move(text);
    c.pen = m_pen;
    c.brush = m_brush;
    c.font = m_font;
    c.rop2 = m_rop2;
    c.bkMode = m_bkMode;
    c.textColor = m_textColor;
    c.bkColor = m_bkColor;
    c.clip = m_clip;
    // MoveTo and LineTo update m_pos after recording, so the entry holds the point before the
    // call: a LineTo has its start here and its end in args.
    c.position = m_pos;
    m_calls.push_back(std::move(c));
}

std::vector<RecordingDC::Call> RecordingDC::DrawCalls() const
{
    std::vector<Call> out;
    for (const auto& c : m_calls)
        if (!isStateOp(c.op))
            out.push_back(c);
    return out;
}

std::vector<RecordingDC::Call> RecordingDC::CallsNamed(std::string_view op) const
{
    std::vector<Call> out;
    for (const auto& c : m_calls)
        if (c.op == op)
            out.push_back(c);
    return out;
}

GdiObject RecordingDC::SelectObject(const GdiObject& object)
{
    // Only a first content for the return value; the matching branch replaces it with the object
    // selected before.
    GdiObject previous = object;
    if (const Pen* p = std::get_if<Pen>(&object)) {
        previous = m_pen;
        m_pen = *p;
        // The first argument tells the kinds apart: 0 for a pen, 1 for a brush, 2 for a font.
        record("SelectObject", {0, p->style, p->width, static_cast<int>(p->color)});
    } else if (const Brush* b = std::get_if<Brush>(&object)) {
        previous = m_brush;
        m_brush = *b;
        record("SelectObject", {1, b->null ? 1 : 0, static_cast<int>(b->color)});
    } else if (const Font* f = std::get_if<Font>(&object)) {
        previous = m_font;
        m_font = *f;
        record("SelectObject", {2, f->size}, f->faceName);
    }
    return previous;
}

int RecordingDC::SetROP2(int mode)
{
    int previous = m_rop2;
    m_rop2 = mode;
    record("SetROP2", {mode});
    return previous;
}

int RecordingDC::SetBkMode(int mode)
{
    int previous = m_bkMode;
    m_bkMode = mode;
    record("SetBkMode", {mode});
    return previous;
}

COLORREF RecordingDC::SetTextColor(COLORREF color)
{
    COLORREF previous = m_textColor;
    m_textColor = color;
    record("SetTextColor", {static_cast<int>(color)});
    return previous;
}

COLORREF RecordingDC::SetBkColor(COLORREF color)
{
    COLORREF previous = m_bkColor;
    m_bkColor = color;
    record("SetBkColor", {static_cast<int>(color)});
    return previous;
}

void RecordingDC::MoveTo(int x, int y)
{
    record("MoveTo", {x, y});
    m_pos = {x, y};
}

void RecordingDC::LineTo(int x, int y)
{
    record("LineTo", {x, y});
    m_pos = {x, y};
}

void RecordingDC::Rectangle(int left, int top, int right, int bottom)
{
    record("Rectangle", {left, top, right, bottom});
}

void RecordingDC::Ellipse(int left, int top, int right, int bottom)
{
    record("Ellipse", {left, top, right, bottom});
}

void RecordingDC::Arc(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd)
{
    record("Arc", {left, top, right, bottom, xStart, yStart, xEnd, yEnd});
}

void RecordingDC::Polyline(const std::vector<TPoint>& points)
{
    std::vector<int> args;
    for (const auto& p : points) {
        args.push_back(p.x);
        args.push_back(p.y);
    }
    record("Polyline", std::move(args));
}

void RecordingDC::FillSolidRect(const TRect& rect, COLORREF color)
{
    record("FillSolidRect", {rect.Left, rect.Top, rect.Right, rect.Bottom, static_cast<int>(color)});
}

void RecordingDC::SetPixel(int x, int y, COLORREF color)
{
    record("SetPixel", {x, y, static_cast<int>(color)});
}

void RecordingDC::TextOut(int x, int y, std::string_view text)
{
    record("TextOut", {x, y}, std::string(text));
}

TSize RecordingDC::GetTextExtent(std::string_view text)
{
    // Counts UTF-8 code points by skipping continuation bytes (10xxxxxx), so the six bytes of 价格
    // count as 2 and give a width of 2 * m_charWidth.
    int count = 0;
    for (unsigned char ch : text)
        if ((ch & 0xC0) != 0x80)
            ++count;
    return {count * m_charWidth, m_charHeight};
}

int RecordingDC::GetClipRgn(TRect& out) const
{
    // A forced failure wins over a clip that is set. out is written just for CLIP_COPIED.
    if (m_clipFails)
        return CLIP_ERROR;
    if (!m_clip)
        return CLIP_NONE;
    out = *m_clip;
    return CLIP_COPIED;
}

bool RecordingDC::SelectClipRgn(const std::optional<TRect>& rect)
{
    m_clip = rect;
    // A removed clip is recorded with no arguments, a set one with four.
    if (rect)
        record("SelectClipRgn", {rect->Left, rect->Top, rect->Right, rect->Bottom});
    else
        record("SelectClipRgn", {});
    return true;
}

} // namespace platform::gdi
