/*
 * Copies a decoded Data payload into a message object and serves its records and fields as
 * reference-counted views. The message owns one text buffer and the views into it; records and
 * field cursors read from there and hold a reference on the message, so they outlive the caller's
 * own reference to it. The position in the record list is kept in the message, so two loops over
 * the same message share it.
 */
#include "Objects.h"

#include <vector>

namespace platform::stream {

namespace {

class FieldCursorObject final : public RefCounted<HVTCPP::HVTFieldCursor>
{
public:
    FieldCursorObject(MessageObject* message, const RecordView& record)
        : m_message(HVTCPP::HVTRef<HVTCPP::HVTMessage>::retain(message))
        , m_fields(message->data().fields.data() + record.firstField)
        , m_count(record.fieldCount)
    {
    }

    void First() override { m_pos = 0; }
    void Next() override { if (m_pos < m_count) ++m_pos; }
    bool AtEnd() override { return m_pos >= m_count; }
    const char* Name() override { return AtEnd() ? "" : m_fields[m_pos].name.data(); }
    size_t NameLength() override { return AtEnd() ? 0 : m_fields[m_pos].name.size(); }
    const char* Value() override { return AtEnd() ? "" : m_fields[m_pos].value.data(); }
    size_t ValueLength() override { return AtEnd() ? 0 : m_fields[m_pos].value.size(); }

private:
    HVTCPP::HVTRef<HVTCPP::HVTMessage> m_message;   // keeps the bytes alive
    const FieldView* m_fields;
    std::uint32_t m_count;
    std::uint32_t m_pos = 0;
};

class RecordObject final : public RefCounted<HVTCPP::HVTRecord>
{
public:
    RecordObject(MessageObject* message, const RecordView& record)
        : m_message(message), m_ref(HVTCPP::HVTRef<HVTCPP::HVTMessage>::retain(message)), m_record(record)
    {
    }

    int GetKind() override { return m_record.kind; }
    HVTCPP::HVTFieldCursor* GetFields() override { return new FieldCursorObject(m_message, m_record); }

private:
    // Borrowed from m_ref, which holds the reference; kept with its concrete type because the
    // cursor needs data().
    MessageObject* m_message;
    HVTCPP::HVTRef<HVTCPP::HVTMessage> m_ref;
    RecordView m_record;
};

} // namespace

HVTCPP::HVTError* ErrorObject::create(int code, std::string text)
{
    return new ErrorObject(code, std::move(text));
}

MessageObject* MessageObject::create(std::string_view payload)
{
    auto* m = new MessageObject;
    DataView& v = m->m_view;
    if (!decodeData(payload, v)) {
        // The object starts with one reference, so this Release deletes it.
        m->Release();
        return nullptr;
    }
    // For path "a\b" and one field "bid" = "1.5" this reserves 3 + 1 + 3 + 3 = 10 bytes; the
    // buffer becomes "bid1.5a\b" with m_pathOffset 6.
    std::size_t size = v.path.size() + 1;
    for (const auto& f : v.fields) size += f.name.size() + f.value.size();
    // Reserved once, so the copy never moves while the views are re-pointed at it.
    m->m_text.reserve(size);
    const char* base = m->m_text.data();
    for (auto& f : v.fields) {
        std::size_t at = m->m_text.size();
        m->m_text.append(f.name);
        m->m_text.append(f.value);
        f.name = std::string_view(base + at, f.name.size());
        f.value = std::string_view(base + at + f.name.size(), f.value.size());
    }
    m->m_pathOffset = m->m_text.size();
    m->m_text.append(v.path);
    v.path = std::string_view(base + m->m_pathOffset, v.path.size());
    return m;
}

HVTCPP::HVTRecord* MessageObject::recordAt(std::size_t index)
{
    if (index >= m_view.records.size()) {
        // Stay at the end, so NextRecord keeps returning null until FirstRecord starts again.
        m_next = m_view.records.size();
        return nullptr;
    }
    m_next = index + 1;
    return new RecordObject(this, m_view.records[index]);
}

HVTCPP::HVTRecord* MessageObject::FirstRecord()
{
    m_next = 0;
    return recordAt(0);
}

HVTCPP::HVTRecord* MessageObject::NextRecord() { return recordAt(m_next); }

} // namespace platform::stream
