#pragma once

#include "core/TradeCore.h"

#include <optional>
#include <string>

struct TradeSettings;
class Profile;

// Order request kinds of ShowOrderDialog besides the order types 0..10.
namespace OrderRequestKind {
inline constexpr int AtClickedSide = 11; // quick order unless the trade mode is 0
inline constexpr int Quick = 12;         // always a quick order
} // namespace OrderRequestKind

// Modes of the order dialog.
namespace OrderDialogMode {
inline constexpr int New = 0;
inline constexpr int Modify = 1;
inline constexpr int ClosePosition = 2;
inline constexpr int ProtectPosition = 3;
} // namespace OrderDialogMode

// The amount, in lots, that an order dialog opened from a quote starts with: a click on
// the price board, a quote tile or the chart's price panel.
inline constexpr int kQuoteOrderLots = 1;

// The terminal's hub: the one service interface through which the main frame, the
// dialogs and the panes reach the core, the settings and each other. Implemented by
// CTaskManager. Call it on the user-interface thread, except where an operation says
// otherwise (the ITraderGui callbacks, Login, Logout, GetFidValue, GetTimeString).
class ITraderManager : public ITraderGui
{
public:
    virtual ITradeCore* GetTradeCore() = 0;
    virtual TradeSettings& GetSettings() = 0;
    // Local time now as "%d/%m/%Y %H:%M:%S". Any thread.
    virtual std::wstring GetTimeString() = 0;
    virtual int GetLanguage() = 0;
    // Stores the language in the settings and the profile; no window changes.
    virtual void SetLanguage(int language) = 0;
    // Loads the language's table and relabels every window; 0..2, other values do nothing.
    virtual void SwitchLanguageAll(int language) = 0;
    virtual void SetCurrentAccount(const std::wstring& account) = 0;
    virtual std::wstring GetFidValue(const std::wstring& contract, int fid) = 0;
    // On the login dialog's worker thread: 1 success, 0 failure.
    virtual int Login(const std::wstring& userId, const std::wstring& password, ILoginGui* progress) = 0;
    // On the logout worker thread: 1.
    virtual int Logout(ILoginGui* progress) = 0;
    // 1 when the core accepted the change, else 0. Blocks on a web call: call it off the
    // user-interface thread.
    virtual int ChangePassword(const std::wstring& userId, const std::wstring& oldPassword,
                               const std::wstring& newPassword) = 0;
    virtual int MinimizeMainWindow(int flag) = 0;
    virtual int OpenChart(const std::wstring& text, int number) = 0;
    // Kinds 0..10 open the order dialog with that type; 11 and 12 see OrderRequestKind.
    // Side 0 sell, 1 buy. 0 when a dialog was shown, 1 otherwise.
    virtual int ShowOrderDialog(const std::wstring& contract, int kind, int side,
                                const std::optional<std::wstring>& price, int amount, int mode) = 0;
    virtual int InsertContract(const std::wstring& contract) = 0;
    virtual int RemoveContract(const std::wstring& contract) = 0;
    virtual void RemoveAllContracts() = 0;
    virtual int InputOrder(COrder& order) = 0;
    virtual int CancelOrder(int orderNo) = 0;
    // 0 after a modification was sent, else 1.
    virtual int ModifyOrderDialog(int orderNo) = 0;
    virtual bool ApproveOrder(int orderNo, const std::wstring& remark) = 0;
    virtual bool RejectOrder(int orderNo, const std::wstring& remark, const std::wstring& userId) = 0;
    virtual bool ManualApproveOrder(int orderNo, double price) = 0;
    virtual bool ManualReInputOrder(int orderNo) = 0;
    virtual void RefreshSummary() = 0;
    // A line on top of the message log; the time text, or now when none is given.
    virtual void AddActionLog(const std::wstring& text, const std::optional<std::wstring>& time) = 0;
    virtual void ShowOrderStatusMessage(int kind, const COrder& order) = 0;
    virtual void ShowTradeOption() = 0;
    // The chosen account code, or none.
    virtual std::optional<std::wstring> SearchAccount() = 0;
    virtual void LoadState(const std::string& registryBase) = 0;
    virtual void SaveState(const std::string& registryBase) = 0;
    // Types 0 and 2: "ALL" while all accounts are shown, else the current account; type 1: empty.
    virtual std::wstring GetCurrentAccountText() = 0;

public:
    ~ITraderManager() override = default;

    virtual std::wstring GetMarginReq_PerContract() = 0;
    virtual std::wstring GetOpenPositions_BreakDown(const std::wstring& account, const std::wstring& contract) = 0;
    virtual std::wstring GetOpenPosition_All(const std::wstring& account) = 0;
    // 1 price stream, 2 order stream; -1 without a core.
    virtual int Reconnect(int stream) = 0;

    // Services of this program beyond the operations above.
    // The registry profile (current base, values, layouts).
    virtual Profile& GetProfile() = 0;
    // Whether the frame's floating panes are taken out onto the desktop (dialogs opened
    // from the panes are then made top-most).
    virtual bool PanesTakenOut() = 0;
};
