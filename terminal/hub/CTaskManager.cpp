// The task manager: its threads, the settings and the language, the supervisor's alert,
// the dock layout and what it forwards to the core.
#include "hub/CTaskManager.h"

#include "app/Formatting.h"
#include "app/Profile.h"
#include "app/StringTable.h"
#include "hub/OrderDialogs.h"
#include "hub/TaskManagerAccess.h"
#include "hub/UiServices.h"

#include "platform/base/ModulePath.h"

#include <QMetaObject>
#include <QThread>

// Ties the main frame, panes, order dialogs and profile to the trade core. Settings are loaded
// from the profile at construction, and the repeating alert timer is wired but not started.
// Language and account changes enter here and fan out to every window concerned, while order and
// position calls pass straight through to the core. The frame, core, order popup and order dialogs
// may each be absent, so they are tested before use. Work from other threads comes in through the
// two UI thread helpers.
CTaskManager::CTaskManager(Profile& profile, TerminalParts parts, QObject* parent)
    : QObject(parent), m_profile(profile), m_parts(std::move(parts))
{
    m_settings.load(m_profile);
    m_alertTimer.setSingleShot(false);
    connect(&m_alertTimer, &QTimer::timeout, this, [this] { onAlertTimer(); });
}

CTaskManager::~CTaskManager()
{
    m_alertTimer.stop();
}

// --- threads -----------------------------------------------------------------------

void CTaskManager::postToUiThread(std::function<void()> fn)
{
    // Queued even when the caller is already on the UI thread, so `fn` runs later, from the event
    // loop. It is moved into the closure because the caller has gone on by then; Qt drops the call
    // if this object is destroyed first.
    QMetaObject::invokeMethod(this, [fn = std::move(fn)] {
        try {
            fn();
        } catch (...) {
            // A routing failure must not end the event loop; the next event goes on.
        }
    }, Qt::QueuedConnection);
}

// Runs `fn` directly on the UI thread, where a blocking queued call would wait for itself forever.
// From another thread the caller waits until `fn` is done, which is why capturing it by reference
// is enough.
void CTaskManager::runOnUiThread(const std::function<void()>& fn)
{
    if (QThread::currentThread() == thread()) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(this, [&fn] {
        try {
            fn();
        } catch (...) {
        }
    }, Qt::BlockingQueuedConnection);
}

// --- settings and language -----------------------------------------------------------

std::wstring CTaskManager::GetTimeString()
{
    return LocalTimeString();
}

// Only records the choice in the settings and the profile; the visible texts change in
// SwitchLanguageAll.
void CTaskManager::SetLanguage(int language)
{
    m_settings.Language = language;
    m_profile.setInt("Language", language);
}

void CTaskManager::SwitchLanguageAll(int language)
{
    // Languages are 0 to 2; with -1 or 3 nothing is loaded, relabelled or stored.
    if (language < 0 || language > 2)
        return;
    // The string table is loaded first, so the windows relabelled below find the new language in
    // place.
    LanguageModule::load(language);
    if (m_frame)
        m_frame->RelabelRibbon(language);
    for (auto* p : allPanes())
        p->SwitchLanguage(language);
    // A chart's control has its own language setting, apart from its pane's, and can take it only
    // once the control exists.
    for (auto* p : allPanes())
        if (auto* chart = dynamic_cast<IChartPane*>(p); chart && chart->HasControl())
            chart->SetLanguage(language);
    if (m_frame)
        m_frame->SwitchLogLanguage(language);
    if (m_orderPopup)
        m_orderPopup->SwitchLanguage(language);
    if (m_orderDialogs)
        m_orderDialogs->SwitchLanguage(language);
    m_profile.setInt("Language", language);
    // Sent last, so listeners find the windows and the profile already switched.
    emit languageSwitched(language);
}

void CTaskManager::SetCurrentAccount(const std::wstring& account)
{
    if (account.empty() || !m_core)
        return;
    m_core->SetCurAccount(account);
    if (m_frame) {
        m_frame->SetStatusAccount(m_core->GetACName(account), account);
        // Choosing one account ends the "all accounts" view; otherwise GetCurrentAccountText would
        // go on answering "ALL" after a choice of A1002.
        m_frame->SetAllAccounts(false);
    }
    m_currentAccount = account;
    RelabelPaneCaptions(account);
}

