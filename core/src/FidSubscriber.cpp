/*
 * Turns stream messages into quote fields, keeps the latest value of each field per contract and
 * passes the fields to listeners on a thread of its own. OnData fills a queue under m_priceLock;
 * dispatchLoop swaps the queue out, maps the stream code to a contract, stores the value under
 * m_lock and calls deliver with no lock held. Subscribe registers the codes and starts the thread;
 * a field whose code is not registered is dropped. m_threadLock guards starting and stopping the
 * thread.
 */
#include "core/FidSubscriber.h"

#include "StreamCommon.h"

#include "platform/base/Numbers.h"
#include "platform/base/Text.h"

#include <algorithm>
#include <utility>

using namespace HVTCPP;
using core_detail::streamLine;

namespace {

// The field id of a quote field: the integer value of the last two characters of its name.
std::int16_t fieldIdOf(std::string_view name)
{
    // A name of one or two characters is used whole; a longer one such as "F12" gives "12" and so
    // the id 12.
    std::string_view tail = name.size() > 2 ? name.substr(name.size() - 2) : name;
    return static_cast<std::int16_t>(platform::parseLeadingInt(tail));
}

} // namespace

// Must agree with OnData, which takes the last five characters of the message path as the code.
// "ABCDEFG" gives "CDEFG"; a shorter symbol is used whole.
std::wstring StreamCodeOf(const std::wstring& feedSymbol)
{
    return feedSymbol.size() > 5 ? feedSymbol.substr(feedSymbol.size() - 5) : feedSymbol;
}

// A null factory selects HVTDllCreateClient, so a caller can put another client in its place.
CFidSubscriber::CFidSubscriber(IStreamOwner& owner, StreamSettings settings, HVTCreateClientFunc factory)
    : m_owner(owner), m_settings(std::move(settings)), m_factory(factory ? factory : &HVTDllCreateClient)
{
}

// The thread uses the members and must end before they go. Do not destroy the object from a
// listener call: StopDispatch cannot join its own thread, and destroying a std::thread that is
// still joinable terminates the program.
CFidSubscriber::~CFidSubscriber()
{
    StopDispatch();
    m_client.release();
}

HVTRef<HVTClient> CFidSubscriber::client()
{
    return m_client.get();
}

bool CFidSubscriber::Initialize()
{
    return m_client.initialize(m_factory, this, m_settings);
}

bool CFidSubscriber::IsOpen()
{
    return m_client.isOpen();
}

int CFidSubscriber::Subscribe()
{
    HVTRef<HVTClient> c = client();
    const std::vector<CContract> contracts = m_owner.StreamContracts();
    for (const CContract& contract : contracts) {
        const std::wstring code = StreamCodeOf(contract.feed_symbol);
        {
            std::lock_guard<std::mutex> lock(m_lock);
            // The code is registered before the request is submitted, so the first data already
            // finds its contract. When two contracts share a stream code, the first one keeps it.
            m_streamCodes.try_emplace(code, contract.code);
        }
        const std::string path = StreamPaths::kQuotePrefix + platform::wideToUtf8(code);
        if (c)
            HVTRef<HVTError>(c->AddSubscribeRequest(path.c_str(), 1, StreamPaths::kQuoteFields));
        streamLine("Successfully to AddSubscribeRequest:" + path);
    }
    // The whole batch goes out with this one call, and its result alone decides between 0 and -1.
    HVTRef<HVTError> error(c ? c->SubmitRequest() : nullptr);
    if (!c || error) {
        streamLine("Fail to SubmitRequest");
        return -1;
    }
    streamLine("Successfully to SubmitRequest");
    // Fields that arrived before this point have waited in the queue. On a repeated Subscribe the
    // running thread is kept.
    startDispatch();
    return 0;
}

// Drops the registered codes and asks the server to end each subscription. The thread goes on
// running and m_quotes keeps its values, so GetFidValue still answers with the last ones.
int CFidSubscriber::Unsubscribe()
{
    HVTRef<HVTClient> c = client();
    std::vector<std::wstring> codes;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (const auto& entry : m_streamCodes)
            codes.push_back(entry.first);
        m_streamCodes.clear();
        // dispatchLoop holds pointers into the map just cleared; the new generation makes it look
        // them up again before it uses them.
        ++m_codesGeneration;
    }
    for (const std::wstring& code : codes) {
        const std::string path = StreamPaths::kQuotePrefix + platform::wideToUtf8(code);
        if (c)
            HVTRef<HVTError>(c->AddSubscribeRequest(path.c_str(), 0, StreamPaths::kQuoteFields));
        streamLine("Successfully to AddSubscribeRequest:" + path);
    }
    if (!c)
        return -1;
    HVTRef<HVTError> error(c->SubmitRequest());
    return error ? -1 : 0;
}

