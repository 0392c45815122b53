/*
 * Checks the wire format from both ends: the encode functions and DataFrameBuilder make whole
 * frames, FrameReader cuts a byte stream back into frames, and the decode functions read the
 * payloads. A frame is a four-byte big-endian length, a type byte and the payload, and the length
 * counts the type byte. Several tests go through split(), which expects exactly one frame; others
 * feed FrameReader directly. Bad input has to come back as a result code, an empty optional or
 * false.
 */
#include "Frames.h"

#include <gtest/gtest.h>

#include <functional>

using namespace platform::stream;

namespace {

// Splits one encoded frame into its type and payload.
std::pair<FrameType, std::string> split(const std::string& frame)
{
    FrameReader reader;
    reader.append(frame.data(), frame.size());
    FrameReader::Frame f;
    EXPECT_EQ(reader.next(f), FrameReader::Result::Frame);
    // Nothing may be left over, so a frame whose length field is too small for its content fails
    // here.
    EXPECT_EQ(reader.buffered(), 0u);
    // The payload is copied into a string so that it stays valid once the local reader is gone.
    return {f.type, std::string(f.payload)};
}

// A field belongs to the record begun last, so this frame has records with two, zero and one
// fields. It covers an empty value, a record without fields and text outside ASCII.
std::string dataFrame()
{
    DataFrameBuilder b("\\RealTime\\VUKAFeed\\EURUS");
    b.beginRecord(2);
    b.addField("FID05", "1.0835");
    b.addField("FID06", "");
    b.beginRecord(7);
    b.beginRecord(2);
    b.addField("P1", "\xE4\xB8\xAD\xE6\x96\x87");   // UTF-8 text
    return b.finish();
}

} // namespace

TEST(Frames, EveryFrameTypeRoundTrips)
{
    std::string out;
    encodeLogin(out, {kProtocolVersion, 0, "trader", "pa:ss"});
    auto [t1, p1] = split(out);
    ASSERT_EQ(t1, FrameType::Login);
    auto login = decodeLogin(p1);
    ASSERT_TRUE(login);
    EXPECT_EQ(login->user, "trader");
    EXPECT_EQ(login->password, "pa:ss");

    // The encoders append to the string they are given, so it is cleared before each new frame;
    // otherwise split() would find bytes left over.
    out.clear();
    encodeLoginReply(out, {false, 2, "login refused"});
    auto reply = decodeLoginReply(split(out).second);
    ASSERT_TRUE(reply);
    EXPECT_FALSE(reply->accepted);
    EXPECT_EQ(reply->code, 2u);
    EXPECT_EQ(reply->text, "login refused");

    out.clear();
    // Subscribe and unsubscribe share one payload layout and differ only in the frame type. A
    // missing field list has to stay missing after decoding.
    encodeSubscribe(out, FrameType::Unsubscribe, {"\\RealTime\\Wendamo\\ALL", std::nullopt});
    auto [t3, p3] = split(out);
    EXPECT_EQ(t3, FrameType::Unsubscribe);
    auto sub = decodeSubscribe(p3);
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->path, "\\RealTime\\Wendamo\\ALL");
    EXPECT_FALSE(sub->fieldList);

    out.clear();
    encodeSubscribe(out, FrameType::Subscribe, {"p", std::string(R"({"fids":["P1"]})")});
    sub = decodeSubscribe(split(out).second);
    ASSERT_TRUE(sub && sub->fieldList);
    EXPECT_EQ(*sub->fieldList, R"({"fids":["P1"]})");

    out.clear();
    encodeSubmit(out, 77);
    EXPECT_EQ(decodeSubmit(split(out).second), 77u);

    out.clear();
    encodeError(out, {9, "bad"});
    auto err = decodeError(split(out).second);
    ASSERT_TRUE(err);
    EXPECT_EQ(err->code, 9u);
    EXPECT_EQ(err->text, "bad");

    out.clear();
    encodePing(out, true);
    EXPECT_EQ(decodePing(split(out).second), std::optional<bool>(true));

    auto [t8, p8] = split(dataFrame());
    EXPECT_EQ(t8, FrameType::Data);
    DataView view;
    ASSERT_TRUE(decodeData(p8, view));
    EXPECT_EQ(view.path, "\\RealTime\\VUKAFeed\\EURUS");
    ASSERT_EQ(view.records.size(), 3u);
    EXPECT_EQ(view.records[0].kind, 2);
    EXPECT_EQ(view.records[0].fieldCount, 2u);
    EXPECT_EQ(view.records[1].kind, 7);
    EXPECT_EQ(view.records[1].fieldCount, 0u);
    // The fields of all records lie in one flat list, 2 + 0 + 1 = 3, and fieldCount tells how many
    // belong to each record. So fields[2] is the only field of the third record.
    ASSERT_EQ(view.fields.size(), 3u);
    EXPECT_EQ(view.fields[0].name, "FID05");
    EXPECT_EQ(view.fields[0].value, "1.0835");
    EXPECT_EQ(view.fields[1].value, "");
    EXPECT_EQ(view.fields[2].value, "\xE4\xB8\xAD\xE6\x96\x87");
}

