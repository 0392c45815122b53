#pragma once

#include <string>

// Converter of one text for the length of one expression: keeps a narrow (UTF-8) or a
// wide text and gives the narrow form, converting the wide one on demand into a buffer
// it owns.
class PStringConvert {
public:
    explicit PStringConvert(const char* narrow) : m_narrow(narrow) {}
    explicit PStringConvert(const wchar_t* wide) : m_wide(wide) {}
    PStringConvert(const PStringConvert&) = delete;
    PStringConvert& operator=(const PStringConvert&) = delete;
    ~PStringConvert() = default;

    // The narrow text: unchanged when one was given (or when there is no wide text,
    // possibly null); otherwise the wide text converted. Code page -1 (the process code
    // page) and 65001 mean UTF-8; 1252, 936 and 950 the Western, GBK and Big5 code pages.
    const char* ToAnsi(int codePage);
    operator const char*() { return ToAnsi(-1); }

private:
    const char* m_narrow = nullptr;
    const wchar_t* m_wide = nullptr;
    std::string m_buffer;
};

// The chart library's 8-bit text (UTF-8 here), with value semantics.
class PTString : public std::string {
public:
    PTString() = default;
    PTString(const char* text);
    PTString(std::string text) : std::string(std::move(text)) {}
};
