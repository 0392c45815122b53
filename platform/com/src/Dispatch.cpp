/*
 * Helpers for both sides of an IDispatch::Invoke call. An implementation reads its arguments
 * through the arg functions, which throw ComError on a bad count or type, and reports other
 * failures with reportException. A caller uses invokeMethod, getProperty and putProperty, which
 * pack the arguments and pick the flags. Error details also travel in a per-thread slot, so they
 * must be fetched on the thread that made the call.
 */
#include <platform/com/Dispatch.h>

namespace platform::com {

namespace {
thread_local std::optional<ErrorInfo> t_errorInfo;

const Variant& arg(const DispParams& p, unsigned i)
{
    if (i >= p.args.size()) throw ComError(DISP_E_BADPARAMCOUNT, "Too few arguments");
    return p.args[i];
}

Variant coerced(const DispParams& p, unsigned i, VARTYPE to)
{
    Variant out;
    const HRESULT r = arg(p, i).changeType(to, out);
    // Carries the reason from changeType and the argument's index: an I4 of 70000 read as I2
    // leaves with DISP_E_OVERFLOW.
    if (failed(r)) throw ComError(r, "Argument of the wrong type", i);
    return out;
}
} // namespace

void setErrorInfo(std::optional<ErrorInfo> info) { t_errorInfo = std::move(info); }

std::optional<ErrorInfo> getErrorInfo()
{
    std::optional<ErrorInfo> r = std::move(t_errorInfo);
    // Moving from an optional leaves it engaged, so it needs the reset; a second call then returns
    // nullopt.
    t_errorInfo.reset();
    return r;
}

std::int32_t argInt(const DispParams& p, unsigned i) { return coerced(p, i, VT_I4).i4Value(); }
std::uint32_t argUInt(const DispParams& p, unsigned i) { return coerced(p, i, VT_UI4).ui4Value(); }
std::int16_t argShort(const DispParams& p, unsigned i) { return coerced(p, i, VT_I2).i2Value(); }
double argDouble(const DispParams& p, unsigned i) { return coerced(p, i, VT_R8).r8Value(); }
bool argBool(const DispParams& p, unsigned i) { return coerced(p, i, VT_BOOL).boolValue() != 0; }

// The reference points into `p` and lasts only while that argument is neither replaced nor
// removed. No conversion is tried.
const Bstr& argBstr(const DispParams& p, unsigned i)
{
    const Variant& v = arg(p, i);
    if (v.vt() != VT_BSTR) throw ComError(DISP_E_TYPEMISMATCH, "Argument is not a string", i);
    return v.bstrValue();
}

// The pointer is borrowed from the argument without a new reference, and it may be null.
IDispatch* argDispatch(const DispParams& p, unsigned i)
{
    const Variant& v = arg(p, i);
    if (v.vt() != VT_DISPATCH) throw ComError(DISP_E_TYPEMISMATCH, "Argument is not an object", i);
    return v.dispatchValue();
}

void expectArgs(const DispParams& p, unsigned n)
{
    if (p.args.size() != n) throw ComError(DISP_E_BADPARAMCOUNT, "Wrong number of arguments");
}

// Fills the caller's record, if given, and the thread's slot with the same text. The result is
// fixed, so an implementation can return it directly.
HRESULT reportException(const Bstr& source, const Guid& iid, const char* text, ExcepInfo* excep)
{
    ErrorInfo info{source, toBstr(text ? text : ""), iid};
    if (excep) {
        excep->source = info.source;
        excep->description = info.description;
        excep->scode = DISP_E_EXCEPTION;
    }
    setErrorInfo(std::move(info));
    return DISP_E_EXCEPTION;
}

HRESULT invokeMethod(IDispatch* target, DISPID dispid, std::vector<Variant> args, Variant* result, ExcepInfo* excep)
{
    if (!target) return E_POINTER;
    DispParams p{std::move(args)};
    return target->Invoke(dispid, DISPATCH_METHOD, p, result, excep, nullptr);
}

HRESULT getProperty(IDispatch* target, DISPID dispid, Variant& result, ExcepInfo* excep)
{
    if (!target) return E_POINTER;
    DispParams p;
    return target->Invoke(dispid, DISPATCH_PROPERTYGET, p, &result, excep, nullptr);
}

HRESULT putProperty(IDispatch* target, DISPID dispid, Variant value, ExcepInfo* excep, std::uint16_t flags)
{
    if (!target) return E_POINTER;
    DispParams p;
    p.args.push_back(std::move(value));
    return target->Invoke(dispid, flags, p, nullptr, excep, nullptr);
}

} // namespace platform::com
