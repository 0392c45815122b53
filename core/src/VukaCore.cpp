/*
 * Builds the trading core, wires its web service, streams, positions and summaries together, and
 * takes a user through login and logout. Initialize must succeed before Login: it stores the GUI
 * and connects the adapters. Login checks the password, fills the caches, subscribes both streams
 * and starts the worker threads last. Logout stops those threads before it empties what they use.
 * User data sits under m_cacheLock and orders under m_orderCacheLock, because the worker threads
 * read them too.
 */
#include "core/VukaCore.h"

#include "core/CoreSettingsLoader.h"
#include "core/LoginLists.h"
#include "core/WinHttpClient.h"

#include "VukaCoreWorkers.h"
#include "WideNumbers.h"

#include "platform/base/Debug.h"

#include <thread>
#include <unistd.h>

// The core's construction and its session (log-in, log-out, password). Its worker threads
// are in VukaCoreWorkers.cpp, orders and their status in VukaCoreOrders.cpp, what it holds
// for the user in VukaCoreAccountData.cpp, and the calls it passes straight on in
// VukaCoreServices.cpp.

std::chrono::milliseconds CoreClock::Length(std::chrono::milliseconds nominal)
{
    // The worker loops pass their waits through here; the length comes back unchanged, so 1000 ms
    // stays one second.
    return nominal;
}

std::chrono::system_clock::time_point CoreClock::Now()
{
    return std::chrono::system_clock::now();
}

// The core as its stream subscribers and its positions see it.
class CVukaCore::Owner : public IStreamOwner, public IPositionOwner
{
public:
    // Holds a plain reference to the core, so it must not outlive it; the core owns it through
    // m_owner.
    explicit Owner(CVukaCore& core) : m_core(core) {}

    std::vector<CContract> StreamContracts() override
    {
        // The contracts are copied, so the subscriber can work through them without holding
        // m_cacheLock.
        std::vector<CContract> contracts;
        std::lock_guard<std::mutex> lock(m_core.m_cacheLock);
        for (const auto& entry : m_core.m_contracts)
            contracts.push_back(entry.second);
        return contracts;
    }
    void OnStreamStatus(int which, int state) override { m_core.OnNetStatusChange(which, state); }
    std::wstring OrderStreamKeys() override { return m_core.m_soap->GetSS2_OrderConfirmKey(m_core.GetUserID()); }

    std::wstring QuoteValue(const std::wstring& contract, int fid) override { return m_core.m_fid->GetFidValue(contract, fid); }
    std::wstring CurrentAccount() override { return m_core.GetCurAccount(); }
    int CurrentUserType() override { return m_core.GetUserType(); }
    double ExchangeRate(const std::wstring& currency) override
    {
        std::lock_guard<std::mutex> lock(m_core.m_cacheLock);
        auto it = m_core.m_rates.find(currency);
        // An unknown currency gives 0.0, as does every currency until Login has loaded the rates.
        return it == m_core.m_rates.end() ? 0.0 : it->second;
    }
    std::wstring OpenPositionsReply(const std::wstring& account) override { return m_core.m_soap->GetOpenPositions(account); }
    std::wstring BalanceReply(const std::wstring& account) override { return m_core.m_soap->GetAllBalance(account); }
    std::wstring MarginReply() override { return m_core.m_soap->GetMarginReq_PerContract(); }
    void PositionChanged(CPosition* position) override { m_core.OnOpenPositionChange(position); }
    void SummaryChanged(CSummary* summary) override { m_core.OnSummaryChange(summary); }

private:
    CVukaCore& m_core;
};

namespace {

std::wstring hostName()
{
    char name[257] = {};
    // One byte less than the buffer is offered, so the last byte stays zero and ends the name even
    // when it is cut short.
    if (gethostname(name, sizeof(name) - 1) != 0)
        return {};
    std::wstring wide;
    // Going through unsigned char keeps bytes above 127 positive; a signed char holding 0xE9 would
    // widen to a negative value.
    for (const char* p = name; *p; ++p)
        wide.push_back(static_cast<unsigned char>(*p));
    return wide;
}

void progressStep(ILoginGui* progress, int step)
{
    // A null progress is allowed: Login and Logout then run without reporting their steps.
    if (progress)
        progress->OnLoginProgress(step);
}

} // namespace

