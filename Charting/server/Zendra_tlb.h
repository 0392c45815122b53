/*
 * Fixes the numbers and identifiers by which a host and the chart control recognise each other,
 * with no behaviour of its own. The control class sorts incoming calls by the property and method
 * ids and sends events under the event ids, while the module exports and registers the library and
 * class ids. Properties and methods share one number range because both arrive through the same
 * Invoke; events belong to another interface and may reuse those numbers.
 */
#pragma once

#include <platform/com/Dispatch.h>
#include <platform/com/Guid.h>

// Identities of the chart control library: fixed in every build; the terminal creates
// the control by CLSID_FXPanel.
namespace Zendra {
using platform::com::Guid;

// As inline constants these have a single definition, however many source files include the
// header.
inline constexpr Guid LIBID_Zendra = Guid::fromLiteral("{3F6A1C20-8E4B-4A7D-9B21-5C0D7E9A1B01}");
inline constexpr Guid CLSID_FXPanel = Guid::fromLiteral("{DB2DD8F1-2EBF-47DE-A27E-E1ED9E2B97E9}");
inline constexpr Guid IID_IFXPanel = Guid::fromLiteral("{3F6A1C22-8E4B-4A7D-9B21-5C0D7E9A1B03}");
inline constexpr Guid DIID_IFXPanelEvents = Guid::fromLiteral("{3F6A1C23-8E4B-4A7D-9B21-5C0D7E9A1B04}");
inline constexpr Guid GUID_TxActiveFormBorderStyle = Guid::fromLiteral("{3F6A1C24-8E4B-4A7D-9B21-5C0D7E9A1B05}");
inline constexpr Guid GUID_TxPrintScale = Guid::fromLiteral("{3F6A1C25-8E4B-4A7D-9B21-5C0D7E9A1B06}");
inline constexpr Guid GUID_TxMouseButton = Guid::fromLiteral("{3F6A1C26-8E4B-4A7D-9B21-5C0D7E9A1B07}");
inline constexpr Guid GUID_TxPopupMode = Guid::fromLiteral("{3F6A1C27-8E4B-4A7D-9B21-5C0D7E9A1B08}");

// Used as the registered name of the class and also as the source name for registration errors.
inline constexpr const char* kProgId = "Zendra.FXPanel";

// IFXPanel: the standard form properties.
enum PropertyDispid : int {
    // The negative ids are COM's stock numbers for caption, colour, font and enabled state, which
    // hosts know without the type library. The others fill 201 to 226 without a gap.
    DISPID_Visible = 201, DISPID_AutoScroll = 202, DISPID_AutoSize = 203, DISPID_AxBorderStyle = 204,
    DISPID_BorderWidth = 205, DISPID_Caption = -518, DISPID_Color = -501, DISPID_Font = -512,
    DISPID_KeyPreview = 206, DISPID_PixelsPerInch = 207, DISPID_PrintScale = 208, DISPID_Scaled = 209,
    DISPID_Active = 210, DISPID_DropTarget = 211, DISPID_HelpFile = 212, DISPID_PopupMode = 213,
    DISPID_ScreenSnap = 214, DISPID_SnapBuffer = 215, DISPID_DockSite = 216, DISPID_DoubleBuffered = 217,
    DISPID_AlignDisabled = 218, DISPID_MouseInClient = 219, DISPID_VisibleDockClientCount = 220,
    DISPID_UseDockManager = 221, DISPID_Enabled = -514, DISPID_ExplicitLeft = 222, DISPID_ExplicitTop = 223,
    DISPID_ExplicitWidth = 224, DISPID_ExplicitHeight = 225, DISPID_AlignWithMargins = 226,
};

// IFXPanel: the control's own methods.
enum MethodDispid : int {
    // Continues after 226, the last property id, so Invoke can tell the two groups apart by
    // number.
    DISPID_InitFXCtrl = 227, DISPID_OpenSymbol = 228, DISPID_PutQuote = 229, DISPID_PutTeckData = 230,
    DISPID_PutEndOfMinute = 231, DISPID_PutEndOfDay = 232, DISPID_PutOrderPosition = 233,
    DISPID_RemovePosition = 234, DISPID_ExitInstance = 235, DISPID_AddSymbol = 236, DISPID_RemoveSymbol = 237,
    // CurContract stands among the methods by number, but Invoke handles it as a property.
    DISPID_CurContract = 238, DISPID_CleanSymbol = 239, DISPID_SetLanguage = 240,
};

// IFXPanelEvents.
enum EventDispid : int {
    // Numbered from 201 again: 203 is OnCreate here and AutoSize among the properties. The two
    // cannot be confused, since these ids go out to event sinks and do not come in through Invoke.
    DISPID_OnActivate = 201, DISPID_OnClick = 202, DISPID_OnCreate = 203, DISPID_OnDblClick = 204,
    DISPID_OnDestroy = 205, DISPID_OnDeactivate = 206, DISPID_OnKeyPress = 207, DISPID_OnMouseEnter = 208,
    DISPID_OnMouseLeave = 209, DISPID_OnPaint = 210, DISPID_OnInputOrder = 211, DISPID_OnAlertOrder = 212,
    DISPID_OnOpenContract = 213, DISPID_OnDownloadData = 214,
};

// The matching property is held as a plain integer, so hosts see the numbers and not the names;
// the values have to stay fixed.
enum TxActiveFormBorderStyle { afbNone = 0, afbSingle = 1, afbSunken = 2, afbRaised = 3 };
enum TxPrintScale { poNone = 0, poProportional = 1, poPrintToFit = 2 };
enum TxMouseButton { mbLeft = 0, mbRight = 1, mbMiddle = 2 };
enum TxPopupMode { pmNone = 0, pmAuto = 1, pmExplicit = 2 };

// The control's dispatch interface (called by dispid; no vtable methods beyond IDispatch).
class IFXPanel : public platform::com::IDispatch {
public:
    static constexpr Guid iid = IID_IFXPanel;

protected:
    // Protected so that the control cannot be deleted through this interface; its lifetime goes by
    // reference count.
    ~IFXPanel() = default;
};

} // namespace Zendra
