#pragma once

#include "core/CoreSettings.h"

#include "platform/stream/HVTClientAPI.h"

#include <string>
#include <string_view>

// Helpers shared by the price and order subscribers.
namespace core_detail {

// Writes one diagnostic line of the streaming part to the standard output.
void streamLine(std::string_view text);

// Creates a client with the factory, readies and configures it and opens it. Writes
// the initialisation and open diagnostics. `client` is empty when the factory gave
// none; the result is whether the client reports itself open.
bool createAndOpen(HVTCreateClientFunc factory, HVTCPP::HVTClientEvents* events, const StreamSettings& settings,
                   HVTCPP::HVTRef<HVTCPP::HVTClient>& client);

// Calls `onField(name, value)` for every field of every record of kind 2 of the
// message, names and values cut to their lengths.
template <class Fn>
void forEachField(HVTCPP::HVTMessage* message, Fn&& onField)
{
    using namespace HVTCPP;
    for (HVTRef<HVTRecord> record(message->FirstRecord()); record; record.reset(message->NextRecord())) {
        if (record->GetKind() != HVT_RECORD_FIELDS)
            continue;
        HVTRef<HVTFieldCursor> cursor(record->GetFields());
        if (!cursor)
            continue;
        for (cursor->First(); !cursor->AtEnd(); cursor->Next()) {
            const char* name = cursor->Name();
            const char* value = cursor->Value();
            onField(std::string_view(name ? name : "", name ? cursor->NameLength() : 0),
                    std::string_view(value ? value : "", value ? cursor->ValueLength() : 0));
        }
    }
}

std::string_view messagePath(HVTCPP::HVTMessage* message);

// Logs that a stream ("price" or "order") was lost, with the library's reason.
void logStreamLost(std::string_view stream, HVTCPP::HVTError* reason);

} // namespace core_detail
