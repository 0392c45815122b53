#pragma once

#include <platform/com/Guid.h>

namespace comtest {
using platform::com::Guid;
inline constexpr Guid CLSID_TestObject = Guid::fromLiteral("{5E1F2A10-3B4C-4D5E-8F60-718293A4B5C6}");
inline constexpr Guid LIBID_TestLib = Guid::fromLiteral("{5E1F2A11-3B4C-4D5E-8F60-718293A4B5C6}");
inline constexpr Guid DIID_TestEvents = Guid::fromLiteral("{5E1F2A12-3B4C-4D5E-8F60-718293A4B5C6}");
inline constexpr const char* kProgId = "ComTest.Object";

// Methods of the test object.
enum : int {
    kAdd = 1,      // (I4 a, I4 b) -> I4 a+b
    kFail = 2,     // (BSTR text) -> throws with that text
    kKeyPress = 3, // (I2 key) -> fires event kOnKey with the key by reference; returns the key after
    kTypes = 4,    // (I2, I4, INT, UI4, UINT, R8, BOOL, BSTR) -> BSTR listing them
    kCount = 5,    // property get/put: I4
};
enum : int { kOnKey = 7 };
} // namespace comtest
