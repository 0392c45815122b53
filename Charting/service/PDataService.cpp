/*
 * Carries host data to the chart in two stages: the Put methods check and queue it, and the
 * Process methods later drain the queues into PHostData. Start builds the frame and the adapter,
 * OpenSymbol sets the code that queued data must match, and Shutdown takes both down again. Quotes
 * and history are matched against the current code on entry and again on leaving the queue,
 * because the contract may change in between. Single bars from PutTeckData skip the queues and may
 * belong to another code.
 */
#include "PDataService.h"

#include "PChartStringResource.h"
#include "PHostData.h"
#include "TFXPanel.h"

#include "../frame/TMainFrame.h"

#include <PIndexDataManager.h>
#include <PModulePath.h>
#include <wkl/common/PSingletonHolder.h>

#include <platform/base/Numbers.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <utility>

namespace {
// Throws instead of returning a default, so PutQuote leaves before it reaches the queue.
double toNumber(const std::string& text)
{
    const auto v = platform::parseDouble(text);
    if (!v) throw PConversionError("'" + text + "' is not a valid floating point value");
    return *v;
}
} // namespace

// Start hands m_cache to the adapter it creates, so a different cache has to be set before Start.
PDataService::PDataService(TFXPanel& form) : m_form(form), m_cache(PIndexDataManager::Instance()) {}

PDataService::~PDataService() { Shutdown(); }

// "EUR/USD" becomes "EURUSD"; a symbol made of slashes alone becomes empty, which the Put methods
// drop.
std::string PDataService::CodeOf(const std::string& symbol)
{
    std::string code = symbol;
    code.erase(std::remove(code.begin(), code.end(), '/'), code.end());
    return code;
}

bool PDataService::Start()
{
    if (m_frame) return false;
    // The texts are loaded first because the new frame is translated from them below.
    PChartStringResource::Instance()->LoadLanguages(std::string(), -1);
    m_frame = new TMainFrame(&m_form);
    m_frame->SetControlForm(&m_form);
    PChartStringResource::Instance()->TranslateComponent(m_frame);
    m_host = std::make_unique<PHostData>(m_cache);
    // The cache gets a plain pointer to an object owned here, so Shutdown has to take it back
    // before the adapter is destroyed.
    if (m_cache) m_cache->SetHost(m_host.get());
    m_frame->setGeometry(m_form.rect());
    m_frame->show();
    m_frame->FormShow(); // binds the view now, also while the form is not on screen yet
    return true;
}

// Each part is nulled once released, so the destructor may run this again after an explicit call.
void PDataService::Shutdown()
{
    {
        std::lock_guard lock(m_quoteLock);
        m_currentCode.clear(); // quotes arriving from now on are dropped
    }
    if (m_frame) {
        m_frame->FormClose();
        delete m_frame;
        m_frame = nullptr;
    }
    if (m_host) {
        // Withdraws the adapter only while the cache still names it; a host set by someone else in
        // the meantime stays.
        if (m_cache && m_cache->GetHost() == m_host.get()) m_cache->SetHost(nullptr);
        m_host.reset();
    }
}

void PDataService::ResetQuotes()
{
    {
        std::lock_guard lock(m_quoteLock);
        // -1 makes the next PutQuote measure the decimals afresh from its bid text.
        m_decimals = -1;
        m_quotes.clear();
    }
    if (m_host) m_host->ResetTickState();
}

void PDataService::OpenSymbol(const std::string& symbol, int cycle)
{
    if (!m_frame || symbol.empty()) return;
    const std::string code = CodeOf(symbol);
    // Reopening the code already shown changes only the cycle and keeps the queued quotes and the
    // running bar.
    if (code == m_frame->CurrentCode()) {
        m_frame->SetCycle(cycle);
        return;
    }
    // The adapter's running bar holds prices of the previous contract; without the reset its open,
    // high and low would carry over into the new contract's bar.
    ResetQuotes();
    m_frame->OpenContract(code, "Tarvell", code, symbol, std::string());
    m_frame->SelectContract(code, symbol);
    {
        std::lock_guard lock(m_quoteLock);
        m_currentCode = m_frame->CurrentCode();
    }
    m_frame->SetCycle(cycle);
}

// Unlike OpenSymbol, this neither selects the contract nor updates m_currentCode, so PutQuote goes
// on accepting the earlier code alone.
void PDataService::AddSymbol(const std::string& symbol)
{
    if (!m_frame || symbol.empty()) return;
    const std::string code = CodeOf(symbol);
    m_frame->OpenContract(code, "Tarvell", code, symbol, std::string());
}

void PDataService::RemoveSymbol(const std::string& symbol, bool all)
{
    if (!m_frame || symbol.empty()) return;
    m_frame->RemoveContract(symbol, all);
}

std::string PDataService::GetCurContract() const
{
    if (!m_frame) return std::string();
    return m_frame->FindSymbolByCode(m_frame->CurrentCode());
}

void PDataService::PutQuote(const std::string& symbol, const std::string& bidText, const std::string& offerText,
                            const std::string& time)
{
    // An empty text counts as zero. A quote with a zero bid is still queued, but ProcessQuote
    // skips it.
    const std::string bidT = bidText.empty() ? "0" : bidText;
    const std::string offerT = offerText.empty() ? "0" : offerText;
    {
        std::lock_guard lock(m_quoteLock);
        if (m_decimals == -1) {
            const std::size_t dot = bidT.find('.');
            const long position = dot == std::string::npos ? 0 : long(dot) + 1;
            // "1.2345" has its point at index 1, so 6 - 2 = 4 decimals; "1.2345678" would give 7
            // and is held to 5.
            m_decimals = int(std::clamp(long(bidT.size()) - position, 0L, 5L));
            m_decimalsPending = true;
        }
    }
    const double bid = toNumber(bidT);
    const double offer = toNumber(offerT);
    const std::string code = CodeOf(symbol);
    // The frame pointer is only set and cleared on the UI thread while no quote thread
    // may call (the host sends quotes only between InitFXCtrl and the window's end);
    // the comparison uses the service's own copy of the current code.
    std::lock_guard lock(m_quoteLock);
    if (code.empty() || code != m_currentCode) return;
    m_quotes.push_back(WHL_TickData{code, time, bid, offer});
}

