#pragma once

#include "core/CoreSettings.h"
#include "core/Export.h"
#include "core/Records.h"
#include "core/TradeCore.h"

#include "platform/stream/HVTClientAPI.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

// What the stream subscribers need of the core that owns them.
class VUKA_CORE_API IStreamOwner
{
public:
    // The contracts to subscribe, in ascending order of contract code (a copy of the
    // contract cache taken under the owner's cache lock).
    virtual std::vector<CContract> StreamContracts() = 0;
    // which: 1 price stream, 2 order stream; state: 0 up, 1 down.
    virtual void OnStreamStatus(int which, int state) = 0;
    // The order-stream keys of the logged-in user: the reply of GetSS2_OrderConfirmKey.
    virtual std::wstring OrderStreamKeys() = 0;

public:
    virtual ~IStreamOwner() = default;
};

// The paths and field lists of the streaming subscriptions.
namespace StreamPaths {
inline constexpr const char* kQuotePrefix = "\\RealTime\\VUKAFeed\\";
inline constexpr const char* kQuoteFields = "{\"fids\":[\"FID03\",\"FID05\",\"FID06\",\"FID07\",\"FID08\",\"FID13\",\"FID18\",\"FID47\"]}";
inline constexpr const char* kOrderPrefix = "\\RealTime\\Wendamo\\";
inline constexpr const char* kOrderFields = "{\"fids\":[\"P1\"]}";
inline constexpr const char* kOrderAll = "\\RealTime\\Wendamo\\ALL";
} // namespace StreamPaths

// The last five characters of a feed symbol (all of it when shorter): the stream code
// that names a contract's quote subscription.
VUKA_CORE_API std::wstring StreamCodeOf(const std::wstring& feedSymbol);

// The one streaming client of a subscriber. It is replaced and read under its own lock,
// so a callback or another thread never sees a half-replaced client; a replaced client is
// closed outside the lock (closing joins the library's thread, which may be calling us).
class VUKA_CORE_API StreamClientSlot
{
public:
    HVTCPP::HVTRef<HVTCPP::HVTClient> get();
    // Closes and drops the current client, then creates, configures and opens a new one.
    // False when the factory gave no client or it does not report itself open.
    bool initialize(HVTCreateClientFunc factory, HVTCPP::HVTClientEvents* events, const StreamSettings& settings);
    // Closes and drops the current client, if any.
    void release();
    bool isOpen();

private:
    std::mutex m_lock;
    HVTCPP::HVTRef<HVTCPP::HVTClient> m_client;
};

// The price stream: subscribes the quotes of every contract, queues every pushed quote
// field and, on its own dispatch thread, merges it into the quote cache and hands it to
// every registered listener. Listeners are called from a snapshot of the list, never
// under a lock, so they may call GetFidValue or change the list while being called.
class VUKA_CORE_API CFidSubscriber : public HVTCPP::HVTClientEvents
{
public:
    // `factory` null: the streaming library's HVTDllCreateClient.
    CFidSubscriber(IStreamOwner& owner, StreamSettings settings, HVTCreateClientFunc factory = nullptr);
    ~CFidSubscriber() override;
    CFidSubscriber(const CFidSubscriber&) = delete;
    CFidSubscriber& operator=(const CFidSubscriber&) = delete;

    // Creates, configures and opens the client; true when it reports itself open.
    bool Initialize();
    // Subscribes the quotes of the owner's contracts and starts the dispatch thread
    // when none runs: 0, or -1 when the requests could not be submitted.
    int Subscribe();
    // Opens the existing client again and subscribes again: 0 or -1.
    int Reconnect();
    // Ends the dispatch, closes the client and forgets the quotes. Always 0.
    int Stop();
    // Ends the dispatch thread and waits for it; records still queued are dropped.
    void StopDispatch();
    // Removes every quote subscription made by Subscribe and submits: 0 or -1.
    int Unsubscribe();

    // A null listener is ignored; a listener may stand in the list more than once.
    int AddAdapter(IWHClientAdapter* listener);
    // Removes every entry of the listener. Returns when no delivery to it is in progress
    // (unless called on the dispatch thread itself), so the listener may then be destroyed.
    void RemoveAdapter(IWHClientAdapter* listener);
    // Replays every cached value (contracts and fields in ascending order) to the
    // listener on the calling thread.
    int UpdateAdapter(IWHClientAdapter* listener);
    int UpdateAdapter(const std::wstring& contract, IWHClientAdapter* listener);
    // The cached value of a quote field; empty when not cached.
    std::wstring GetFidValue(const std::wstring& contract, int fid);

    bool IsOpen();
    // The number of dispatch threads running now (0 or 1).
    int DispatchThreadCount() const { return m_runningThreads.load(); }

