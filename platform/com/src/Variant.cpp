/*
 * Implements the tagged value that carries call arguments and results, and the conversion between
 * UTF-16 strings and UTF-8. The type tag says which field is live, and so whether a reference must
 * be counted; copying, moving and clearing all follow it. Conversion between types goes through
 * one wide integer and a range check, and gives a result code instead of a cut-off number.
 */
#include <platform/com/Dispatch.h>
#include <platform/com/Variant.h>

#include <platform/base/Text.h>

#include <cmath>
#include <limits>

namespace platform::com {

Variant::Variant(const Variant& o) : m_vt(o.m_vt), m_r8(0), m_bstr(o.m_bstr)
{
    switch (m_vt) {
    case VT_I2: m_i2 = o.m_i2; break;
    case VT_I4:
    case VT_INT: m_i4 = o.m_i4; break;
    case VT_UI4:
    case VT_UINT: m_ui4 = o.m_ui4; break;
    case VT_R8: m_r8 = o.m_r8; break;
    case VT_BOOL: m_bool = o.m_bool; break;
    // Each copy holds its own reference, which its clear() gives back; without the AddRef two
    // copies would release one reference twice.
    case VT_DISPATCH:
        m_disp = o.m_disp;
        if (m_disp) m_disp->AddRef();
        break;
    // Only the pointer is copied, so both variants refer to the same short and neither owns it.
    case VT_BYREF | VT_I2: m_i2ref = o.m_i2ref; break;
    default: break;
    }
}

Variant::Variant(Variant&& o) noexcept : m_vt(o.m_vt), m_r8(o.m_r8), m_bstr(std::move(o.m_bstr))
{
    // The source must stop being a DISPATCH, or its destructor would release the reference that
    // moved here.
    o.m_vt = VT_EMPTY; // a moved DISPATCH keeps its reference here
}

// The parameter is already a separate value, so clearing this one first is harmless even in a
// self-assignment.
Variant& Variant::operator=(Variant o) noexcept
{
    clear();
    m_vt = o.m_vt;
    m_r8 = o.m_r8; // the widest member carries every other
    m_bstr = std::move(o.m_bstr);
    o.m_vt = VT_EMPTY;
    return *this;
}

Variant::~Variant() { clear(); }

void Variant::clear()
{
    if (m_vt == VT_DISPATCH && m_disp) m_disp->Release();
    m_vt = VT_EMPTY;
    m_r8 = 0;
    m_bstr.clear();
}

Variant Variant::i2(std::int16_t v) { Variant r; r.m_vt = VT_I2; r.m_i2 = v; return r; }
Variant Variant::i4(std::int32_t v) { Variant r; r.m_vt = VT_I4; r.m_i4 = v; return r; }
Variant Variant::int_(std::int32_t v) { Variant r; r.m_vt = VT_INT; r.m_i4 = v; return r; }
Variant Variant::ui4(std::uint32_t v) { Variant r; r.m_vt = VT_UI4; r.m_ui4 = v; return r; }
Variant Variant::uint_(std::uint32_t v) { Variant r; r.m_vt = VT_UINT; r.m_ui4 = v; return r; }
Variant Variant::r8(double v) { Variant r; r.m_vt = VT_R8; r.m_r8 = v; return r; }
Variant Variant::boolean(bool v) { Variant r; r.m_vt = VT_BOOL; r.m_bool = v ? VARIANT_TRUE : VARIANT_FALSE; return r; }
Variant Variant::bstr(Bstr v) { Variant r; r.m_vt = VT_BSTR; r.m_bstr = std::move(v); return r; }
Variant Variant::bstr(std::string_view utf8) { return bstr(toBstr(utf8)); }
// The variant takes a reference of its own; the caller keeps, and must still release, the one it
// had. Null is allowed and is not counted.
Variant Variant::dispatch(IDispatch* p)
{
    Variant r;
    r.m_vt = VT_DISPATCH;
    r.m_disp = p;
    if (p) p->AddRef();
    return r;
}
Variant Variant::i2Ref(std::int16_t* p) { Variant r; r.m_vt = VT_BYREF | VT_I2; r.m_i2ref = p; return r; }

namespace {
bool isInteger(VARTYPE t) { return t == VT_I2 || t == VT_I4 || t == VT_INT || t == VT_UI4 || t == VT_UINT; }
} // namespace

HRESULT Variant::changeType(VARTYPE to, Variant& out) const
{
    // An equal type is a plain copy and works for every type, strings and object pointers
    // included.
    if (to == m_vt) {
        out = *this;
        return S_OK;
    }
    long long v = 0;
    if (isInteger(m_vt)) {
        // A 64-bit value holds the whole range of both I4 and UI4, so the checks below compare
        // without wrapping.
        v = m_vt == VT_I2 ? m_i2 : (m_vt == VT_I4 || m_vt == VT_INT) ? m_i4 : (long long)m_ui4;
    } else if (m_vt == VT_BOOL && isInteger(to)) {
        v = m_bool;
    } else {
        // R8, BSTR and DISPATCH convert to nothing but themselves, and BOOL goes only to the
        // integer types, not to R8.
        return DISP_E_TYPEMISMATCH;
    }
    auto fits = [v](long long lo, long long hi) { return v >= lo && v <= hi; };
    switch (to) {
    case VT_I2:
        // 40000 is above 32767 and gives DISP_E_OVERFLOW; on each failure out keeps its old value.
        if (!fits(std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()))
            return DISP_E_OVERFLOW;
        out = i2(std::int16_t(v));
        return S_OK;
    case VT_I4:
    case VT_INT:
        if (!fits(std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()))
            return DISP_E_OVERFLOW;
        out = to == VT_I4 ? i4(std::int32_t(v)) : int_(std::int32_t(v));
        return S_OK;
    case VT_UI4:
    case VT_UINT:
        if (!fits(0, std::numeric_limits<std::uint32_t>::max())) return DISP_E_OVERFLOW;
        out = to == VT_UI4 ? ui4(std::uint32_t(v)) : uint_(std::uint32_t(v));
        return S_OK;
    case VT_R8:
        out = r8(double(v));
        return S_OK;
    case VT_BOOL:
        out = boolean(v != 0);
        return S_OK;
    default:
        return DISP_E_TYPEMISMATCH;
    }
}

std::string toUtf8(const Bstr& text)
{
    std::wstring w;
    w.reserve(text.size());
    // UTF-16 to code points (surrogate pairs joined; lone halves become U+FFFD).
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step of
            // i then skips the second half, which would otherwise count as a lone one.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        w.push_back(wchar_t(c));
    }
    return platform::wideToUtf8(w);
}

Bstr toBstr(std::string_view utf8)
{
    const std::wstring w = platform::utf8ToWide(utf8);
    Bstr out;
    out.reserve(w.size());
    for (wchar_t wc : w) {
        char32_t c = char32_t(wc);
        if (c >= 0x10000) {
            // The reverse split: 0x1F600 less 0x10000 is 0xF600, whose upper part 0x3D gives D83D
            // and whose low ten bits 0x200 give DE00.
            c -= 0x10000;
            out.push_back(char16_t(0xD800 + (c >> 10)));
            out.push_back(char16_t(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(char16_t(c));
        }
    }
    return out;
}

} // namespace platform::com