void PDataService::PutTeckData(const std::string& symbol, const std::string& time, double price, double open,
                               double high, double low)
{
    const std::string code = CodeOf(symbol);
    if (!m_host || code.empty() || time.empty()) return;
    // The prices are tested in negated form so that NaN, which fails every comparison, is refused
    // too.
    if (!(price > 0 && open > 0 && high > 0 && low > 0) || low > high) return; // a low above the high: no bar
    m_host->PutTeckData(code, time, price, open, high, low);
}

// The text is queued unparsed, so a malformed number in it throws from ProcessEndOfMinute and not
// from this call.
void PDataService::PutEndOfMinute(const std::string& symbol, const std::string& data, int flag)
{
    const std::string code = CodeOf(symbol);
    if (!m_host || !m_frame || code.empty() || code != m_frame->CurrentCode() || data.empty()) return;
    std::lock_guard lock(m_minuteLock);
    m_minutes.push_back(WHL_TeckData{code, data, flag});
}

void PDataService::PutEndOfDay(const std::string& symbol, const std::string& data)
{
    const std::string code = CodeOf(symbol);
    if (!m_host || !m_frame || code.empty() || code != m_frame->CurrentCode() || data.empty()) return;
    std::lock_guard lock(m_dayLock);
    m_days.push_back(WHL_TeckData{code, data, 0});
}

void PDataService::ProcessQuote()
{
    if (!m_host || !m_frame) return;
    int decimals = -1;
    bool pending = false;
    std::deque<WHL_TickData> queued;
    {
        std::lock_guard lock(m_quoteLock);
        // Flag and queue are taken in one short hold of the lock, so PutQuote is not blocked while
        // the chart is fed; the exchange makes each measurement reach the chart once.
        pending = std::exchange(m_decimalsPending, false);
        decimals = m_decimals;
        queued.swap(m_quotes);
    }
    if (pending && decimals >= 0) {
        wkl::PSingletonHolder<PModulePath>::Instance()->Decimals = decimals;
        // One digit finer than the quotes: 4 decimals give a step of 10^-5 = 0.00001.
        m_frame->SetPriceStep(std::pow(10.0, -(decimals + 1)));
    }
    // Every quote queued since the last step, in arrival order: the chart gets them in
    // one delivery and shows the newest prices, so a burst never leaves it behind.
    const std::string code = m_frame->CurrentCode();
    std::vector<PHostData::Quote> quotes;
    // Points into queued, which must stay unchanged until the prices have been set below.
    const WHL_TickData* newest = nullptr;
    for (const WHL_TickData& q : queued) {
        if (q.symbol.empty() || q.time.empty() || q.symbol != code || !(q.bid > 0)) continue;
        quotes.push_back(PHostData::Quote{q.time, q.bid});
        newest = &q;
    }
    if (newest == nullptr) return;
    // A quote with a malformed time is reported after the others have been shown.
    std::exception_ptr error;
    try {
        m_host->PutQuotes(code, quotes);
    } catch (...) {
        error = std::current_exception();
    }
    m_frame->SetBidPrice(newest->bid);
    m_frame->SetOfferPrice(newest->offer);
    if (error) std::rethrow_exception(error);
}

// Takes one text per call. It leaves the queue before it is parsed, so a text that throws is not
// tried again and cannot hold up those behind it.
void PDataService::ProcessEndOfMinute()
{
    if (!m_host || !m_frame) return;
    std::optional<WHL_TeckData> item;
    {
        std::lock_guard lock(m_minuteLock);
        if (m_minutes.empty()) return;
        item = std::move(m_minutes.front());
        m_minutes.pop_front();
    }
    // A text queued for a contract that has since been left is dropped here, and the call delivers
    // nothing.
    if (item->symbol.empty() || item->data.empty() || item->symbol != m_frame->CurrentCode()) return;
    m_host->PutEndOfMinute(item->symbol, item->data, item->flag);
}

// Works like ProcessEndOfMinute on the day queue, under that queue's own lock.
void PDataService::ProcessEndOfDay()
{
    if (!m_host || !m_frame) return;
    std::optional<WHL_TeckData> item;
    {
        std::lock_guard lock(m_dayLock);
        if (m_days.empty()) return;
        item = std::move(m_days.front());
        m_days.pop_front();
    }
    if (item->symbol.empty() || item->data.empty() || item->symbol != m_frame->CurrentCode()) return;
    m_host->PutEndOfDay(item->symbol, item->data);
}

// Gives -1 between a reset and the next quote; locked because PutQuote may be writing the value on
// another thread.
int PDataService::Decimals() const
{
    std::lock_guard lock(m_quoteLock);
    return m_decimals;
}

std::size_t PDataService::QueuedQuotes() const
{
    std::lock_guard lock(m_quoteLock);
    return m_quotes.size();
}

std::size_t PDataService::QueuedMinutes() const
{
    std::lock_guard lock(m_minuteLock);
    return m_minutes.size();
}

std::size_t PDataService::QueuedDays() const
{
    std::lock_guard lock(m_dayLock);
    return m_days.size();
}