// Opens the existing client again and repeats all subscriptions. The owner is told of status 0
// only after both worked; a failure gives -1 without a status call.
int CFidSubscriber::Reconnect()
{
    HVTRef<HVTClient> c = client();
    if (!c)
        return -1;
    HVTRef<HVTError>(c->Open());
    // The result of Open is not looked at; the state of the client decides.
    if (!c->IsOpen())
        return -1;
    if (Subscribe() != 0)
        return -1;
    m_owner.OnStreamStatus(1, 0);
    return 0;
}

// Ends delivery first, then closes the client and clears the stored data. Listeners stay
// registered, and a later Subscribe starts the thread again.
int CFidSubscriber::Stop()
{
    StopDispatch();
    HVTRef<HVTClient> c = client();
    if (c)
        c->Close();
    std::lock_guard<std::mutex> lock(m_lock);
    m_quotes.clear();
    m_streamCodes.clear();
    ++m_codesGeneration;
    return 0;
}

void CFidSubscriber::startDispatch()
{
    std::lock_guard<std::mutex> threadLock(m_threadLock);
    if (m_dispatch.joinable()) {
        // A thread asked to stop from inside its own delivery has not been joined yet.
        if (!m_stopDispatch.load() || m_dispatch.get_id() == std::this_thread::get_id())
            return;
        // A stopped thread has to be joined before m_dispatch takes a new one, since assigning to
        // a joinable std::thread terminates the program.
        m_dispatch.join();
    }
    m_stopDispatch.store(false);
    // Counted before the thread exists, so the count covers it from the start; dispatchLoop takes
    // it off as its last step.
    m_runningThreads.fetch_add(1);
    m_dispatch = std::thread([this] { dispatchLoop(); });
}

void CFidSubscriber::StopDispatch()
{
    std::lock_guard<std::mutex> threadLock(m_threadLock);
    {
        // The flag is set under the lock that the waiting thread holds while it tests its
        // condition. Without it the notify could fall between that test and the sleep and be lost.
        std::lock_guard<std::mutex> lock(m_priceLock);
        m_stopDispatch.store(true);
        m_queue.clear();
        m_queued = 0;
        m_queuedSlots.clear();
    }
    m_priceReady.notify_all();
    // Called from a listener, this runs on the dispatch thread itself, which cannot join itself;
    // startDispatch or a later stop joins it then.
    if (m_dispatch.joinable() && m_dispatch.get_id() != std::this_thread::get_id())
        m_dispatch.join();
}

void CFidSubscriber::OnStatus(HVTClient*, int, int, const char*) {}

// Only reports the loss with status 1. Codes, quotes and the thread stay as they are, and
// Reconnect builds on them.
void CFidSubscriber::OnConnectionLost(HVTClient*, HVTError* reason)
{
    core_detail::logStreamLost("price", reason);
    m_owner.OnStreamStatus(1, 1);
}

namespace {

// `out` = the UTF-8 text as a wide string, reusing out's buffer: plain ASCII (quotes,
// times, codes) is widened byte by byte without an allocation once the buffer is large
// enough; other text goes through the general conversion.
void assignWide(std::wstring& out, std::string_view text)
{
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            out = platform::utf8ToWide(text);
            return;
        }
    }
    out.resize(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        out[i] = static_cast<wchar_t>(text[i]);
}

} // namespace

