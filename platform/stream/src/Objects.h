#pragma once

// The library's reference-counted objects: errors and the message / record / field
// cursor views over one Data payload. Shared by the client and the test fake.

#include "Frames.h"
#include "platform/stream/HVTClientAPI.h"

#include <atomic>
#include <string>

namespace platform::stream {

// Implements AddRef / Release for one interface.
template <class Interface>
class RefCounted : public Interface
{
public:
    long AddRef() override { return m_refs.fetch_add(1, std::memory_order_relaxed) + 1; }
    long Release() override
    {
        long left = m_refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0) delete this;
        return left;
    }

protected:
    RefCounted() = default;

private:
    std::atomic<long> m_refs{1};
};

class ErrorObject final : public RefCounted<HVTCPP::HVTError>
{
public:
    // A new error with one reference.
    static HVTCPP::HVTError* create(int code, std::string text);
    int GetCode() override { return m_code; }
    const char* GetText() override { return m_text.c_str(); }

private:
    ErrorObject(int code, std::string text) : m_code(code), m_text(std::move(text)) {}
    int m_code;
    std::string m_text;
};

class MessageObject final : public RefCounted<HVTCPP::HVTMessage>
{
public:
    // A message holding a copy of a Data payload's texts, or null when the payload is
    // malformed. Names and values are packed back to back with the path last, so no
    // name or value is followed by a NUL: users must go by the lengths.
    static MessageObject* create(std::string_view payload);

    const char* GetPath() override { return m_text.data() + m_pathOffset; }
    size_t GetPathLength() override { return m_view.path.size(); }
    HVTCPP::HVTRecord* FirstRecord() override;
    HVTCPP::HVTRecord* NextRecord() override;

    const DataView& data() const { return m_view; }

private:
    MessageObject() = default;
    HVTCPP::HVTRecord* recordAt(std::size_t index);

    std::string m_text;   // names and values, then the NUL-terminated path
    std::size_t m_pathOffset = 0;
    DataView m_view;      // points into m_text
    std::size_t m_next = 0;
};

} // namespace platform::stream
