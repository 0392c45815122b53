#pragma once

#include "HResult.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::com {

class IDispatch;

// Variant types of the subset this runtime carries (values as in classic COM).
using VARTYPE = std::uint16_t;
inline constexpr VARTYPE VT_EMPTY = 0;
inline constexpr VARTYPE VT_I2 = 2;
inline constexpr VARTYPE VT_I4 = 3;
inline constexpr VARTYPE VT_R8 = 5;
inline constexpr VARTYPE VT_BSTR = 8;
inline constexpr VARTYPE VT_DISPATCH = 9;
inline constexpr VARTYPE VT_BOOL = 11;
inline constexpr VARTYPE VT_UI4 = 19;
inline constexpr VARTYPE VT_INT = 22;
inline constexpr VARTYPE VT_UINT = 23;
inline constexpr VARTYPE VT_BYREF = 0x4000;

using VARIANT_BOOL = std::int16_t;
inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

// A BSTR is UTF-16 text here, held by value.
using Bstr = std::u16string;

// One value of that subset. Strings are owned; a DISPATCH value holds a reference; a
// BYREF I2 points at the caller's 16-bit integer (the callee may write through it).
class Variant {
public:
    Variant() = default;
    Variant(const Variant& o);
    Variant(Variant&& o) noexcept;
    Variant& operator=(Variant o) noexcept;
    ~Variant();

    static Variant i2(std::int16_t v);
    static Variant i4(std::int32_t v);
    static Variant int_(std::int32_t v);
    static Variant ui4(std::uint32_t v);
    static Variant uint_(std::uint32_t v);
    static Variant r8(double v);
    static Variant boolean(bool v);
    static Variant bstr(Bstr v);
    static Variant bstr(std::string_view utf8);
    // Takes a new reference on the object (null allowed).
    static Variant dispatch(IDispatch* p);
    static Variant i2Ref(std::int16_t* p);

    VARTYPE vt() const { return m_vt; }
    std::int16_t i2Value() const { return m_i2; }
    std::int32_t i4Value() const { return m_i4; }
    std::uint32_t ui4Value() const { return m_ui4; }
    double r8Value() const { return m_r8; }
    VARIANT_BOOL boolValue() const { return m_bool; }
    const Bstr& bstrValue() const { return m_bstr; }
    IDispatch* dispatchValue() const { return m_disp; }
    std::int16_t* i2RefValue() const { return m_i2ref; }

    // The value converted to another type of the subset, or the reason it cannot be:
    // the integer types (I2, I4, INT, UI4, UINT) convert among each other and to R8 and
    // BOOL while the value fits (DISP_E_OVERFLOW otherwise); R8 converts to itself; BOOL
    // to the integer types; BSTR and DISPATCH only to themselves (DISP_E_TYPEMISMATCH).
    HRESULT changeType(VARTYPE to, Variant& out) const;

private:
    void clear();

    VARTYPE m_vt = VT_EMPTY;
    union {
        std::int16_t m_i2;
        std::int32_t m_i4;
        std::uint32_t m_ui4;
        double m_r8;
        VARIANT_BOOL m_bool;
        IDispatch* m_disp;
        std::int16_t* m_i2ref;
    };
    Bstr m_bstr;
};

std::string toUtf8(const Bstr& text);
Bstr toBstr(std::string_view utf8);

} // namespace platform::com