void CFidSubscriber::OnData(HVTClient*, HVTMessage* message)
{
    if (!message)
        return;
    // Fields go straight into the queue's slots, whose strings keep their buffers from
    // one use to the next: in the steady state a field costs no allocation.
    bool queued = false;
    {
        std::lock_guard<std::mutex> lock(m_priceLock);
        assignWide(m_pathScratch, core_detail::messagePath(message));
        const std::size_t n = m_pathScratch.size();
        m_keyScratch.assign(m_pathScratch, n > 5 ? n - 5 : 0); // the stream code: the last five
        if (m_keyScratch.empty())
            return;
        core_detail::forEachField(message, [&](std::string_view name, std::string_view value) {
            // An empty value is skipped, so it does not overwrite the last stored one.
            if (value.empty())
                return;
            const std::int16_t fid = fieldIdOf(name);
            queued = true;
            // At the bound, only a field that is not queued yet gets a new slot. The queue can
            // thus pass kQueueBound, but by no more than one slot for each distinct pair of code
            // and field id.
            if (m_queued >= kQueueBound) {
                // The dispatch thread is behind: fold into the queued value of this field.
                if (m_queuedSlots.empty())
                    for (std::size_t i = 0; i < m_queued; ++i)
                        m_queuedSlots.insert_or_assign({m_queue[i].key, m_queue[i].fid}, i);
                auto [slot, added] = m_queuedSlots.try_emplace({m_keyScratch, fid}, m_queued);
                if (!added) {
                    assignWide(m_queue[slot->second].value, value);
                    m_folded.fetch_add(1, std::memory_order_relaxed);
                    return;
                }
            }
            // m_queued counts the slots in use, while m_queue.size() also counts spare ones left
            // from earlier batches. The vector grows only when no spare slot is left.
            if (m_queued == m_queue.size())
                m_queue.emplace_back();
            CFidData& r = m_queue[m_queued++];
            r.key.assign(m_keyScratch);
            r.fid = fid;
            assignWide(r.value, value);
        });
    }
    if (queued)
        m_priceReady.notify_one();
}

// Body of the dispatch thread: takes the whole queue at once, then stores and delivers field by
// field until a stop is asked for. A stop also drops the rest of the current batch.
void CFidSubscriber::dispatchLoop()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Lets RemoveAdapter see that it is called from inside a delivery, where waiting for that
        // delivery would never end.
        m_dispatchId = std::this_thread::get_id();
    }
    std::vector<IWHClientAdapter*> listeners;
    // Starts at a value the listener version does not normally have, so the first known field
    // copies the list.
    std::uint64_t version = ~std::uint64_t{0};
    // The queue's slots alternate between the producer and this thread.
    std::vector<CFidData> batch;
    // The fields of one record come one after another with one stream code: the
    // contract and its cached fields found for the last code are used again while
    // neither map was cleared (insertions keep map entries where they are).
    std::wstring lastCode;
    const std::wstring* lastContract = nullptr;
    std::map<int, std::wstring>* lastFields = nullptr;
    std::uint64_t lastGeneration = 0;
    while (!m_stopDispatch.load()) {
        std::size_t count = 0;
        {
            std::unique_lock<std::mutex> lock(m_priceLock);
            m_priceReady.wait(lock, [this] { return m_stopDispatch.load() || m_queued > 0; });
            if (m_stopDispatch.load())
                break;
            // The producer gets the old batch back with its string buffers. The count is needed
            // because the vector may hold spare slots behind the used ones.
            batch.swap(m_queue);
            count = m_queued;
            m_queued = 0;
            m_queuedSlots.clear();
        }
        // One lock per field: starting the next delivery also ends the one before (the
        // sequence number moves on, which releases a RemoveAdapter waiting for it).
        bool delivering = false;
        for (std::size_t i = 0; i < count && !m_stopDispatch.load(); ++i) {
            CFidData& record = batch[i];
            bool wake = false;
            bool known = false;
            {
                std::lock_guard<std::mutex> lock(m_lock);
                wake = delivering && m_removeWaiters > 0;
                // A code that was not found is looked up again each time: Subscribe adds codes
                // without a new generation, so a remembered miss would hide them.
                if (lastContract == nullptr || lastGeneration != m_codesGeneration || record.key != lastCode) {
                    auto code = m_streamCodes.find(record.key);
                    lastContract = code == m_streamCodes.end() ? nullptr : &code->second;
                    lastFields = lastContract == nullptr ? nullptr : &m_quotes[code->second];
                    // Must come before record.key is replaced by the contract code below, as the
                    // next record is compared by stream code.
                    lastCode.assign(record.key);
                    lastGeneration = m_codesGeneration;
                }
                known = lastContract != nullptr;
                if (known) {
                    record.key.assign(*lastContract);
                    auto& fields = *lastFields;
                    auto [field, inserted] = fields.try_emplace(record.fid, record.value);
                    if (!inserted && field->second != record.value)
                        field->second.assign(record.value);
                    // The list is copied under the same lock that moves the sequence number on, so
                    // a listener removed before this point is not in the next delivery.
                    if (version != m_listenerVersion) {
                        listeners = m_listeners;
                        version = m_listenerVersion;
                    }
                    ++m_deliverySeq;
                }
                m_delivering = known;
                delivering = known;
            }
            if (wake)
                m_deliveryDone.notify_all();
            if (known)
                deliver(record, listeners);
        }
        // Ends the last delivery of the batch. Otherwise a RemoveAdapter would go on waiting while
        // this thread sleeps for new data.
        if (delivering) {
            bool wake = false;
            {
                std::lock_guard<std::mutex> lock(m_lock);
                m_delivering = false;
                wake = m_removeWaiters > 0;
            }
            if (wake)
                m_deliveryDone.notify_all();
        }
    }
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_dispatchId = std::thread::id();
        m_delivering = false;
    }
    m_deliveryDone.notify_all();
    m_runningThreads.fetch_sub(1);
}

