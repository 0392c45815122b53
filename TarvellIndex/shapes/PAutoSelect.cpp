/*
 * Puts an object, mode, text colour or clip into a device context on construction and restores the
 * earlier one on destruction. Each guard remembers the context and what was there before, and its
 * destructor acts only if both are known, so a change that did not take place is not undone.
 * Guards declared in one scope unwind in reverse order, which lets them nest on the same context.
 */
#include "PAutoSelect.h"

#include <wkl/common/PException.h>

using namespace platform::gdi;

PAutoSelectObjectBase::PAutoSelectObjectBase(DeviceContext* dc, const std::optional<GdiObject>& object)
{
    Select(dc, object);
}

PAutoSelectObjectBase::~PAutoSelectObjectBase()
{
    // Called from the base destructor, this runs the base version of Release even if a derived
    // class overrides it.
    Release();
}

void PAutoSelectObjectBase::Select(DeviceContext* dc, const std::optional<GdiObject>& object)
{
    if (m_dc != nullptr || m_previous)
        throw wkl::PTextError("PAutoSelectObject error: multiple initialization!");
    // The guard stays unused here, so a later Select on it is still accepted.
    if (dc == nullptr || !object)
        return;
    m_dc = dc;
    m_previous = dc->SelectObject(*object);
}

void PAutoSelectObjectBase::Release()
{
    if (m_dc != nullptr && m_previous)
        m_dc->SelectObject(*m_previous);
    // With both forgotten, the destructor does nothing after an explicit Release, and the guard
    // can select again.
    m_dc = nullptr;
    m_previous.reset();
}

PAutoSelectBrush::PAutoSelectBrush(DeviceContext* dc, COLORREF color)
    : PAutoSelectObjectBase(dc, GdiObject(Brush::Solid(color)))
{
}

PAutoSelectBrush::PAutoSelectBrush(DeviceContext* dc, const Brush& brush)
    : PAutoSelectObjectBase(dc, GdiObject(brush))
{
}

PAutoSelectPen::PAutoSelectPen(DeviceContext* dc, int style, int width, COLORREF color)
    : PAutoSelectObjectBase(dc, GdiObject(Pen{style, width, color}))
{
}

PAutoSelectFont::PAutoSelectFont(DeviceContext* dc, const Font& font) : PAutoSelectObjectBase(dc, GdiObject(font))
{
}

PAutoSetROP2::PAutoSetROP2(DeviceContext* dc, int mode) : m_dc(dc)
{
    if (m_dc)
        m_previous = m_dc->SetROP2(mode);
}

PAutoSetROP2::~PAutoSetROP2()
{
    // 0 is the initial value and also the GDI result for a failed SetROP2, so there is no mode to
    // put back.
    if (m_dc && m_previous != 0)
        m_dc->SetROP2(m_previous);
}

PAutoSetBkMode::PAutoSetBkMode(DeviceContext* dc, int mode) : m_dc(dc)
{
    if (m_dc)
        m_previous = m_dc->SetBkMode(mode);
}

PAutoSetBkMode::~PAutoSetBkMode()
{
    if (m_dc && m_previous != 0)
        m_dc->SetBkMode(m_previous);
}

PAutoSetTextColor::PAutoSetTextColor(DeviceContext* dc, COLORREF color) : m_dc(dc)
{
    if (m_dc)
        m_previous = m_dc->SetTextColor(color);
}

PAutoSetTextColor::~PAutoSetTextColor()
{
    // The mark for "nothing to restore" is CLR_INVALID and not 0, because 0 is black, a valid
    // colour.
    if (m_dc && m_previous != CLR_INVALID)
        m_dc->SetTextColor(m_previous);
}

PAutoSelectClipRgn::PAutoSelectClipRgn(DeviceContext* dc, const TRect& rect) : m_dc(dc)
{
    if (!m_dc)
        return;
    m_saved.emplace();
    const int got = m_dc->GetClipRgn(*m_saved);
    // An empty m_saved stands for "no clip was set" and is handed back as such by the destructor.
    if (got != CLIP_COPIED)
        m_saved.reset();
    // Without knowing the old clip it could not be restored, so the guard leaves the context
    // alone.
    if (got == CLIP_ERROR) {
        m_dc = nullptr;
        return;
    }
    m_selected = m_dc->SelectClipRgn(TRect{rect.Left + 1, rect.Top + 1, rect.Right - 1, rect.Bottom - 1});
}

PAutoSelectClipRgn::~PAutoSelectClipRgn()
{
    if (m_dc && m_selected) {
        // If the old clip cannot be selected again, clipping is removed, so that later drawing is
        // not confined to this guard's rectangle.
        if (!m_dc->SelectClipRgn(m_saved))
            m_dc->SelectClipRgn(std::nullopt);
    }
}
