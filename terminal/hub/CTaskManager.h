#pragma once

#include "app/TerminalParts.h"
#include "app/TradeSettings.h"
#include "hub/ITraderManager.h"
#include "hub/PaneInterfaces.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class CPaneDialogEx;
class IMainFrame;
class IOrderDialogs;
class IOrderPopup;
class Profile;

// The hub of the terminal: the core's callback object and the service interface of the
// frame, dialogs and panes. Every ITraderGui call is copied and handed to the
// user-interface thread, where it is routed in the order the calls arrived.
class CTaskManager : public QObject, public ITraderManager
{
    Q_OBJECT
public:
    CTaskManager(Profile& profile, TerminalParts parts, QObject* parent = nullptr);
    ~CTaskManager() override;

    // Set by the frame when it is created (null when it goes).
    void setFrame(IMainFrame* frame) { m_frame = frame; }
    IMainFrame* frame() const { return m_frame; }
    void setCore(ITradeCore* core) { m_core = core; }
    const std::wstring& currentAccount() const { return m_currentAccount; }
    void setCurrentAccountCode(const std::wstring& account) { m_currentAccount = account; }

    // Creates the panes and lays out the default layout, saved under the current base.
    // 1 success, 0 when a pane could not be created (the frame goes on without it).
    int CreatePanes();
    // Gives the panes of the default layout their sizes for the frame's present size: the
    // quote tiles and the chart pane half the width each over the top half, the order panes
    // 5/7 of the width and a quarter of the height. CreatePanes runs it; the frame runs it
    // again once it is shown at its real size, and after a Reset Layout.
    void SizeDefaultPanes();
    void FilterPanesByAccount(const std::wstring& account);
    // Empties the working-order pane and every trade-history list (account commands).
    void ClearOrderPanes();
    // Pane relabelling after an account change ("ALL" or a code).
    void RelabelPaneCaptions(const std::wstring& account);
    CPaneDialogEx* pane(PaneKind kind) const;
    std::vector<CPaneDialogEx*> allPanes() const;
    void addPane(PaneKind kind, CPaneDialogEx* pane); // tests and CreatePanes
    const std::vector<CPaneDialogEx*>& furtherCharts() const { return m_furtherCharts; }

    // The supervisor's alert: from 2000 ms after the start, every 500 ms, plays
    // "AmendRequest.wav" while orders wait for approval. Stopped at logout.
    void StartPendingOrderAlert();
    void StopPendingOrderAlert();
    bool alertRunning() const { return m_alertTimer.isActive(); }
    int alertInterval() const { return m_alertTimer.interval(); }

    IOrderDialogs* orderDialogs() const { return m_orderDialogs.get(); }
    // Closes the windows that act on the core for the user who is logged in: every order
    // dialog and every further chart window (their quote listeners and history downloads
    // end with them). On the user-interface thread; before a logout and before the core
    // is released, so none of them outlives the session or the core it calls.
    void CloseCoreUsers();
    // The order message popup, created at its first use (null without that part).
    IOrderPopup* orderPopup();
    void destroyOrderPopup();

    // ITraderGui (any thread)
    void OnNetStatusChange(int which, int state) override;
    void OnOrderHistory(int status, COrder& order) override;
    void OnOrderStatusChange(int status, COrder& order) override;
    void OnOpenPositionChange(CPosition* position) override;
    void OnSummaryChange(CSummary* summary) override;

    // ITraderManager
    ITradeCore* GetTradeCore() override { return m_core; }
    TradeSettings& GetSettings() override { return m_settings; }
    std::wstring GetTimeString() override;
    int GetLanguage() override { return m_settings.Language; }
    void SetLanguage(int language) override;
    void SwitchLanguageAll(int language) override;
    void SetCurrentAccount(const std::wstring& account) override;
    std::wstring GetFidValue(const std::wstring& contract, int fid) override;
    int Login(const std::wstring& userId, const std::wstring& password, ILoginGui* progress) override;
    int Logout(ILoginGui* progress) override;
    int ChangePassword(const std::wstring& userId, const std::wstring& oldPassword,
                       const std::wstring& newPassword) override;
    int MinimizeMainWindow(int flag) override;
    int OpenChart(const std::wstring& text, int number) override;
    int ShowOrderDialog(const std::wstring& contract, int kind, int side,
                        const std::optional<std::wstring>& price, int amount, int mode) override;
    int InsertContract(const std::wstring& contract) override;
    int RemoveContract(const std::wstring& contract) override;
    void RemoveAllContracts() override;
    int InputOrder(COrder& order) override;
    int CancelOrder(int orderNo) override;
    int ModifyOrderDialog(int orderNo) override;
    bool ApproveOrder(int orderNo, const std::wstring& remark) override;
    bool RejectOrder(int orderNo, const std::wstring& remark, const std::wstring& userId) override;
    bool ManualApproveOrder(int orderNo, double price) override;
    bool ManualReInputOrder(int orderNo) override;
    void RefreshSummary() override;
    void AddActionLog(const std::wstring& text, const std::optional<std::wstring>& time) override;
    void ShowOrderStatusMessage(int kind, const COrder& order) override;
    void ShowTradeOption() override;
    std::optional<std::wstring> SearchAccount() override;
    void LoadState(const std::string& registryBase) override;
    void SaveState(const std::string& registryBase) override;
    std::wstring GetCurrentAccountText() override;
    std::wstring GetMarginReq_PerContract() override;
    std::wstring GetOpenPositions_BreakDown(const std::wstring& account, const std::wstring& contract) override;
    std::wstring GetOpenPosition_All(const std::wstring& account) override;
    int Reconnect(int stream) override;
    Profile& GetProfile() override { return m_profile; }
    bool PanesTakenOut() override;

    // The routing itself, on the user-interface thread (tests call these directly).
    void routeOrderHistory(int status, const COrder& order);
    void routeOrderStatusChange(int status, const COrder& order);

signals:
    // Emitted on the user-interface thread after a language switch.
    void languageSwitched(int language);

private:
    // Runs fn on the user-interface thread and waits for it (at once when already there).
    void runOnUiThread(const std::function<void()>& fn);
    void postToUiThread(std::function<void()> fn);
    void onAlertTimer();

    template <typename T> T* paneAs(PaneKind kind) const;

    Profile& m_profile;
    TerminalParts m_parts;
    std::wstring m_currentAccount;
    IMainFrame* m_frame = nullptr;
    ITradeCore* m_core = nullptr;
    TradeSettings m_settings;
    std::map<PaneKind, QPointer<CPaneDialogEx>> m_panes;
    std::vector<CPaneDialogEx*> m_furtherCharts;
    int m_chartCounter = 0;
    std::unique_ptr<IOrderDialogs> m_orderDialogs;
    IOrderPopup* m_orderPopup = nullptr;
    QTimer m_alertTimer;
};
