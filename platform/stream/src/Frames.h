#pragma once

// The wire format between the streaming client and server.
//
// A frame is a 32-bit big-endian body length followed by the body; the body is one type
// byte and the type's payload. Integers are big-endian; a string is a 32-bit length and
// that many bytes of UTF-8 (no terminator). A frame whose body is empty, longer than the
// reader's cap, or whose payload does not decode exactly is rejected.
//
//   Login        u16 version, u32 options, str user, str password        (client -> server)
//   LoginReply   u8 accepted, u32 code, str text                          (server -> client)
//   Subscribe    str path, u8 hasFieldList, str fieldList                 (client -> server)
//   Unsubscribe  str path, u8 hasFieldList, str fieldList                 (client -> server)
//   Submit       u32 sequence: applies the (un)subscribes sent before it  (client -> server)
//   Data         str path, u32 records, { i32 kind, u32 fields, { str name, str value } }
//   Error        u32 code, str text
//   Ping         u8 isReply: a request is answered at once with a reply    (both ways)

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::stream {

inline constexpr std::uint16_t kProtocolVersion = 1;
inline constexpr std::size_t kFrameHeaderSize = 4;
inline constexpr std::size_t kMaxFrameSize = 16u * 1024 * 1024;       // body bytes, after login
inline constexpr std::size_t kMaxLoginFrameSize = 64u * 1024;         // body bytes, before login
inline constexpr std::size_t kMaxPathLength = 4096;
inline constexpr std::size_t kMaxFieldListLength = 64u * 1024;

enum class FrameType : std::uint8_t {
    Login = 1,
    LoginReply = 2,
    Subscribe = 3,
    Unsubscribe = 4,
    Submit = 5,
    Data = 6,
    Error = 7,
    Ping = 8,
};

struct LoginFrame {
    std::uint16_t version = kProtocolVersion;
    std::uint32_t options = 0;
    std::string user;
    std::string password;
};

struct LoginReplyFrame {
    bool accepted = false;
    std::uint32_t code = 0;
    std::string text;
};

struct SubscribeFrame {
    std::string path;
    std::optional<std::string> fieldList;
};

struct ErrorFrame {
    std::uint32_t code = 0;
    std::string text;
};

// A decoded Data payload whose texts point into the payload bytes.
struct FieldView {
    std::string_view name;
    std::string_view value;
};
struct RecordView {
    std::int32_t kind = 0;
    std::uint32_t firstField = 0;   // index into DataView::fields
    std::uint32_t fieldCount = 0;
};
struct DataView {
    std::string_view path;
    std::vector<RecordView> records;
    std::vector<FieldView> fields;
};

// Encoders append one whole frame (header included) to `out`.
void encodeLogin(std::string& out, const LoginFrame& frame);
void encodeLoginReply(std::string& out, const LoginReplyFrame& frame);
void encodeSubscribe(std::string& out, FrameType type, const SubscribeFrame& frame);
void encodeSubmit(std::string& out, std::uint32_t sequence);
void encodeError(std::string& out, const ErrorFrame& frame);
void encodePing(std::string& out, bool isReply);

// Data frames are built record by record.
class DataFrameBuilder
{
public:
    // `reserveBytes`: the expected size of the whole frame, to build it without regrowing.
    explicit DataFrameBuilder(std::string_view path, std::size_t reserveBytes = 0);
    void beginRecord(std::int32_t kind);
    void addField(std::string_view name, std::string_view value);
    // The whole frame; the builder is spent afterwards.
    std::string finish();
    // The payload alone (without header and type), for messages made in-process.
    std::string finishPayload();

private:
    void closeRecord();
    std::string m_buf;
    std::size_t m_recordCountAt = 0;
    std::size_t m_fieldCountAt = 0;
    std::uint32_t m_records = 0;
    std::uint32_t m_fields = 0;
    bool m_inRecord = false;
};

// Decoders take a payload (the body without its type byte); nullopt / false when the
// payload is truncated, has trailing bytes, breaks a length limit or holds text that is
// not UTF-8.
std::optional<LoginFrame> decodeLogin(std::string_view payload);
std::optional<LoginReplyFrame> decodeLoginReply(std::string_view payload);
std::optional<SubscribeFrame> decodeSubscribe(std::string_view payload);
std::optional<std::uint32_t> decodeSubmit(std::string_view payload);
std::optional<ErrorFrame> decodeError(std::string_view payload);
std::optional<bool> decodePing(std::string_view payload);
bool decodeData(std::string_view payload, DataView& out);

bool isValidUtf8(std::string_view text);

// Removing a path whose last part is "ALL" removes every subscription in its folder:
// for such a path, the folder with its trailing backslash; otherwise nullopt.
std::optional<std::string_view> folderOfRemoveAll(std::string_view path);

// Splits a byte stream into frames.
class FrameReader
{
public:
    enum class Result { Frame, NeedMore, TooLarge, Empty };
    struct Frame {
        FrameType type{};            // not checked against the known types
        std::string_view payload;    // valid until the next append or next call
    };

    explicit FrameReader(std::size_t maxFrameSize = kMaxFrameSize) : m_max(maxFrameSize) {}
    void setMaxFrameSize(std::size_t maxFrameSize) { m_max = maxFrameSize; }
    void append(const char* data, std::size_t size);
    // Frame: `frame` is the next frame. NeedMore: no whole frame yet. TooLarge / Empty:
    // the stream is broken (a length over the cap, or zero); nothing more can be read.
    Result next(Frame& frame);
    std::size_t buffered() const { return m_buf.size() - m_pos; }

private:
    std::string m_buf;
    std::size_t m_pos = 0;
    std::size_t m_max;
};

} // namespace platform::stream
