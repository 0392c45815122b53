#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace platform::com {

// Result codes with the values of the classic COM runtime, so that numbers written in
// logs and tests mean what they always meant.
using HRESULT = std::int32_t;

constexpr HRESULT hr(std::uint32_t v) { return static_cast<HRESULT>(v); }

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = hr(0x80004001);
inline constexpr HRESULT E_NOINTERFACE = hr(0x80004002);
inline constexpr HRESULT E_POINTER = hr(0x80004003);
inline constexpr HRESULT E_FAIL = hr(0x80004005);
inline constexpr HRESULT E_UNEXPECTED = hr(0x8000FFFF);
inline constexpr HRESULT E_OUTOFMEMORY = hr(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = hr(0x80070057);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = hr(0x80020003);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = hr(0x80020005);
inline constexpr HRESULT DISP_E_EXCEPTION = hr(0x80020009);
inline constexpr HRESULT DISP_E_OVERFLOW = hr(0x8002000A);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = hr(0x8002000E);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = hr(0x80040110);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = hr(0x80040111);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = hr(0x80040154);
inline constexpr HRESULT CONNECT_E_NOCONNECTION = hr(0x80040200);
inline constexpr HRESULT CONNECT_E_ADVISELIMIT = hr(0x80040201);
inline constexpr HRESULT CONNECT_E_CANNOTCONNECT = hr(0x80040202);
inline constexpr HRESULT CO_E_DLLNOTFOUND = hr(0x800401F8);
inline constexpr HRESULT CO_E_ERRORINDLL = hr(0x800401F9);

constexpr bool succeeded(HRESULT r) { return r >= 0; }
constexpr bool failed(HRESULT r) { return r < 0; }

// "0x80020009": for messages.
std::string hresultText(HRESULT r);

// Thrown inside an implementation to leave with a specific result (a wrong argument
// count, a type mismatch). Any other exception becomes DISP_E_EXCEPTION with its text.
class ComError : public std::runtime_error {
public:
    ComError(HRESULT code, const std::string& what, unsigned argIndex = ~0u)
        : std::runtime_error(what), m_code(code), m_argIndex(argIndex) {}
    HRESULT code() const { return m_code; }
    // The argument at fault (natural order), ~0u when none.
    unsigned argIndex() const { return m_argIndex; }

private:
    HRESULT m_code;
    unsigned m_argIndex;
};

} // namespace platform::com
