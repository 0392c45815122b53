#pragma once

#include "core/Export.h"

#include <string>
#include <string_view>
#include <vector>

// The broker's list text: records each ended by "~%~", fields each ended by "~:~".
inline constexpr std::wstring_view kRecordSeparator = L"~%~";
inline constexpr std::wstring_view kFieldSeparator = L"~:~";

// Cuts the text into the pieces that are each followed by the separator. Text after the
// last separator is dropped; empty pieces count; an empty text or separator gives none.
VUKA_CORE_API std::vector<std::wstring> SplitText(std::wstring_view text, std::wstring_view separator);

// Splits a list text into records and each record into its fields.
VUKA_CORE_API std::vector<std::vector<std::wstring>> SplitList(std::wstring_view text);
