#pragma once

#include <platform/com/ControlHost.h>

#include <functional>
#include <string>

// The window of one chart control, created by its class id and reached only by dispatch
// id. Every call returns the control's result; the chart windows ignore it, as the
// control reports its own errors.
class CFxpanel : public platform::com::ControlHost {
public:
    // The control's event handler: (dispid, arguments in natural order).
    using Events = std::function<void(int dispid, platform::com::DispParams& args)>;

    explicit CFxpanel(QWidget* parent = nullptr);

    // Creates the control window "FXPane" with the control id; false when the control
    // cannot be created (not registered, module missing).
    bool Create(const QString& name, int controlId, Events events);
    platform::com::HRESULT lastResult() const { return m_lastResult; }

    platform::com::HRESULT InitFXCtrl();
    platform::com::HRESULT OpenSymbol(const std::wstring& symbol, int cycle);
    // Writes "contract:<s>,bid:<b>,offer:<o>" to the debug output, then calls the control.
    platform::com::HRESULT PutQuote(const std::wstring& symbol, const std::wstring& bid, const std::wstring& offer,
                                    const std::wstring& time);
    platform::com::HRESULT PutEndOfMinute(const std::wstring& symbol, const std::wstring& data, int flag);
    platform::com::HRESULT PutEndOfDay(const std::wstring& symbol, const std::wstring& data);
    platform::com::HRESULT AddSymbol(const std::wstring& symbol);
    platform::com::HRESULT SetLanguage(int language);

private:
    platform::com::HRESULT m_lastResult = 0;
};

// Texts of an event argument.
std::wstring EventText(const platform::com::DispParams& args, unsigned index);
int EventNumber(const platform::com::DispParams& args, unsigned index);
