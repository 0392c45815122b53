// The task manager's session: logging in and out (on worker threads), the password and
// the minimized state.
#include "hub/CTaskManager.h"

#include "app/StringTable.h"
#include "hub/OrderDialogs.h"
#include "hub/TaskManagerAccess.h"
#include "hub/UiServices.h"

namespace {

QString qs(const std::wstring& s) { return QString::fromStdWString(s); }

} // namespace

// --- login and logout (worker threads) ---------------------------------------------------

int CTaskManager::Login(const std::wstring& userId, const std::wstring& password, ILoginGui* progress)
{
    // Returns 1 for success and 0 for failure, so a missing core counts as a failed login.
    if (!m_core)
        return 0;
    // This call waits until the lambda has run, which is why the lambdas in Login and Logout may
    // capture locals by reference. Posting them without waiting would leave those references
    // dangling.
    runOnUiThread([&] {
        if (m_frame)
            m_frame->SetCredentials(userId);
    });
    if (progress)
        progress->OnLoginProgress(10);
    // Runs on the calling worker thread, so the user interface stays responsive. The core gets the
    // same progress object and can report between the steps 10 and 85.
    const int r = m_core->Login(userId, password, progress);
    if (r != LoginResult::Ok) {
        // Results 1, 2 and 3 have a message. Any other failure returns 0 without one.
        const wchar_t* text = r == 1 ? L"The User Have Logined!" : r == 2 ? L"Logined Failed!"
                              : r == 3 ? L"Login is suspended!" : nullptr;
        if (text)
            runOnUiThread([&] { messageBox().information(frameWidget(m_frame), qs(text), EnglishResString(Str::AppTitle)); });
        return 0;
    }
    if (progress) {
        progress->OnLoginProgress(85);
        progress->OnLoginProgress(90);
    }
    runOnUiThread([&] {
        if (auto* s = paneAs<ISummaryPane>(PaneKind::Summary))
            s->BuildAccountMenu();
    });
    if (progress)
        progress->OnLoginProgress(95);
    // The cast picks out the charts among all panes. Because allPanes includes the further chart
    // windows, these load their contracts too.
    runOnUiThread([&] {
        for (auto* p : allPanes())
            if (auto* chart = dynamic_cast<IChartPane*>(p))
                chart->LoadContracts();
    });
    std::map<std::wstring, CAccount> accounts;
    std::vector<std::wstring> codes;
    // The codes come out sorted, because the map is ordered by key. If the cache cannot be read,
    // the dialogs receive an empty list, which is still passed on.
    if (m_core->GetAccountCache(accounts))
        for (const auto& [code, account] : accounts)
            codes.push_back(code);
    runOnUiThread([&] {
        if (m_orderDialogs)
            m_orderDialogs->SetAccountCodes(codes);
    });
    if (progress)
        progress->OnLoginProgress(100);
    return 1;
}

int CTaskManager::Logout(ILoginGui* progress)
{
    // With no core there is no session to end, so this counts as success and the panes are left as
    // they are.
    if (!m_core)
        return 1;
    // The dialogs hold this user's accounts and quotes: they do not survive the logout.
    runOnUiThread([&] { CloseCoreUsers(); });
    // The windows that call the core are closed before this point, and the wait above guarantees
    // that they are gone by now.
    m_core->Logout(progress);
    if (progress)
        progress->OnLoginProgress(81);
    // Cleaning up after the core's logout also removes rows that were added while it was running.
    // The quote listeners are unregistered first, then the lists are emptied for the next user.
    // The alert timer is stopped here because a QTimer must be stopped from its own thread.
    runOnUiThread([&] {
        StopPendingOrderAlert();
        if (auto* tiles = paneAs<IQuoteTilePane>(PaneKind::QuoteTiles); tiles && tiles->QuoteListener())
            m_core->RemoveAdapter(tiles->QuoteListener(), 0);
        if (auto* board = paneAs<IPriceBoardPane>(PaneKind::PriceBoard); board && board->QuoteListener())
            m_core->RemoveAdapter(board->QuoteListener(), 0);
        if (auto* working = paneAs<IWorkingOrderPane>(PaneKind::WorkingOrders); working && working->QuoteListener())
            m_core->RemoveAdapter(working->QuoteListener(), 0);
        if (auto* working = paneAs<IWorkingOrderPane>(PaneKind::WorkingOrders))
            working->ClearOrders();
        if (auto* pending = paneAs<IPendingOrderPane>(PaneKind::PendingOrders))
            pending->ClearOrders();
        if (auto* positions = paneAs<IOpenPositionPane>(PaneKind::OpenPositions)) {
            positions->SetAccountFilter(L"");
            positions->ClearList();
        }
        if (auto* history = paneAs<ITradeHistoryPane>(PaneKind::TradeHistory))
            history->ClearAll();
        if (auto* summary = paneAs<ISummaryPane>(PaneKind::Summary)) {
            summary->RemoveUserMenu();
            summary->SetAccountText(L"");
            summary->ClearList();
        }
    });
    if (progress)
        progress->OnLoginProgress(99);
    return 1;
}

int CTaskManager::ChangePassword(const std::wstring& userId, const std::wstring& oldPassword,
                                 const std::wstring& newPassword)
{
    if (!m_core)
        return 0;
    // The core reports success as 0, while callers of this method expect 1, so the result is
    // turned round. Every other core result becomes 0, the same as having no core.
    return m_core->ChangePwd(userId, oldPassword, newPassword) == 0 ? 1 : 0;
}

int CTaskManager::MinimizeMainWindow(int flag)
{
    if (m_frame)
        m_frame->ShowMinimizedState(flag != 0);
    // Stored even when there is no frame, so the setting follows the last request. Any flag other
    // than 0 means minimized.
    m_settings.Minimized = flag != 0;
    return 1;
}
