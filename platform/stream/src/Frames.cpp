/*
 * Translates between the protocol's frames and their in-memory forms. A frame is a big-endian
 * 32-bit length, a type byte and a payload in which strings carry their own 32-bit byte length.
 * Encoders append to a caller's string and fill in lengths and counts once these are known. In the
 * other direction, FrameReader cuts received bytes into frames, and the decode functions read a
 * payload through Cursor, rejecting it unless it is consumed exactly. Reader payloads and decoded
 * data records are views into the source buffer, so they last only as long as it does.
 */
#include "Frames.h"

#include <algorithm>
#include <cstring>

namespace platform::stream {

namespace {

void putU8(std::string& out, std::uint8_t v) { out.push_back(static_cast<char>(v)); }

void putU16(std::string& out, std::uint16_t v)
{
    out.push_back(static_cast<char>(v >> 8));
    out.push_back(static_cast<char>(v & 0xFF));
}

void putU32(std::string& out, std::uint32_t v)
{
    char b[4] = {static_cast<char>(v >> 24), static_cast<char>((v >> 16) & 0xFF),
                 static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)};
    out.append(b, 4);
}

// Overwrites four bytes already reserved by putU32; the string does not grow.
void setU32(std::string& out, std::size_t at, std::uint32_t v)
{
    out[at] = static_cast<char>(v >> 24);
    out[at + 1] = static_cast<char>((v >> 16) & 0xFF);
    out[at + 2] = static_cast<char>((v >> 8) & 0xFF);
    out[at + 3] = static_cast<char>(v & 0xFF);
}

void putStr(std::string& out, std::string_view s)
{
    putU32(out, static_cast<std::uint32_t>(s.size()));
    out.append(s);
}

// Starts a frame: reserves the length and writes the type; returns where the length goes.
std::size_t beginFrame(std::string& out, FrameType type)
{
    std::size_t at = out.size();
    putU32(out, 0);
    putU8(out, static_cast<std::uint8_t>(type));
    return at;
}

// The length covers the type byte and payload but not itself. A ping takes 6 bytes in all, so it
// stores 2. Working from `at` lets several frames share one string.
void endFrame(std::string& out, std::size_t at)
{
    setU32(out, at, static_cast<std::uint32_t>(out.size() - at - kFrameHeaderSize));
}

std::uint32_t readU32(const unsigned char* p)
{
    // The bytes are widened before shifting, because a first byte of 0x80 or more would not fit a
    // signed int once shifted by 24. Bytes 00 00 01 02 give 258.
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// Reads a payload front to back; any read past the end marks it failed.
class Cursor
{
public:
    explicit Cursor(std::string_view data) : m_data(data) {}

    bool ok() const { return m_ok; }
    bool atEnd() const { return m_pos == m_data.size(); }
    // Decoding succeeded and consumed everything.
    bool done() const { return m_ok && atEnd(); }

    std::uint8_t u8()
    {
        if (!need(1)) return 0;
        return static_cast<unsigned char>(m_data[m_pos++]);
    }
    std::uint16_t u16()
    {
        if (!need(2)) return 0;
        auto p = reinterpret_cast<const unsigned char*>(m_data.data() + m_pos);
        m_pos += 2;
        return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
    }
    std::uint32_t u32()
    {
        if (!need(4)) return 0;
        auto v = readU32(reinterpret_cast<const unsigned char*>(m_data.data() + m_pos));
        m_pos += 4;
        return v;
    }
    std::string_view str(std::size_t maxLength)
    {
        std::uint32_t n = u32();
        if (!m_ok) return {};
        // The announced length is checked against both the limit and the bytes really present
        // before a view is made.
        if (n > maxLength || !need(n)) { m_ok = false; return {}; }
        std::string_view s = m_data.substr(m_pos, n);
        m_pos += n;
        if (!isValidUtf8(s)) { m_ok = false; return {}; }
        return s;
    }
    std::size_t remaining() const { return m_data.size() - m_pos; }

private:
    bool need(std::size_t n)
    {
        // Compares with the bytes left instead of adding n to m_pos. As m_pos never passes the
        // end, the subtraction cannot wrap.
        if (!m_ok || m_data.size() - m_pos < n) { m_ok = false; return false; }
        return true;
    }
    std::string_view m_data;
    std::size_t m_pos = 0;
    bool m_ok = true;
};

constexpr std::size_t kNoLimit = ~std::size_t(0);

} // namespace

bool isValidUtf8(std::string_view text)
{
    auto p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* end = p + text.size();
    while (p < end) {
        // Fast path over ASCII, eight bytes at a time.
        while (end - p >= 8) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            // One set high bit among the eight bytes means non-ASCII text. The mask is the same
            // for each byte, so the machine's byte order does not matter.
            if (w & 0x8080808080808080ull) break;
            p += 8;
        }
        if (p == end) break;
        unsigned char c = *p;
        if (c < 0x80) { ++p; continue; }
        std::size_t n;
        std::uint32_t cp;
        // Here n is the number of continuation bytes. C0 and C1 could only begin overlong forms,
        // and F5 upwards only values past 10FFFF. E2 82 AC starts with cp = 2, becomes 0x82 and
        // ends as 0x20AC.
        if (c >= 0xC2 && c <= 0xDF) { n = 1; cp = c & 0x1F; }
        else if (c >= 0xE0 && c <= 0xEF) { n = 2; cp = c & 0x0F; }
        else if (c >= 0xF0 && c <= 0xF4) { n = 3; cp = c & 0x07; }
        else return false;
        if (static_cast<std::size_t>(end - p) <= n) return false;
        for (std::size_t i = 1; i <= n; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        // Rejects overlong forms, such as E0 80 AF for 0x2F, as well as surrogates and values
        // above the Unicode range. Two-byte forms need no test, since C2 already starts at 0x80.
        if ((n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        p += n + 1;
    }
    return true;
}

// Returns the folder with its trailing backslash, as a view into `path`: "A\B\ALL" gives "A\B\".
// The match is case-sensitive, and a bare "\ALL" does not count because nothing precedes it.
std::optional<std::string_view> folderOfRemoveAll(std::string_view path)
{
    constexpr std::string_view kAll = "\\ALL";
    if (path.size() <= kAll.size() || path.substr(path.size() - kAll.size()) != kAll) return std::nullopt;
    return path.substr(0, path.size() - kAll.size() + 1);
}

void encodeLogin(std::string& out, const LoginFrame& f)
{
    auto at = beginFrame(out, FrameType::Login);
    putU16(out, f.version);
    putU32(out, f.options);
    putStr(out, f.user);
    putStr(out, f.password);
    endFrame(out, at);
}

void encodeLoginReply(std::string& out, const LoginReplyFrame& f)
{
    auto at = beginFrame(out, FrameType::LoginReply);
    putU8(out, f.accepted ? 1 : 0);
    putU32(out, f.code);
    putStr(out, f.text);
    endFrame(out, at);
}

void encodeSubscribe(std::string& out, FrameType type, const SubscribeFrame& f)
{
    auto at = beginFrame(out, type);
    putStr(out, f.path);
    // The flag tells a missing field list from an empty one. The string is written in both cases,
    // so the layout stays the same.
    putU8(out, f.fieldList ? 1 : 0);
    putStr(out, f.fieldList ? std::string_view(*f.fieldList) : std::string_view());
    endFrame(out, at);
}

void encodeSubmit(std::string& out, std::uint32_t sequence)
{
    auto at = beginFrame(out, FrameType::Submit);
    putU32(out, sequence);
    endFrame(out, at);
}

void encodeError(std::string& out, const ErrorFrame& f)
{
    auto at = beginFrame(out, FrameType::Error);
    putU32(out, f.code);
    putStr(out, f.text);
    endFrame(out, at);
}

void encodePing(std::string& out, bool isReply)
{
    auto at = beginFrame(out, FrameType::Ping);
    putU8(out, isReply ? 1 : 0);
    endFrame(out, at);
}

// The buffer starts with this frame, so its length sits at offset 0, where finish() fills it in.
// The record count is reserved as well, because the number of records is not known yet.
DataFrameBuilder::DataFrameBuilder(std::string_view path, std::size_t reserveBytes)
{
    m_buf.reserve(std::max<std::size_t>(reserveBytes, kFrameHeaderSize + 1 + 4 + path.size() + 4));
    putU32(m_buf, 0);
    putU8(m_buf, static_cast<std::uint8_t>(FrameType::Data));
    putStr(m_buf, path);
    m_recordCountAt = m_buf.size();
    putU32(m_buf, 0);
}

void DataFrameBuilder::beginRecord(std::int32_t kind)
{
    // The previous record's field count must be written before m_fieldCountAt and m_fields are
    // reused.
    closeRecord();
    putU32(m_buf, static_cast<std::uint32_t>(kind));
    m_fieldCountAt = m_buf.size();
    putU32(m_buf, 0);
    m_fields = 0;
    m_inRecord = true;
    ++m_records;
}

void DataFrameBuilder::addField(std::string_view name, std::string_view value)
{
    // Fields added before any record open one of kind 2.
    if (!m_inRecord) beginRecord(2);
    putStr(m_buf, name);
    putStr(m_buf, value);
    ++m_fields;
}

void DataFrameBuilder::closeRecord()
{
    if (m_inRecord) setU32(m_buf, m_fieldCountAt, m_fields);
    m_inRecord = false;
}

std::string DataFrameBuilder::finish()
{
    closeRecord();
    setU32(m_buf, m_recordCountAt, m_records);
    setU32(m_buf, 0, static_cast<std::uint32_t>(m_buf.size() - kFrameHeaderSize));
    // A member is not moved automatically on return, so this avoids a copy. The builder's buffer
    // is given away and the builder is spent.
    return std::move(m_buf);
}

// Cuts off the length and the type byte, leaving what decodeData() expects.
std::string DataFrameBuilder::finishPayload()
{
    std::string frame = finish();
    return frame.substr(kFrameHeaderSize + 1);
}

std::optional<LoginFrame> decodeLogin(std::string_view payload)
{
    Cursor c(payload);
    LoginFrame f;
    f.version = c.u16();
    f.options = c.u32();
    f.user = c.str(kMaxPathLength);
    f.password = c.str(kMaxPathLength);
    if (!c.done()) return std::nullopt;
    return f;
}

std::optional<LoginReplyFrame> decodeLoginReply(std::string_view payload)
{
    Cursor c(payload);
    LoginReplyFrame f;
    std::uint8_t accepted = c.u8();
    f.accepted = accepted == 1;
    f.code = c.u32();
    f.text = c.str(kMaxPathLength);
    // Only 0 and 1 are accepted as the flag; other values make the frame malformed rather than
    // count as true.
    if (!c.done() || accepted > 1) return std::nullopt;
    return f;
}

std::optional<SubscribeFrame> decodeSubscribe(std::string_view payload)
{
    Cursor c(payload);
    SubscribeFrame f;
    f.path = c.str(kMaxPathLength);
    std::uint8_t has = c.u8();
    std::string_view list = c.str(kMaxFieldListLength);
    // Mirrors encodeSubscribe(): a list without its flag is malformed, and so is an empty path.
    if (!c.done() || has > 1 || f.path.empty() || (!has && !list.empty())) return std::nullopt;
    if (has) f.fieldList = std::string(list);
    return f;
}

std::optional<std::uint32_t> decodeSubmit(std::string_view payload)
{
    Cursor c(payload);
    std::uint32_t seq = c.u32();
    if (!c.done()) return std::nullopt;
    return seq;
}

std::optional<ErrorFrame> decodeError(std::string_view payload)
{
    Cursor c(payload);
    ErrorFrame f;
    f.code = c.u32();
    f.text = c.str(kMaxPathLength);
    if (!c.done()) return std::nullopt;
    return f;
}

std::optional<bool> decodePing(std::string_view payload)
{
    Cursor c(payload);
    std::uint8_t reply = c.u8();
    if (!c.done() || reply > 1) return std::nullopt;
    return reply == 1;
}

// Clears `out` first, so one DataView can be reused from call to call. On false it may hold part
// of the records and must not be used.
bool decodeData(std::string_view payload, DataView& out)
{
    out.records.clear();
    out.fields.clear();
    Cursor c(payload);
    out.path = c.str(kMaxPathLength);
    std::uint32_t records = c.u32();
    if (!c.ok() || out.path.empty()) return false;
    // Each record takes at least 8 bytes and each field 8: counts beyond what the payload
    // can hold are rejected before anything is reserved.
    if (records > c.remaining() / 8) return false;
    out.records.reserve(records);
    for (std::uint32_t r = 0; r < records; ++r) {
        RecordView rec;
        rec.kind = static_cast<std::int32_t>(c.u32());
        rec.fieldCount = c.u32();
        if (!c.ok() || rec.fieldCount > c.remaining() / 8) return false;
        // The fields of all records lie in one flat list. If the first record has 2 fields, the
        // second starts at index 2.
        rec.firstField = static_cast<std::uint32_t>(out.fields.size());
        for (std::uint32_t i = 0; i < rec.fieldCount; ++i) {
            FieldView f;
            f.name = c.str(kNoLimit);
            f.value = c.str(kNoLimit);
            if (!c.ok()) return false;
            out.fields.push_back(f);
        }
        out.records.push_back(rec);
    }
    return c.done();
}

void FrameReader::append(const char* data, std::size_t size)
{
    // Drop consumed bytes before growing, so the buffer holds at most one partial frame
    // plus what was just read.
    if (m_pos > 0 && (m_pos == m_buf.size() || m_pos > 64 * 1024)) {
        m_buf.erase(0, m_pos);
        m_pos = 0;
    }
    m_buf.append(data, size);
}

FrameReader::Result FrameReader::next(Frame& frame)
{
    std::size_t avail = m_buf.size() - m_pos;
    if (avail < kFrameHeaderSize) return Result::NeedMore;
    auto p = reinterpret_cast<const unsigned char*>(m_buf.data() + m_pos);
    std::uint32_t length = readU32(p);
    // A valid frame has at least its type byte. This result and TooLarge leave m_pos alone, so the
    // reader stays at the bad header and the caller has to give up the stream.
    if (length == 0) return Result::Empty;
    // Tested before waiting for the body, so an oversized frame is refused on its header alone
    // instead of being buffered.
    if (length > m_max) return Result::TooLarge;
    // With a length of 2, a header plus one byte is still incomplete; nothing is consumed and the
    // next call looks at the same header again.
    if (avail - kFrameHeaderSize < length) return Result::NeedMore;
    // The type byte is not checked here, so callers must expect values outside the known types.
    frame.type = static_cast<FrameType>(p[kFrameHeaderSize]);
    frame.payload = std::string_view(m_buf.data() + m_pos + kFrameHeaderSize + 1, length - 1);
    m_pos += kFrameHeaderSize + length;
    return Result::Frame;
}

} // namespace platform::stream
