#pragma once

#include "platform/gdi/DeviceContext.h"

#include <optional>

// Scope guards of the drawing code: each selects an object or sets a mode of a device
// context for the length of one drawing routine and puts the previous one back when it
// ends (also when the routine throws). A guard given no device context does nothing.

class PAutoSelectObjectBase {
public:
    PAutoSelectObjectBase() = default;
    // Selects the object (nothing when dc is null or the object is empty).
    PAutoSelectObjectBase(platform::gdi::DeviceContext* dc, const std::optional<platform::gdi::GdiObject>& object);
    virtual ~PAutoSelectObjectBase();
    PAutoSelectObjectBase(const PAutoSelectObjectBase&) = delete;
    PAutoSelectObjectBase& operator=(const PAutoSelectObjectBase&) = delete;

    // A second selection through a guard that holds one throws
    // "PAutoSelectObject error: multiple initialization!".
    void Select(platform::gdi::DeviceContext* dc, const std::optional<platform::gdi::GdiObject>& object);
    // Selects the previous object back (when one is held) and forgets both.
    virtual void Release();

protected:
    platform::gdi::DeviceContext* m_dc = nullptr;
    std::optional<platform::gdi::GdiObject> m_previous;
};

class PAutoSelectBrush : public PAutoSelectObjectBase {
public:
    PAutoSelectBrush(platform::gdi::DeviceContext* dc, platform::gdi::COLORREF color);
    // The stock null brush when `null` is true.
    PAutoSelectBrush(platform::gdi::DeviceContext* dc, const platform::gdi::Brush& brush);
};

class PAutoSelectPen : public PAutoSelectObjectBase {
public:
    PAutoSelectPen(platform::gdi::DeviceContext* dc, int style, int width, platform::gdi::COLORREF color);
};

class PAutoSelectFont : public PAutoSelectObjectBase {
public:
    PAutoSelectFont(platform::gdi::DeviceContext* dc, const platform::gdi::Font& font);
};

class PAutoSetROP2 {
public:
    PAutoSetROP2(platform::gdi::DeviceContext* dc, int mode);
    ~PAutoSetROP2();
    PAutoSetROP2(const PAutoSetROP2&) = delete;
    PAutoSetROP2& operator=(const PAutoSetROP2&) = delete;

private:
    platform::gdi::DeviceContext* m_dc;
    int m_previous = 0;
};

class PAutoSetBkMode {
public:
    PAutoSetBkMode(platform::gdi::DeviceContext* dc, int mode);
    ~PAutoSetBkMode();
    PAutoSetBkMode(const PAutoSetBkMode&) = delete;
    PAutoSetBkMode& operator=(const PAutoSetBkMode&) = delete;

private:
    platform::gdi::DeviceContext* m_dc;
    int m_previous = 0;
};

class PAutoSetTextColor {
public:
    PAutoSetTextColor(platform::gdi::DeviceContext* dc, platform::gdi::COLORREF color);
    ~PAutoSetTextColor();
    PAutoSetTextColor(const PAutoSetTextColor&) = delete;
    PAutoSetTextColor& operator=(const PAutoSetTextColor&) = delete;

private:
    platform::gdi::DeviceContext* m_dc;
    platform::gdi::COLORREF m_previous = platform::gdi::CLR_INVALID;
};

// Clips drawing to the rectangle shrunk by one pixel on every side, and puts the clip
// in force before back at the end of the scope.
class PAutoSelectClipRgn {
public:
    PAutoSelectClipRgn(platform::gdi::DeviceContext* dc, const platform::gdi::TRect& rect);
    ~PAutoSelectClipRgn();
    PAutoSelectClipRgn(const PAutoSelectClipRgn&) = delete;
    PAutoSelectClipRgn& operator=(const PAutoSelectClipRgn&) = delete;

private:
    platform::gdi::DeviceContext* m_dc;
    std::optional<platform::gdi::TRect> m_saved;
    bool m_selected = false;
};