std::wstring CTaskManager::GetCurrentAccountText()
{
    // Without a core the user counts as a client and gets an empty text.
    const int type = m_core ? m_core->GetUserType() : UserType::Client;
    if (type != UserType::Supervisor && type != UserType::AccountExecutive)
        return {};
    if (m_frame && m_frame->AllAccounts())
        return L"ALL";
    return m_currentAccount;
}

bool CTaskManager::PanesTakenOut()
{
    return m_frame && m_frame->PanesTakenOut();
}

// --- supervisor alert ----------------------------------------------------------------

void CTaskManager::StartPendingOrderAlert()
{
    // One alert at a time: a second supervisor login restarts the same timer.
    m_alertTimer.start(2000);
}

void CTaskManager::StopPendingOrderAlert()
{
    m_alertTimer.stop();
}

void CTaskManager::onAlertTimer()
{
    // The timer starts at 2000 ms and drops to 500 on its first tick, so ticks come at about 2.0,
    // 2.5 and 3.0 seconds.
    if (m_alertTimer.interval() != 500)
        m_alertTimer.setInterval(500);
    auto* pending = paneAs<IPendingOrderPane>(PaneKind::PendingOrders);
    // Checked anew on each tick: the sound stops when the tree empties, but the timer runs on and
    // picks up the next pending order.
    if (pending && !pending->IsTreeEmpty()) {
        const auto file = platform::executablePath().parent_path() / "AmendRequest.wav";
        sound().playFile(QString::fromStdString(file.string()));
    }
}

// --- layout --------------------------------------------------------------------------

void CTaskManager::LoadState(const std::string& registryBase)
{
    // The key is set even without a frame, so later profile access uses this workspace.
    m_profile.setRegistryBase(registryBase);
    if (!m_frame)
        return;
    // With no saved layout the docks stay as they are.
    if (const auto state = m_profile.loadLayout(registryBase))
        m_frame->RestoreDockLayout(*state);
}

void CTaskManager::SaveState(const std::string& registryBase)
{
    m_profile.setRegistryBase(registryBase);
    if (m_frame)
        m_profile.saveLayout(registryBase, m_frame->SaveDockLayout());
}

// --- forwarders ------------------------------------------------------------------------

// Without a core (the terminal is closing) nothing is sent and nothing is known.
std::wstring CTaskManager::GetFidValue(const std::wstring& contract, int fid)
{
    return m_core ? m_core->GetFidValue(contract, fid) : std::wstring();
}
// Without a core the number forwarders return -1, the yes or no ones false and the text ones an
// empty string.
int CTaskManager::InputOrder(COrder& order) { return m_core ? m_core->InputOrder(order) : -1; }
int CTaskManager::CancelOrder(int orderNo) { return m_core ? m_core->CancelOrder(orderNo) : -1; }
bool CTaskManager::ApproveOrder(int orderNo, const std::wstring& remark)
{
    // False means either that there is no core or that the core refused; the caller cannot tell
    // which.
    return m_core && m_core->Supervisor_ApproveOrder(orderNo, remark);
}
bool CTaskManager::RejectOrder(int orderNo, const std::wstring& remark, const std::wstring& userId)
{
    return m_core && m_core->Supervisor_RejectOrder(orderNo, remark, userId);
}
bool CTaskManager::ManualApproveOrder(int orderNo, double price)
{
    return m_core && m_core->Supervisor_ManualApproveOrder(orderNo, price);
}
bool CTaskManager::ManualReInputOrder(int orderNo) { return m_core && m_core->Supervisor_ManualReInputOrder(orderNo); }
std::wstring CTaskManager::GetMarginReq_PerContract() { return m_core ? m_core->GetMarginReq_PerContract() : std::wstring(); }
std::wstring CTaskManager::GetOpenPositions_BreakDown(const std::wstring& account, const std::wstring& contract)
{
    return m_core ? m_core->GetOpenPositions_BreakDown(account, contract) : std::wstring();
}
std::wstring CTaskManager::GetOpenPosition_All(const std::wstring& account)
{
    return m_core ? m_core->GetOpenPosition_All(account) : std::wstring();
}
// The stream number goes to the core unchecked, and the core's own result comes back.
int CTaskManager::Reconnect(int stream) { return m_core ? m_core->Reconnect(stream) : -1; }