// Each dependency left empty gets a default. The positions are built on the owner and the
// summaries on both, so the class must declare these members in that order: C++ initialises in
// declaration order, whatever this list says. The stream factory serves both streams and is
// therefore not moved.
CVukaCore::CVukaCore(CoreSettings settings, CoreDependencies dependencies)
    : m_settings(std::move(settings)),
      m_clock(dependencies.clock ? std::move(dependencies.clock) : std::make_shared<CoreClock>()),
      m_computerName(dependencies.computerName.empty() ? hostName() : std::move(dependencies.computerName)),
      m_soap(dependencies.webService ? std::move(dependencies.webService)
                                     : std::make_unique<CSoapInterface>(m_settings.http)),
      m_owner(std::make_unique<Owner>(*this)),
      m_positions(std::make_unique<COpenPosition>(*m_owner)),
      m_summaries(std::make_unique<CSummaryStatus>(*m_owner, *m_positions)),
      m_fid(std::make_unique<CFidSubscriber>(*m_owner, m_settings.stream, dependencies.streamFactory)),
      m_orderStream(std::make_unique<COrderSubscriber>(*m_owner, m_settings.stream, dependencies.streamFactory)),
      m_workers(std::make_unique<Workers>())
{
}

CVukaCore::~CVukaCore()
{
    // The threads go first: their loops use the web service, positions and summaries, which are
    // destroyed once this body ends.
    StopWorkerThreads();
    m_fid->Stop();
    m_orderStream->Close();
}

// ---- session ----

bool CVukaCore::Initialize(ITraderGui* gui)
{
    if (!gui)
        return false;
    // An empty endpoint is accepted and leaves the URL of the web service as it is; Login checks
    // that URL again before it sends a password.
    if (!m_settings.endpointUrl.empty() && !WinHttpClient::IsHttpsUrl(m_settings.endpointUrl)) {
        platform::debugOutput("CVukaCore: refused: the web-service endpoint must be an https:// URL");
        return false;
    }
    m_gui.store(gui);
    if (!m_settings.endpointUrl.empty())
        m_soap->SetUrl(m_settings.endpointUrl);
    if (!m_settings.soapNamespace.empty())
        m_soap->SetNamespace(m_settings.soapNamespace);
    if (!m_fid->Initialize())
        return false;
    if (!m_orderStream->Initialize())
        return false;
    // Removing before adding keeps a second Initialize from registering the same adapter twice.
    m_orderStream->RemoveAdapter(this);
    m_orderStream->AddAdapter(this);
    m_fid->RemoveAdapter(m_positions.get());
    m_fid->AddAdapter(m_positions.get());
    // Set after every step has succeeded, since Login relies on this flag alone to know that the
    // core is wired.
    m_initialized.store(true);
    return true;
}

// Runs the whole login on the calling thread. Every early return skips the last two steps, marking
// the core online and starting the worker threads.
int CVukaCore::Login(const std::wstring& userId, const std::wstring& password, ILoginGui* progress)
{
    if (!m_initialized.load())
        return LoginResult::Unknown;
    // The password goes out with the first call: only ever over https.
    if (!WinHttpClient::IsHttpsUrl(m_soap->GetUrl())) {
        platform::debugOutput("CVukaCore: login refused: the web-service endpoint must be an https:// URL");
        return LoginResult::Unknown;
    }
    // hostName stays within 256 characters by itself; the cut matters for a name handed in through
    // the dependencies.
    const std::wstring computer = m_computerName.substr(0, 256);
    const std::wstring reply = m_soap->CheckLogin(userId, password, computer);
    if (reply != L"P") {
        if (reply == L"X")
            return LoginResult::Locked;
        if (reply == L"F")
            return LoginResult::Failed;
        if (reply == L"S")
            return LoginResult::Suspended;
        return LoginResult::Unknown;
    }
    progressStep(progress, 20);
    // With the flags cleared first, the report below is not taken for a recovery, which would
    // request a reconcile although the full order list is loaded further down.
    for (auto& down : m_down)
        down.store(false);
    OnNetStatusChange(0, 0);

    progressStep(progress, 30);
    const std::wstring typeReply = m_soap->GetUserType(userId);
    // Any reply other than "0" or "2", an empty one included, counts as Client.
    const int type = typeReply == L"0" ? UserType::Supervisor
                     : typeReply == L"2" ? UserType::AccountExecutive
                                         : UserType::Client;
    // Fetched and parsed before the lock is taken, so readers of the cache do not wait for the
    // network.
    std::map<std::wstring, CAccount> accounts = ParseAccountList(m_soap->GetAcct(userId));
    {
        std::lock_guard<std::mutex> lock(m_cacheLock);
        m_userId = userId;
        m_password = password;
        m_userType = type;
        m_accounts = std::move(accounts);
        // The first key in text order becomes the current account: "A10" would win over "A2".
        if (!m_accounts.empty())
            m_curAccount = m_accounts.begin()->first;
    }

    progressStep(progress, 40);
    std::map<std::wstring, CContract> contracts = ParseContractList(m_soap->GetDefaultContracts());
    std::map<std::wstring, double> rates = ParseRateList(m_soap->GetExchRate());
    {
        std::lock_guard<std::mutex> lock(m_cacheLock);
        m_contracts = std::move(contracts);
        m_rates = std::move(rates);
    }

    progressStep(progress, 50);
    std::vector<COrder> recovered;
    const std::wstring orderList = m_soap->RecoverOrders(userId);
    ParseOrderList(orderList, recovered);
    // This list becomes the baseline that ReconcileOrders later compares a fresh list with.
    rememberOrderList(orderList);
    for (COrder& order : recovered) {
        const int status = order.GetOrderStatus();
        // The cache is filled before the GUI is told, so a callback that looks the order up can
        // find it.
        OnOrderHistory(status, order);
        if (ITraderGui* g = gui())
            g->OnOrderHistory(status, order);
    }

    progressStep(progress, 70);
    if (m_fid->Subscribe() != 0)
        return LoginResult::Suspended;
    // Subscribe may succeed while the stream is not open; the stream is reported as up only if it
    // is.
    if (m_fid->IsOpen())
        OnNetStatusChange(1, 0);
    if (m_orderStream->Subscribe() != 0)
        return LoginResult::Suspended;
    if (m_orderStream->IsOpen())
        OnNetStatusChange(2, 0);

    progressStep(progress, 75);
    platform::debugOutput("OpenPosiontion Initialize");
    // For the other user types the positions are first loaded by the refresh thread, which loads
    // on its first pass for everyone.
    if (type == UserType::Client)
        m_positions->Load();
    platform::debugOutput("Initialize OK!");

    progressStep(progress, 80);
    m_summaries->Initialize();

    // Set before the threads start, so that a Logout from one of their callbacks finds the core
    // online.
    m_online.store(true);
    StartWorkerThreads();
    return LoginResult::Ok;
}

