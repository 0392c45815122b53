/*
 * Holds what the stream subscribers share: diagnostics, opening a client, and a slot that guards
 * the current client. The slot hands out references under its lock, while opening, closing and
 * state queries run outside it.
 */
#include "StreamCommon.h"

#include "core/FidSubscriber.h"

#include "platform/base/Debug.h"

#include <cstdio>
#include <mutex>

namespace core_detail {

using namespace HVTCPP;

void streamLine(std::string_view text)
{
    static std::mutex lock;
    std::string line(text);
    line += '\n';
    // The line is complete before the lock is taken and is written in one piece, so lines from
    // several threads do not mix.
    std::lock_guard<std::mutex> guard(lock);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

bool createAndOpen(HVTCreateClientFunc factory, HVTClientEvents* events, const StreamSettings& settings,
                   HVTRef<HVTClient>& client)
{
    client.reset(factory(events, 0));
    if (!client)
        return false;
    client->Prepare();
    {
        HVTRef<HVTClientSettings> s(client->GetSettings());
        if (s) {
            // Settings have to be in place before Open below, which connects with them.
            s->SetOption(0);
            s->SetServer(settings.server.c_str());
            s->SetUser(settings.user.c_str());
            s->SetPassword(settings.password.c_str());
            if (!settings.caFile.empty())
                s->SetCAFile(settings.caFile.c_str());
        }
    }
    HVTRef<HVTError> error(client->Open());
    streamLine(error ? "Fail to initialize" : "Successfully to initialize");
    // The result follows IsOpen and not the error. The client is handed back even when it is not
    // open, so a later Reconnect can retry it.
    const bool open = client->IsOpen();
    streamLine(open ? "Server is opened" : "Server is NOT opened");
    return open;
}

void logStreamLost(std::string_view stream, HVTError* reason)
{
    std::string line = "The ";
    line += stream;
    line += " stream was lost: ";
    const char* text = reason ? reason->GetText() : nullptr;
    line += text && *text ? text : "no reason given";
    if (reason)
        line += " (code " + std::to_string(reason->GetCode()) + ")";
    platform::debugOutput(line);
}

std::string_view messagePath(HVTMessage* message)
{
    const char* path = message->GetPath();
    // The view points into the message's own memory and must not outlive the message.
    return path ? std::string_view(path, message->GetPathLength()) : std::string_view();
}

} // namespace core_detail

using namespace HVTCPP;

HVTRef<HVTClient> StreamClientSlot::get()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_client;
}

void StreamClientSlot::release()
{
    HVTRef<HVTClient> old;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Moved out under the lock but closed after it, so a callback during Close can call get
        // without deadlock.
        old = std::move(m_client);
    }
    if (old)
        old->Close();
}

bool StreamClientSlot::initialize(HVTCreateClientFunc factory, HVTClientEvents* events,
                                  const StreamSettings& settings)
{
    release();
    HVTRef<HVTClient> created;
    const bool open = core_detail::createAndOpen(factory, events, settings, created);
    std::lock_guard<std::mutex> lock(m_lock);
    // Stored after the open attempt, so get returns an empty reference while the client is still
    // opening.
    m_client = std::move(created);
    return m_client && open;
}

bool StreamClientSlot::isOpen()
{
    HVTRef<HVTClient> c = get();
    return c && c->IsOpen();
}
