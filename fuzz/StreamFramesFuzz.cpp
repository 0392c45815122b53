// A stream of any bytes cut into frames: the reader never hands out a frame over its
// cap, and every payload that decodes is encoded again to a frame that decodes to the
// same values.
#include "FuzzSupport.h"

#include "Frames.h"

#include <string>

using namespace platform::stream;

namespace {

// The payload of the single whole frame in `frame`.
std::string_view payloadOf(const std::string& frame)
{
    // Must hold before the cut below: with at least one byte after the header, the start offset is
    // at most the frame's size and substr cannot throw.
    vuka_fuzz::check(frame.size() > kFrameHeaderSize, "an encoded frame has a body");
    // Skips the header and the one byte that precedes the payload. The view borrows the frame's
    // storage, so the string must outlive it unchanged.
    return std::string_view(frame).substr(kFrameHeaderSize + 1);
}

// Decodes the payload as its frame type says, encodes the result and compares. A payload that does
// not decode is a valid outcome and checks nothing, and a type without a case here is ignored.
void roundTrip(FrameType type, std::string_view payload)
{
    std::string again;
    switch (type) {
    case FrameType::Login:
        if (const auto f = decodeLogin(payload)) {
            encodeLogin(again, *f);
            const auto g = decodeLogin(payloadOf(again));
            // Testing g first makes a failed second decode break the property instead of
            // dereferencing an empty optional.
            vuka_fuzz::check(g && g->version == f->version && g->options == f->options && g->user == f->user &&
                                 g->password == f->password,
                             "a login frame reads back");
        }
        break;
    case FrameType::LoginReply:
        if (const auto f = decodeLoginReply(payload)) {
            encodeLoginReply(again, *f);
            const auto g = decodeLoginReply(payloadOf(again));
            vuka_fuzz::check(g && g->accepted == f->accepted && g->code == f->code && g->text == f->text,
                             "a login reply reads back");
        }
        break;
    case FrameType::Subscribe:
    case FrameType::Unsubscribe:
        if (const auto f = decodeSubscribe(payload)) {
            // Both kinds share one payload layout, so the type is passed on to tell the encoder
            // which frame to build.
            encodeSubscribe(again, type, *f);
            const auto g = decodeSubscribe(payloadOf(again));
            vuka_fuzz::check(g && g->path == f->path && g->fieldList == f->fieldList, "a subscription reads back");
            // The result is dropped; the call only exercises the function on whatever path was
            // decoded.
            folderOfRemoveAll(f->path);
        }
        break;
    case FrameType::Submit:
        if (const auto f = decodeSubmit(payload)) {
            encodeSubmit(again, *f);
            // Compares two optionals: f holds a value here, so a failed second decode compares
            // unequal and is caught.
            vuka_fuzz::check(decodeSubmit(payloadOf(again)) == f, "a submit reads back");
        }
        break;
    case FrameType::Error:
        if (const auto f = decodeError(payload)) {
            encodeError(again, *f);
            const auto g = decodeError(payloadOf(again));
            vuka_fuzz::check(g && g->code == f->code && g->text == f->text, "an error frame reads back");
        }
        break;
    case FrameType::Ping:
        if (const auto f = decodePing(payload)) {
            encodePing(again, *f);
            vuka_fuzz::check(decodePing(payloadOf(again)) == f, "a ping reads back");
        }
        break;
    case FrameType::Data: {
        DataView view;
        // Unlike the other cases, this one rebuilds the payload from the view and compares bytes,
        // which also catches a difference in encoding that decodes to equal values.
        if (decodeData(payload, view)) {
            DataFrameBuilder builder(view.path);
            for (const RecordView& record : view.records) {
                // Guards the indexing below. The count is widened to std::size_t before the
                // addition; firstField 3 with fieldCount 2 needs at least 5 fields, for indexes 3
                // and 4.
                vuka_fuzz::check(record.firstField + std::size_t{record.fieldCount} <= view.fields.size(),
                                 "a record's fields lie inside the frame");
                builder.beginRecord(record.kind);
                for (std::uint32_t i = 0; i < record.fieldCount; ++i)
                    builder.addField(view.fields[record.firstField + i].name,
                                     view.fields[record.firstField + i].value);
            }
            vuka_fuzz::check(builder.finishPayload() == payload, "a data frame reads back");
        }
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The first byte picks the cap (the login cap or a small one); the rest is the stream,
    // fed in two pieces to cross a frame boundary.
    if (size == 0)
        return 0;
    const std::size_t cap = data[0] & 1 ? kMaxLoginFrameSize : 64;
    const char* stream = reinterpret_cast<const char*>(data + 1);
    const std::size_t length = size - 1;
    // An odd length puts the extra byte in the second piece: 7 bytes split into 3 and 4. A
    // one-byte input leaves an empty stream.
    const std::size_t split = length / 2;
    FrameReader reader(cap);
    reader.append(stream, split);
    bool secondFed = false;
    for (;;) {
        FrameReader::Frame frame;
        const auto result = reader.next(frame);
        // The second piece is fed only once the reader has used up the first. The flag lets this
        // happen once, so the next NeedMore falls through and ends the loop.
        if (result == FrameReader::Result::NeedMore && !secondFed) {
            reader.append(stream + split, length - split);
            secondFed = true;
            continue;
        }
        // Leaves on the final NeedMore and on every other result that is not a frame, even if the
        // second piece was never fed.
        if (result != FrameReader::Result::Frame)
            break;
        // The added 1 counts the byte ahead of the payload, so a cap of 64 allows at most 63
        // payload bytes.
        vuka_fuzz::check(frame.payload.size() + 1 <= cap, "no frame over the cap");
        roundTrip(frame.type, frame.payload);
    }
    return 0;
}
