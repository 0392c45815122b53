/*
 * Wraps the chart control's dispatch interface in typed calls. Create makes the control and
 * connects its events; the other methods pack their arguments into variants and send them under a
 * dispatch id, returning the control's result. The free functions at the top go the other way and
 * unpack event arguments for the chart windows.
 */
#include "charts/CFxpanel.h"

#include <Zendra_tlb.h>

#include <platform/base/Debug.h>
#include <platform/base/Text.h>

using namespace platform::com;

namespace {
Variant text(const std::wstring& s) { return Variant::bstr(platform::wideToUtf8(s)); }
} // namespace

// A missing argument or one that is not a string gives an empty text, so handlers can read by
// index without checking the count first.
std::wstring EventText(const DispParams& args, unsigned index)
{
    if (index >= args.args.size() || args.args[index].vt() != VT_BSTR) return std::wstring();
    return platform::utf8ToWide(toUtf8(args.args[index].bstrValue()));
}

// Converts other variant types where possible. A missing or unconvertible argument gives 0, which
// the caller cannot tell from a real 0.
int EventNumber(const DispParams& args, unsigned index)
{
    if (index >= args.args.size()) return 0;
    Variant v;
    return succeeded(args.args[index].changeType(VT_I4, v)) ? v.i4Value() : 0;
}

CFxpanel::CFxpanel(QWidget* parent) : ControlHost(parent) {}

bool CFxpanel::Create(const QString& name, int controlId, Events events)
{
    EventHandler handler;
    // Without a callback the handler stays empty. Otherwise it copies the callback, and the
    // control gets S_OK whatever the callback did.
    if (events) {
        handler = [events](DISPID id, DispParams& p) {
            events(id, p);
            return S_OK;
        };
    }
    // The result is kept so that lastResult() can still tell why a creation failed after Create
    // has returned false.
    m_lastResult = create(Zendra::CLSID_FXPanel, name.toStdU16String(), controlId, Zendra::DIID_IFXPanelEvents,
                          std::move(handler));
    if (failed(m_lastResult))
        platform::debugOutput("chart control not available: " + hresultText(m_lastResult));
    return succeeded(m_lastResult);
}

HRESULT CFxpanel::InitFXCtrl() { return call(Zendra::DISPID_InitFXCtrl, {}); }

HRESULT CFxpanel::OpenSymbol(const std::wstring& symbol, int cycle)
{
    return call(Zendra::DISPID_OpenSymbol, {text(symbol), Variant::i4(cycle)});
}

HRESULT CFxpanel::PutQuote(const std::wstring& symbol, const std::wstring& bid, const std::wstring& offer,
                           const std::wstring& time)
{
    return call(Zendra::DISPID_PutQuote, {text(symbol), text(bid), text(offer), text(time)});
}

HRESULT CFxpanel::PutEndOfMinute(const std::wstring& symbol, const std::wstring& data, int flag)
{
    return call(Zendra::DISPID_PutEndOfMinute, {text(symbol), text(data), Variant::i4(flag)});
}

HRESULT CFxpanel::PutEndOfDay(const std::wstring& symbol, const std::wstring& data)
{
    return call(Zendra::DISPID_PutEndOfDay, {text(symbol), text(data)});
}

HRESULT CFxpanel::AddSymbol(const std::wstring& symbol) { return call(Zendra::DISPID_AddSymbol, {text(symbol)}); }

HRESULT CFxpanel::SetLanguage(int language) { return call(Zendra::DISPID_SetLanguage, {Variant::i4(language)}); }
