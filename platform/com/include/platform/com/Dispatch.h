#pragma once

#include "Unknown.h"
#include "Variant.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform::com {

using DISPID = std::int32_t;

inline constexpr std::uint16_t DISPATCH_METHOD = 1;
inline constexpr std::uint16_t DISPATCH_PROPERTYGET = 2;
inline constexpr std::uint16_t DISPATCH_PROPERTYPUT = 4;
inline constexpr std::uint16_t DISPATCH_PROPERTYPUTREF = 8;

// The arguments of one Invoke, in NATURAL order: args[0] is the first parameter as the
// method declares it. (Classic COM passes them reversed, last parameter first; this
// runtime does not.) A property put carries the new value as its only argument.
struct DispParams {
    std::vector<Variant> args;
};

// What a failed call tells beyond its result code.
struct ExcepInfo {
    Bstr source;
    Bstr description;
    HRESULT scode = S_OK;
};

// Late-bound calls by dispatch id.
class IDispatch : public IUnknown {
public:
    static constexpr Guid iid = Guid::fromLiteral("{00020400-0000-0000-C000-000000000046}");
    // `result` and `excep` may be null. On DISP_E_EXCEPTION `excep` holds the source
    // and text of the error; on DISP_E_TYPEMISMATCH / DISP_E_OVERFLOW `argErr` (when
    // given) holds the index of the argument at fault, in natural order.
    virtual HRESULT Invoke(DISPID dispid, std::uint16_t flags, DispParams& params, Variant* result,
                           ExcepInfo* excep, unsigned* argErr) = 0;

protected:
    ~IDispatch() = default;
};

// Per-thread error information (the SetErrorInfo / GetErrorInfo pair). Kept in this
// shared library so that a control and its host see the same slot.
struct ErrorInfo {
    Bstr source;
    Bstr description;
    Guid iid;
};
void setErrorInfo(std::optional<ErrorInfo> info);
// Takes the thread's error information and clears it.
std::optional<ErrorInfo> getErrorInfo();

// Helpers for Invoke implementations.
//
// Reads argument i converted to the wanted type; throws ComError with
// DISP_E_BADPARAMCOUNT, DISP_E_TYPEMISMATCH or DISP_E_OVERFLOW (and the index).
std::int32_t argInt(const DispParams& p, unsigned i);
std::uint32_t argUInt(const DispParams& p, unsigned i);
std::int16_t argShort(const DispParams& p, unsigned i);
double argDouble(const DispParams& p, unsigned i);
bool argBool(const DispParams& p, unsigned i);
const Bstr& argBstr(const DispParams& p, unsigned i);
IDispatch* argDispatch(const DispParams& p, unsigned i);
// Throws DISP_E_BADPARAMCOUNT unless there are exactly n arguments.
void expectArgs(const DispParams& p, unsigned n);

// Runs `body` under the error guard of a dispatch method: ComError gives its code (and
// the argument index), any other exception gives DISP_E_EXCEPTION with its message as
// description, `source` as source and `iid` as interface, set as the thread's error info
// and copied into `excep`. Returns what the body returns otherwise.
template <class F>
HRESULT guardedCall(const Bstr& source, const Guid& iid, ExcepInfo* excep, unsigned* argErr, F&& body);

HRESULT reportException(const Bstr& source, const Guid& iid, const char* text, ExcepInfo* excep);

template <class F>
HRESULT guardedCall(const Bstr& source, const Guid& iid, ExcepInfo* excep, unsigned* argErr, F&& body)
{
    try {
        return body();
    } catch (const ComError& e) {
        if (argErr && e.argIndex() != ~0u) *argErr = e.argIndex();
        if (e.code() == DISP_E_EXCEPTION) return reportException(source, iid, e.what(), excep);
        return e.code();
    } catch (const std::exception& e) {
        return reportException(source, iid, e.what(), excep);
    } catch (...) {
        return reportException(source, iid, "Unknown error", excep);
    }
}

// Calls a dispatch method on an object: convenience for hosts and tests.
HRESULT invokeMethod(IDispatch* target, DISPID dispid, std::vector<Variant> args, Variant* result = nullptr,
                     ExcepInfo* excep = nullptr);
HRESULT getProperty(IDispatch* target, DISPID dispid, Variant& result, ExcepInfo* excep = nullptr);
HRESULT putProperty(IDispatch* target, DISPID dispid, Variant value, ExcepInfo* excep = nullptr,
                    std::uint16_t flags = DISPATCH_PROPERTYPUT);

} // namespace platform::com