TEST(Frames, ReaderReassemblesFramesFedByteByByte)
{
    std::string stream;
    encodePing(stream, false);
    stream += dataFrame();
    encodeSubmit(stream, 3);
    FrameReader reader;
    std::vector<FrameType> types;
    FrameReader::Frame f;
    // Feeding single bytes stops the reader at each possible point, inside the header as well as
    // inside the payload. It has to keep the partial frame until the rest arrives, and leave
    // nothing behind after the last one.
    for (char c : stream) {
        reader.append(&c, 1);
        while (reader.next(f) == FrameReader::Result::Frame) types.push_back(f.type);
    }
    EXPECT_EQ(types, (std::vector<FrameType>{FrameType::Ping, FrameType::Data, FrameType::Submit}));
    EXPECT_EQ(reader.buffered(), 0u);
}

TEST(Frames, TruncatedOrPaddedPayloadsAreRejected)
{
    std::string login, reply, sub, submit, error, ping;
    encodeLogin(login, {kProtocolVersion, 0, "u", "p"});
    encodeLoginReply(reply, {true, 0, "ok"});
    encodeSubscribe(sub, FrameType::Subscribe, {"path", std::string("{}")});
    encodeSubmit(submit, 1);
    encodeError(error, {1, "x"});
    encodePing(ping, false);
    struct Case {
        const char* name;
        std::string frame;
        std::function<bool(std::string_view)> decodes;
    };
    // The decoders return different types, so each entry wraps one into a plain yes or no.
    const Case cases[] = {
        {"login", login, [](std::string_view p) { return decodeLogin(p).has_value(); }},
        {"reply", reply, [](std::string_view p) { return decodeLoginReply(p).has_value(); }},
        {"subscribe", sub, [](std::string_view p) { return decodeSubscribe(p).has_value(); }},
        {"submit", submit, [](std::string_view p) { return decodeSubmit(p).has_value(); }},
        {"error", error, [](std::string_view p) { return decodeError(p).has_value(); }},
        {"ping", ping, [](std::string_view p) { return decodePing(p).has_value(); }},
        {"data", dataFrame(), [](std::string_view p) { DataView v; return decodeData(p, v); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string payload = split(c.frame).second;
        // The whole payload has to decode first, so that the refusals below can only come from the
        // changed length.
        ASSERT_TRUE(c.decodes(payload));
        // Tries each shorter prefix, from the empty one up to one byte short, so no cut point may
        // pass as a complete payload.
        for (std::size_t n = 0; n < payload.size(); ++n)
            EXPECT_FALSE(c.decodes(std::string_view(payload).substr(0, n))) << "prefix of " << n;
        EXPECT_FALSE(c.decodes(payload + '\0')) << "trailing byte";
    }
}

TEST(Frames, OversizedAndEmptyFramesBreakTheStreamAtTheHeader)
{
    // Only the header of a frame over the cap is needed to reject it.
    FrameReader reader(1024);
    // The length is big-endian: 4 * 256 + 1 = 1025, one over the cap of 1024.
    const char tooLarge[4] = {0, 0, 4, 1};   // 1025 bytes announced
    reader.append(tooLarge, 4);
    FrameReader::Frame f;
    EXPECT_EQ(reader.next(f), FrameReader::Result::TooLarge);

    FrameReader atCap(1024);
    // Announces 0x400 = 1024 bytes, made up of the type byte and 1023 payload bytes, so a frame
    // exactly at the cap passes. The explicit size 4 is needed because the literal contains NULs.
    std::string frame("\x00\x00\x04\x00", 4);
    frame += char(FrameType::Ping);
    frame += std::string(1023, 'x');
    atCap.append(frame.data(), frame.size());
    EXPECT_EQ(atCap.next(f), FrameReader::Result::Frame);

    FrameReader empty;
    // A length of 0 leaves no room even for the type byte, so it is an error of its own and not a
    // request for more data.
    const char zero[4] = {0, 0, 0, 0};
    empty.append(zero, 4);
    EXPECT_EQ(empty.next(f), FrameReader::Result::Empty);

    FrameReader partial;
    // With three of the four header bytes the length is still unknown, so the reader can only ask
    // for more.
    partial.append(zero, 3);
    EXPECT_EQ(partial.next(f), FrameReader::Result::NeedMore);
}

TEST(Frames, DataCountsBeyondThePayloadAreRejectedWithoutAllocating)
{
    DataFrameBuilder b("path");
    b.beginRecord(2);
    std::string payload = split(b.finish()).second;
    // Record count (after the path) set to 0xFFFFFFFF.
    std::size_t at = 4 + 4;
    // Bytes 0 to 3 hold the path length and 4 to 7 the text "path", so the count fills bytes 8 to
    // 11. The decoder has to compare it with the bytes that are left before trusting it for any
    // reservation.
    for (int i = 0; i < 4; ++i) payload[at + i] = '\xFF';
    DataView view;
    EXPECT_FALSE(decodeData(payload, view));
}

TEST(Frames, TextMustBeUtf8)
{
    struct Case {
        std::string text;
        bool valid;
    };
    // The last case puts the bad byte right behind eight ASCII bytes, so a check that takes eight
    // bytes at a time must still look at the remainder.
    const Case cases[] = {
        {"plain ASCII text, longer than eight bytes", true},
        {"\xE4\xB8\xAD\xE6\x96\x87", true},
        {"\xF0\x9F\x98\x80", true},
        {"\xC3", false},                 // cut sequence
        {"\xC0\xAF", false},             // overlong
        {"\xED\xA0\x80", false},         // surrogate
        {"\xF4\x90\x80\x80", false},     // beyond U+10FFFF
        {"abcdefgh\xFF", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isValidUtf8(c.text), c.valid) << c.text;

    std::string out;
    // The encoder lets the bad byte through; it is the decoder that refuses the path.
    encodeSubscribe(out, FrameType::Subscribe, {"bad\xFFpath", std::nullopt});
    EXPECT_FALSE(decodeSubscribe(split(out).second));
}

// The last part of the path has to be exactly ALL, so KALL and ALLX don't count, and a folder has
// to come before it, which rules out "\\ALL". The returned folder keeps its trailing backslash.
TEST(Frames, RemoveAllNamesAFolder)
{
    EXPECT_EQ(folderOfRemoveAll("\\RealTime\\Wendamo\\ALL"), std::optional<std::string_view>("\\RealTime\\Wendamo\\"));
    EXPECT_EQ(folderOfRemoveAll("\\ALL"), std::nullopt);
    EXPECT_EQ(folderOfRemoveAll("\\RealTime\\Wendamo\\KALL"), std::optional<std::string_view>());
    EXPECT_EQ(folderOfRemoveAll("\\RealTime\\Wendamo\\ALLX"), std::nullopt);
}
