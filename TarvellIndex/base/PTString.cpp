/*
 * Produces narrow text from a wide one on demand, and builds a PTString through that converter.
 */
#include "PTString.h"

#include <platform/base/Text.h>

namespace {

// Windows charset numbers of the code pages the system knows.
int charsetOfCodePage(int codePage)
{
    switch (codePage) {
    case 936: return 134;
    case 950: return 136;
    default: return 0;
    }
}

} // namespace

const char* PStringConvert::ToAnsi(int codePage)
{
    // A converted text is kept, so later calls return it whatever code page they name.
    if (m_narrow != nullptr || m_wide == nullptr)
        return m_narrow;
    if (codePage == -1 || codePage == 65001)
        m_buffer = platform::wideToUtf8(m_wide);
    else
        m_buffer = platform::wideToCodePage(m_wide, charsetOfCodePage(codePage));
    m_narrow = m_buffer.c_str();
    return m_narrow;
}

PTString::PTString(const char* text)
{
    PStringConvert convert(text);
    const char* narrow = convert;
    // A null pointer leaves the string empty, since assign needs a real one.
    if (narrow != nullptr)
        assign(narrow);
}