// Calls the listeners on the dispatch thread without m_lock, so they may call back into this
// object. The record is a queue slot that is used again, so its pointer holds only during the
// call.
void CFidSubscriber::deliver(const CFidData& record, const std::vector<IWHClientAdapter*>& listeners)
{
    m_removedDuringDelivery.clear();
    for (IWHClientAdapter* listener : listeners) {
        // A listener removed by an earlier one in this same round may already be gone, but is
        // still in the copied list.
        if (!m_removedDuringDelivery.empty() &&
            std::find(m_removedDuringDelivery.begin(), m_removedDuringDelivery.end(), listener) !=
                m_removedDuringDelivery.end())
            continue;
        try {
            listener->ReceiveWHData(&record);
        } catch (...) {
            // A listener that fails is dropped; the others still get the record.
            RemoveAdapter(listener);
        }
    }
}

// Null is ignored. A listener added twice gets each field twice. It receives later fields only;
// UpdateAdapter hands it the stored ones.
int CFidSubscriber::AddAdapter(IWHClientAdapter* listener)
{
    if (!listener)
        return 0;
    std::lock_guard<std::mutex> lock(m_lock);
    m_listeners.push_back(listener);
    ++m_listenerVersion;
    return 0;
}

// Removes every entry of the listener. On another thread it returns only once no delivery that
// could still use the listener is running, so the caller must not hold a lock that a listener
// needs.
void CFidSubscriber::RemoveAdapter(IWHClientAdapter* listener)
{
    std::unique_lock<std::mutex> lock(m_lock);
    const auto before = m_listeners.size();
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
    if (m_listeners.size() != before)
        ++m_listenerVersion;
    if (m_dispatchId == std::this_thread::get_id()) {
        m_removedDuringDelivery.push_back(listener);
        return;
    }
    if (!m_delivering)
        return;
    // Wait for the delivery in progress; the next one already uses the new list.
    const std::uint64_t seq = m_deliverySeq;
    // The count lets the dispatch thread skip the notify when nobody waits.
    ++m_removeWaiters;
    m_deliveryDone.wait(lock, [&] { return !m_delivering || m_deliverySeq != seq; });
    --m_removeWaiters;
}

// Replays all stored fields to one listener on the caller's thread. They are copied first, so the
// calls run without m_lock; an exception from the listener reaches the caller.
int CFidSubscriber::UpdateAdapter(IWHClientAdapter* listener)
{
    if (!listener)
        return 0;
    std::vector<CFidData> records;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (const auto& [contract, fields] : m_quotes)
            for (const auto& [fid, value] : fields)
                records.push_back(CFidData{contract, static_cast<std::int16_t>(fid), value});
    }
    for (const CFidData& r : records)
        listener->ReceiveWHData(&r);
    return 0;
}

// The key is the contract code, not the stream code. An unknown contract makes no calls and still
// returns 0.
int CFidSubscriber::UpdateAdapter(const std::wstring& contract, IWHClientAdapter* listener)
{
    if (!listener)
        return 0;
    std::vector<CFidData> records;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto it = m_quotes.find(contract);
        if (it != m_quotes.end())
            for (const auto& [fid, value] : it->second)
                records.push_back(CFidData{contract, static_cast<std::int16_t>(fid), value});
    }
    for (const CFidData& r : records)
        listener->ReceiveWHData(&r);
    return 0;
}

std::size_t CFidSubscriber::QueuedFieldCount()
{
    std::lock_guard<std::mutex> lock(m_priceLock);
    return m_queued;
}

// Gives an empty string for an unknown contract or field, and uses find so that asking does not
// create entries.
std::wstring CFidSubscriber::GetFidValue(const std::wstring& contract, int fid)
{
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_quotes.find(contract);
    if (it == m_quotes.end())
        return {};
    auto field = it->second.find(fid);
    return field == it->second.end() ? std::wstring() : field->second;
}
