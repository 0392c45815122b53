/*
 * Subscribes to order pushes on a streaming client and hands the received values to registered
 * listeners. Initialize creates and opens the client, Subscribe turns the owner's keys into paths
 * and submits them, and OnData drops messages whose path is not in that set. Reconnect reopens the
 * same client and then subscribes again. The path set and the listener list are guarded by m_lock,
 * which is released before the client library or a listener is called.
 */
#include "core/FidSubscriber.h"

#include "StreamCommon.h"

#include "core/BrokerText.h"

#include "platform/base/Text.h"

#include <algorithm>
#include <utility>

using namespace HVTCPP;
using core_detail::streamLine;

namespace {

std::wstring upperAscii(std::wstring text)
{
    for (wchar_t& c : text)
        if (c >= L'a' && c <= L'z')
            c = static_cast<wchar_t>(c - L'a' + L'A');
    return text;
}

} // namespace

COrderSubscriber::COrderSubscriber(IStreamOwner& owner, StreamSettings settings, HVTCreateClientFunc factory)
    : m_owner(owner), m_settings(std::move(settings)), m_factory(factory ? factory : &HVTDllCreateClient)
{
}

COrderSubscriber::~COrderSubscriber()
{
    Close();
}

HVTRef<HVTClient> COrderSubscriber::client()
{
    return m_client.get();
}

bool COrderSubscriber::Initialize()
{
    return m_client.initialize(m_factory, this, m_settings);
}

bool COrderSubscriber::IsOpen()
{
    return m_client.isOpen();
}

void COrderSubscriber::Close()
{
    HVTRef<HVTClient> c = client();
    // The client is closed but stays in its slot, so Reconnect can open the same one again.
    if (c)
        c->Close();
}

int COrderSubscriber::Subscribe()
{
    HVTRef<HVTClient> c = client();
    const auto records = SplitList(m_owner.OrderStreamKeys());
    std::vector<std::string> added;
    for (const auto& record : records) {
        for (const std::wstring& key : record) {
            // OnData compares paths exactly, so a push must carry the upper-case form: key "ab1"
            // is known as the prefix followed by "AB1".
            const std::string path = StreamPaths::kOrderPrefix + platform::wideToUtf8(upperAscii(key));
            {
                // Known before the submit, so that the first push is not taken for a stranger's.
                std::lock_guard<std::mutex> lock(m_lock);
                // Collects just the paths that are new in this call, so a failed submit leaves
                // older ones known: with A known and A and B requested, B alone is erased.
                if (m_paths.insert(path).second)
                    added.push_back(path);
            }
            if (c)
                HVTRef<HVTError>(c->AddSubscribeRequest(path.c_str(), 1, StreamPaths::kOrderFields));
            streamLine("Successfully to AddSubscribeRequest:" + path);
        }
    }
    HVTRef<HVTError> error(c ? c->SubmitRequest() : nullptr);
    if (!c || error) {
        std::lock_guard<std::mutex> lock(m_lock);
        for (const std::string& path : added)
            m_paths.erase(path);
        streamLine("Fail to SubmitRequest");
        return -1;
    }
    streamLine("Successfully to SubmitRequest");
    return 0;
}

int COrderSubscriber::Unsubscribe()
{
    HVTRef<HVTClient> c = client();
    std::set<std::string> paths;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Emptying the set first makes OnData ignore further pushes at once, whatever the submit
        // below returns.
        paths.swap(m_paths);
    }
    paths.insert(StreamPaths::kOrderAll);
    for (const std::string& path : paths) {
        if (c)
            HVTRef<HVTError>(c->AddSubscribeRequest(path.c_str(), 0, nullptr));
        streamLine("Successfully to AddSubscribeRequest:" + path);
    }
    if (!c)
        return -1;
    HVTRef<HVTError> error(c->SubmitRequest());
    return error ? -1 : 0;
}

std::vector<std::string> COrderSubscriber::SubscribedPaths() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return {m_paths.begin(), m_paths.end()};
}

int COrderSubscriber::Reconnect()
{
    HVTRef<HVTClient> c = client();
    if (!c)
        return -1;
    // The error from Open is dropped because IsOpen decides. The owner is told 0 after the paths
    // are submitted again; OnConnectionLost tells it 1.
    HVTRef<HVTError>(c->Open());
    if (!c->IsOpen())
        return -1;
    if (Subscribe() != 0)
        return -1;
    m_owner.OnStreamStatus(2, 0);
    return 0;
}

int COrderSubscriber::AddAdapter(IWHClientAdapter* listener)
{
    if (!listener)
        return 0;
    std::lock_guard<std::mutex> lock(m_lock);
    // Duplicates are kept: a listener added twice gets each record twice, and one RemoveAdapter
    // call takes out both entries.
    m_listeners.push_back(listener);
    return 0;
}

void COrderSubscriber::RemoveAdapter(IWHClientAdapter* listener)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

void COrderSubscriber::OnStatus(HVTClient*, int, int, const char*) {}

void COrderSubscriber::OnConnectionLost(HVTClient*, HVTError* reason)
{
    core_detail::logStreamLost("order", reason);
    m_owner.OnStreamStatus(2, 1);
}

void COrderSubscriber::OnData(HVTClient*, HVTMessage* message)
{
    if (!message)
        return;
    const std::string_view path = core_detail::messagePath(message);
    std::vector<IWHClientAdapter*> listeners;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_paths.find(std::string(path)) == m_paths.end())
            return;
        // Listeners are called on a copy, without the lock, so a listener may itself call
        // AddAdapter or RemoveAdapter without deadlock.
        listeners = m_listeners;
    }
    const std::wstring key = platform::utf8ToWide(path);
    core_detail::forEachField(message, [&](std::string_view, std::string_view value) {
        // The record lives for this one field; a listener must copy what it wants to keep after
        // ReceiveWHData returns.
        CFidData record{key, FieldId::OrderPush, platform::utf8ToWide(value)};
        std::vector<IWHClientAdapter*> failed;
        for (IWHClientAdapter* listener : listeners) {
            try {
                listener->ReceiveWHData(&record);
            } catch (...) {
                // A listener that fails is dropped; the others still get the record.
                failed.push_back(listener);
            }
        }
        // Removal waits until the loop over the listeners has ended, since erasing inside it would
        // invalidate its iterators. The local copy is trimmed too, so later fields of this message
        // skip the failed listener.
        for (IWHClientAdapter* listener : failed) {
            RemoveAdapter(listener);
            listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
        }
    });
}
