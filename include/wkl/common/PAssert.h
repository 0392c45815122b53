#pragma once

#include "PException.h"

#include <platform/base/Debug.h>

#include <string>

namespace wkl {

// A failed assertion of the chart library: writes the assertion line to the standard
// error stream, then raises XAssertionFailed with the same file, line and expression.
[[noreturn]] inline void AssertionFailed(const std::string& file, int line, const std::string& expression)
{
    platform::debugOutput("Assertion failed at " + file + ", line " + std::to_string(line) + ": " + expression + "\n");
    XAssertionFailed(file, line, expression).Raise(file, line);
}

// The same failure without the line on standard error (the control shell's form).
[[noreturn]] inline void AssertionFailedQuiet(const std::string& file, int line, const std::string& expression)
{
    XAssertionFailed(file, line, expression).Raise(file, line);
}

} // namespace wkl

// WKL_ASSERT("..\\TarvellIndex\\PIdxData", m_teckData != NULL)
#define WKL_ASSERT(file, expr)                                                                     \
    do {                                                                                           \
        if (!(expr))                                                                               \
            ::wkl::AssertionFailed((file), __LINE__, #expr);                                       \
    } while (0)