int CVukaCore::Logout(ILoginGui* progress)
{
    // The exchange lets one caller through; a second Logout, or one without a login, gets 1 and
    // changes nothing.
    if (!m_online.exchange(false))
        return 1;
    // Orders not yet sent are reported as failed during this stop, while the caches still hold
    // this user's data.
    StopWorkerThreads();
    m_fid->StopDispatch();
    // The user ID has to be read here, before the caches are cleared below.
    m_soap->LogOut(GetUserID());
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    progressStep(progress, 21);
    m_fid->Unsubscribe();
    m_orderStream->Unsubscribe();
    progressStep(progress, 41);
    progressStep(progress, 61);
    // Everything learnt for this user goes, so that the next user (on the same core)
    // can never read it: the threads that fill these caches have stopped above.
    {
        std::lock_guard<std::mutex> lock(m_cacheLock);
        m_userType = UserType::Client;
        m_userId.clear();
        m_password.clear();
        m_curAccount.clear();
        m_accounts.clear();
        m_contracts.clear();
        m_rates.clear();
    }
    {
        std::lock_guard<std::mutex> lock(m_orderCacheLock);
        // m_pushCount keeps running: the next login takes its current value as the baseline, so
        // older numbers do not matter.
        m_orders.clear();
        m_pushedAt.clear();
        m_listedRecords.clear();
    }
    m_positions->Clear();
    m_summaries->Clear();
    return 0;
}

// The core must have been created with new, as the factory does, and no pointer to it may be used
// afterwards. The destructor repeats the stops, but finds no joinable threads by then.
void CVukaCore::Release()
{
    StopWorkerThreads();
    m_fid->Stop();
    m_orderStream->Close();
    {
        std::lock_guard<std::mutex> lock(m_orderCacheLock);
        m_orders.clear();
    }
    delete this;
}

int CVukaCore::ChangePwd(const std::wstring& userId, const std::wstring& oldPassword, const std::wstring& newPassword)
{
    // The broker decides first: unless it answers "P", both stored passwords stay as they were.
    if (m_soap->ChangePwd(userId, oldPassword, newPassword) != L"P")
        return -1;
    {
        std::lock_guard<std::mutex> lock(m_cacheLock);
        // Only the logged-in user's password is cached; the order thread reads it afresh for each
        // order, so the next one uses the new password.
        if (userId == m_userId)
            m_password = newPassword;
    }
    m_soap->UpdateLoginPassword(userId, newPassword);
    return 0;
}

bool CVukaCore::IsOnline()
{
    return m_online.load();
}

// ---- factory ----

ITradeCore* CreateTradeCore(const CoreSettings& settings)
{
    // Exceptions end here, so callers see a failed construction as a null pointer.
    try {
        return new CVukaCore(settings);
    } catch (...) {
        return nullptr;
    }
}

ITradeCore* CreateTradeCore()
{
    // The inner call already turns its own exceptions into null; this catch is for
    // LoadCoreSettings.
    try {
        return CreateTradeCore(LoadCoreSettings());
    } catch (...) {
        return nullptr;
    }
}
