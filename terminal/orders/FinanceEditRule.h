#pragma once

#include <optional>
#include <string>

// The editing rule of the numeric edit (`CFinanceEdit`) as pure functions of the text,
// the caret and the selection, so that it runs without a window.
//
// A number text is an optional leading sign, digits with a "," before every group of
// three digits of the integer part and an optional "." with further digits. The rule
// works mostly in overwrite mode: a digit typed in the middle of the number replaces the
// digit to its right. Separators are regrouped after every step and the caret keeps its
// place among the digits.
namespace finance_edit {

struct EditState
{
    std::wstring text;
    int caret = 0;     // insertion point; with a selection, its start
    int selStart = 0;  // selection [selStart, selEnd); empty when equal
    int selEnd = 0;

    bool hasSelection() const { return selEnd > selStart; }
    bool operator==(const EditState&) const = default;
};

// A state with the caret at `caret` and no selection.
EditState at(std::wstring text, int caret);

// One typed character. Digits, ".", "+" and "-" go through the rule; every other
// character (letters, blanks, ",", control characters) leaves the state unchanged.
EditState typeChar(const EditState& state, wchar_t ch);
// Text from the clipboard, a drop or an input method: each character as if typed.
EditState typeText(const EditState& state, const std::wstring& text);
EditState backspace(const EditState& state);
EditState deleteKey(const EditState& state);

// "%.5f", separators added, trailing zeros and a trailing point removed: 0 -> "0",
// 1234.5 -> "1,234.5", -1234.56789 -> "-1,234.56789". Negative zero shows as "0".
std::wstring FormatValue(double value);
// Regroups the integer part with "," (the text "0.0" is returned as it is).
std::wstring AddThousandsSeparators(const std::wstring& text);
// Separators removed, leading zeros removed, a "0" before a leading point; the sign kept.
std::wstring NormalizeNumber(const std::wstring& text);
std::wstring RemoveSeparators(const std::wstring& text);

// The value of a number text (separators removed, leading-number reading: "" and a lone
// sign are 0).
double ValueOf(const std::wstring& text);
// True when the text has the number form above (empty text and a lone sign, the forms a
// field passes through while it is edited, count as well).
bool IsNumberText(const std::wstring& text);

// A range of values; `make` refuses a low bound above the high one or bounds that are
// not finite.
struct Range
{
    double low = -65536.0;
    double high = 65536.0;
    static std::optional<Range> make(double low, double high);
};

// The text's value clamped into the range and formatted; empty text stays empty.
std::wstring ClampText(const std::wstring& text, const Range& range);
// The text's value stepped down (delta < 0) or up by `step` within the range, formatted.
std::wstring StepText(const std::wstring& text, int delta, double step, const Range& range);

} // namespace finance_edit