    // The queue of fields waiting for the dispatch thread holds at most this many before
    // a listener that falls behind makes fields fold: a field whose (stream code, field
    // id) is already queued replaces the queued value instead of queueing another, so
    // the queue stays bounded and the latest value of every field still arrives.
    static constexpr std::size_t kQueueBound = 4096;
    // Fields queued now, and fields folded into a queued value since the start.
    std::size_t QueuedFieldCount();
    std::uint64_t FoldedFieldCount() const { return m_folded.load(); }

    // Streaming library events (its threads).
    void OnStatus(HVTCPP::HVTClient* client, int status, int code, const char* text) override;
    void OnConnectionLost(HVTCPP::HVTClient* client, HVTCPP::HVTError* reason) override;
    void OnData(HVTCPP::HVTClient* client, HVTCPP::HVTMessage* message) override;

private:
    void startDispatch();
    void dispatchLoop();
    void deliver(const CFidData& record, const std::vector<IWHClientAdapter*>& listeners);
    HVTCPP::HVTRef<HVTCPP::HVTClient> client();

    IStreamOwner& m_owner;
    StreamSettings m_settings;
    HVTCreateClientFunc m_factory;

    StreamClientSlot m_client;

    // Subscriber lock: quote cache, stream-code map, listener list, delivery state.
    mutable std::mutex m_lock;
    std::condition_variable m_deliveryDone;
    std::map<std::wstring, std::map<int, std::wstring>> m_quotes;
    std::map<std::wstring, std::wstring> m_streamCodes;
    std::uint64_t m_codesGeneration = 0; // advanced whenever the maps above are cleared
    std::vector<IWHClientAdapter*> m_listeners;
    std::uint64_t m_listenerVersion = 0;
    bool m_delivering = false;
    std::uint64_t m_deliverySeq = 0;
    int m_removeWaiters = 0;
    std::thread::id m_dispatchId;
    // Listeners removed on the dispatch thread while a record is being delivered;
    // touched only by the dispatch thread.
    std::vector<IWHClientAdapter*> m_removedDuringDelivery;

    // Price lock: the queue and the stop request. The queue is m_queue[0, m_queued); its
    // slots are reused (the dispatch thread swaps the whole vector out and back).
    std::mutex m_priceLock;
    std::condition_variable m_priceReady;
    std::vector<CFidData> m_queue;
    std::size_t m_queued = 0;
    // Slot of each (stream code, field id) in the queue; built when the queue reaches
    // its bound, emptied with the queue.
    std::map<std::pair<std::wstring, std::int16_t>, std::size_t> m_queuedSlots;
    std::atomic<std::uint64_t> m_folded{0};
    std::wstring m_pathScratch;
    std::wstring m_keyScratch;
    std::atomic<bool> m_stopDispatch{false};
    std::atomic<int> m_runningThreads{0};

    std::mutex m_threadLock;
    std::thread m_dispatch;
};

// The order stream: subscribes the user's order paths and hands every pushed order
// text at once, on the library's thread, to its listeners (the core). Pushes on a path
// that is not subscribed now (a previous user's) are ignored.
class VUKA_CORE_API COrderSubscriber : public HVTCPP::HVTClientEvents
{
public:
    COrderSubscriber(IStreamOwner& owner, StreamSettings settings, HVTCreateClientFunc factory = nullptr);
    ~COrderSubscriber() override;
    COrderSubscriber(const COrderSubscriber&) = delete;
    COrderSubscriber& operator=(const COrderSubscriber&) = delete;

    bool Initialize();
    int Subscribe();
    int Reconnect();
    // Removes every order path subscribed, and the "ALL" path, then submits: 0 or -1.
    int Unsubscribe();
    int AddAdapter(IWHClientAdapter* listener);
    void RemoveAdapter(IWHClientAdapter* listener);
    // Closes the client: no push arrives after it returns.
    void Close();
    bool IsOpen();
    std::vector<std::string> SubscribedPaths() const;

    void OnStatus(HVTCPP::HVTClient* client, int status, int code, const char* text) override;
    void OnConnectionLost(HVTCPP::HVTClient* client, HVTCPP::HVTError* reason) override;
    void OnData(HVTCPP::HVTClient* client, HVTCPP::HVTMessage* message) override;

private:
    HVTCPP::HVTRef<HVTCPP::HVTClient> client();

    IStreamOwner& m_owner;
    StreamSettings m_settings;
    HVTCreateClientFunc m_factory;

    StreamClientSlot m_client;

    mutable std::mutex m_lock;
    std::vector<IWHClientAdapter*> m_listeners;
    std::set<std::string> m_paths;
};
