/*
 * Computes what a number box shows after a key, a paste or a step, as pure functions from one text
 * and caret state to the next. The editing functions clamp the incoming state, strip the
 * separators with toRaw(), edit the plain text and let fromRaw() group it again and place the
 * caret. Digits mostly overwrite what is to their right, and deletions tend to leave a "0" rather
 * than a gap. The value functions below convert between text and double and hold the result in a
 * Range.
 */
#include "FinanceEditRule.h"

#include "platform/base/Numbers.h"

#include <algorithm>
#include <cmath>

namespace finance_edit {
namespace {

bool isDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }
bool isSign(wchar_t c) { return c == L'-' || c == L'+'; }
int signLength(const std::wstring& t) { return !t.empty() && isSign(t[0]) ? 1 : 0; }

// Characters outside ASCII become '?', so they cannot pass for part of a number when the text is
// parsed.
std::string narrow(const std::wstring& t)
{
    std::string out;
    out.reserve(t.size());
    for (wchar_t c : t)
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

std::wstring widen(const std::string& t) { return std::wstring(t.begin(), t.end()); }

// The rule works on the text without separators ("raw"); a caret is carried across by
// the number of non-separator characters to its left.
int toRawIndex(const std::wstring& grouped, int index)
{
    // In "1,234" the index 3 has "1" and "2" to its left and gives 2.
    int n = 0;
    for (int i = 0; i < index && i < static_cast<int>(grouped.size()); ++i)
        if (grouped[i] != L',')
            ++n;
    return n;
}

int toGroupedIndex(const std::wstring& grouped, int rawIndex)
{
    int n = 0;
    int i = 0;
    // The loop stops as soon as enough characters are counted, so a caret next to a separator
    // lands on its left: raw index 1 in "1,234" gives 1, not 2.
    while (i < static_cast<int>(grouped.size()) && n < rawIndex) {
        if (grouped[i] != L',')
            ++n;
        ++i;
    }
    return i;
}

// The edit state without separators; the caret and both selection ends index this text, not the
// grouped one.
struct Raw
{
    std::wstring text;
    int caret = 0;
    int selStart = 0;
    int selEnd = 0;
};

// The rest of the file relies on this: indices lie within the text, the selection runs left to
// right, and with a selection the caret is its left end.
EditState clampState(const EditState& s)
{
    EditState out = s;
    const int n = static_cast<int>(s.text.size());
    out.caret = std::clamp(s.caret, 0, n);
    out.selStart = std::clamp(s.selStart, 0, n);
    out.selEnd = std::clamp(s.selEnd, 0, n);
    if (out.selEnd < out.selStart)
        std::swap(out.selStart, out.selEnd);
    if (out.hasSelection())
        out.caret = out.selStart;
    return out;
}

Raw toRaw(const EditState& s)
{
    Raw r;
    r.text = RemoveSeparators(s.text);
    r.caret = toRawIndex(s.text, s.caret);
    r.selStart = toRawIndex(s.text, s.selStart);
    r.selEnd = toRawIndex(s.text, s.selEnd);
    return r;
}

EditState fromRaw(const std::wstring& raw, int caret)
{
    EditState s;
    s.text = AddThousandsSeparators(raw);
    caret = std::clamp(caret, 0, static_cast<int>(raw.size()));
    s.caret = toGroupedIndex(s.text, caret);
    s.selStart = s.selEnd = s.caret;
    return s;
}

// A point right after the sign (or at the start) gets a "0" before it; returns the
// index where the "0" went, or -1.
int fixLeadingPoint(std::wstring& w)
{
    const int sg = signLength(w);
    if (static_cast<int>(w.size()) > sg && w[sg] == L'.') {
        w.insert(w.begin() + sg, L'0');
        return sg;
    }
    return -1;
}

// Backspace or Delete with a selection.
EditState removeSelection(const Raw& r)
{
    std::wstring w = r.text;
    const int a = r.selStart;
    const int b = r.selEnd;
    const bool heldPoint = w.substr(a, b - a).find(L'.') != std::wstring::npos;
    w.erase(a, b - a);
    // A point inside the selection is put back if text follows it: "12.50" without "2.5" becomes
    // "1.0". If the selection reached the end, the point goes too.
    if (heldPoint && a < static_cast<int>(w.size()))
        w.insert(w.begin() + a, L'.');
    // The "0" holds the place of the removed start: "123" without "12" becomes "03" with the caret
    // at 0, and the next digit typed there overwrites it.
    if (a == 0 || w.empty())
        w.insert(w.begin(), L'0');
    int c = a;
    const int at = fixLeadingPoint(w);
    if (at >= 0 && at < c)
        ++c;
    return fromRaw(w, c);
}

EditState typeSign(const EditState& s, wchar_t ch)
{
    // A sign is accepted only at the very start, which includes a selection that begins there.
    if (s.caret != 0)
        return s;
    const Raw r = toRaw(s);
    std::wstring w = r.text;
    if (s.hasSelection())
        w.erase(r.selStart, r.selEnd - r.selStart);
    // A sign replaces the sign that is there; it never doubles.
    if (signLength(w) == 1)
        w[0] = ch;
    else
        w.insert(w.begin(), ch);
    // Replacing the "5" of "5.3" by "-" leaves "-.3", which becomes "-0.3".
    fixLeadingPoint(w);
    return fromRaw(w, 1);
}

} // namespace

EditState at(std::wstring text, int caret)
{
    EditState s;
    s.text = std::move(text);
    s.caret = s.selStart = s.selEnd = caret;
    return clampState(s);
}

// Types one character over any selection. Characters other than digits, signs and the point leave
// the state as it is, including a typed separator, since grouping is redone by fromRaw().
EditState typeChar(const EditState& input, wchar_t ch)
{
    const EditState s = clampState(input);
    if (isSign(ch))
        return typeSign(s, ch);
    if (!isDigit(ch) && ch != L'.')
        return s;

    const Raw r = toRaw(s);
    std::wstring w = r.text;
    int c = r.caret;
    if (s.hasSelection()) {
        w.erase(r.selStart, r.selEnd - r.selStart);
        c = r.selStart;
    }
    const int sg = signLength(w);
    std::size_t p = w.find(L'.');

    if (ch == L'.') {
        if (p != std::wstring::npos && c == static_cast<int>(p))
            return s; // a point typed on the point changes nothing
        // The number keeps a single point, so the old one is taken out and the caret shifted if it
        // stood to the right. In "12.50" with the caret at 4, the point moves and gives "125.0".
        if (p != std::wstring::npos) {
            w.erase(p, 1);
            if (c > static_cast<int>(p))
                --c;
        }
        // A point in front of the digits gets its own zero: "125" becomes "0.125" with the caret
        // after the point.
        if (c <= sg) {
            w.insert(sg, L"0.");
            w = NormalizeNumber(w);
            return fromRaw(w, static_cast<int>(w.find(L'.')) + 1);
        }
    }

    if (c < sg)
        c = sg; // never type before the sign
    w.insert(w.begin() + c, ch);
    p = w.find(L'.');
    // A zero typed in front is inserted and does not overwrite the first digit.
    const bool zeroAtStart = ch == L'0' && c == sg;
    if (p != std::wstring::npos) {
        // In "1.50" a "2" typed at 0 gives "2.50", but typed at 1 it gives "12.50", because the
        // character to its right is the point.
        if (c < static_cast<int>(p)) {
            // Integer part: overwrite the digit to the right, never the point.
            if (!zeroAtStart && c + 1 < static_cast<int>(w.size()) && isDigit(w[c + 1]))
                w.erase(c + 1, 1);
            ++c;
        } else if (c == static_cast<int>(p)) {
            // The point just typed: the caret goes right after it.
            w = NormalizeNumber(w);
            // The caret is looked up again because normalizing may drop leading zeros: "007."
            // becomes "7." and the caret goes from 4 to 2.
            c = static_cast<int>(w.find(L'.')) + 1;
        } else {
            // Fraction: overwrite the digit to the right.
            if (c + 1 < static_cast<int>(w.size()))
                w.erase(c + 1, 1);
            ++c;
        }
    } else if (c == static_cast<int>(w.size()) - 1) {
        c = static_cast<int>(w.size()); // appended at the end
    } else {
        if (!zeroAtStart && isDigit(w[c + 1]))
            w.erase(c + 1, 1);
        ++c;
    }
    return fromRaw(w, c);
}

// Feeds pasted text through typeChar() one character at a time, so it overwrites as typing does
// and unusable characters drop out: "1a2" in an empty box gives "12".
EditState typeText(const EditState& state, const std::wstring& text)
{
    EditState s = clampState(state);
    for (wchar_t ch : text)
        s = typeChar(s, ch);
    return s;
}

// Works on the raw text, so Backspace after a separator removes the digit before it: "1,234,567"
// with the caret at 6 becomes "123,567".
EditState backspace(const EditState& input)
{
    const EditState s = clampState(input);
    const Raw r = toRaw(s);
    if (s.hasSelection()) {
        if (r.selEnd == 0)
            return s;
        return removeSelection(r);
    }
    std::wstring w = r.text;
    int c = r.caret;
    if (c == 0)
        return s;
    const std::size_t p = w.find(L'.');
    if (p != std::wstring::npos && c <= static_cast<int>(p)) {
        w.erase(c - 1, 1);
        --c;
    } else if (w[c - 1] == L'.' && c < static_cast<int>(w.size())) {
        // Backspace right after the point deletes the digit before it; the point stays.
        if (c >= 2 && isDigit(w[c - 2])) {
            // "12.50" with the caret at 3 becomes "1.50" with the caret at 2, still right after
            // the point.
            w.erase(c - 2, 1);
            --c;
        } else {
            --c;
        }
    } else {
        w.erase(c - 1, 1);
        --c;
        if (c == 0)
            w.insert(w.begin(), L'0');
    }
    if (w.empty())
        w = L"0";
    const int at = fixLeadingPoint(w);
    if (at >= 0 && at < c)
        ++c;
    return fromRaw(w, c);
}

EditState deleteKey(const EditState& input)
{
    const EditState s = clampState(input);
    const Raw r = toRaw(s);
    if (s.hasSelection())
        return removeSelection(r);
    std::wstring w = r.text;
    int c = r.caret;
    if (c >= static_cast<int>(w.size()))
        return s;
    const std::size_t p = w.find(L'.');
    if (p == std::wstring::npos || c < static_cast<int>(p)) {
        w.erase(c, 1);
        if (fixLeadingPoint(w) >= 0)
            c = signLength(w) + 2; // "5.3" with the caret at 0 becomes "0.3", caret after the point
    } else if (c == static_cast<int>(p)) {
        const std::wstring rest = w.substr(p);
        // Delete on the point removes it together with a fraction of at most one digit: "12.5"
        // becomes "12". With a longer fraction the point stays and the first decimal goes: "12.50"
        // becomes "12.0".
        if (rest == L".0" || rest.size() <= 2) {
            w.erase(p);
        } else {
            w.erase(p + 1, 1);
            c = static_cast<int>(p) + 1;
        }
    } else {
        w.erase(c, 1);
    }
    if (w.empty())
        w = L"0";
    return fromRaw(w, c);
}

std::wstring RemoveSeparators(const std::wstring& text)
{
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t c : text)
        if (c != L',')
            out.push_back(c);
    return out;
}

std::wstring AddThousandsSeparators(const std::wstring& text)
{
    if (text == L"0.0")
        return text;
    std::wstring t = RemoveSeparators(text);
    const std::size_t point = t.find(L'.');
    const int intEnd = static_cast<int>(point == std::wstring::npos ? t.size() : point);
    const int sg = signLength(t);
    // Working from the right keeps the remaining positions valid. Stopping at the sign keeps
    // "-123" from becoming "-,123", while "-123456" becomes "-123,456".
    for (int i = intEnd - 3; i > sg; i -= 3)
        t.insert(t.begin() + i, L',');
    return t;
}

// Drops separators and leading zeros but keeps the sign: "-007.5" becomes "-7.5" and ".5" becomes
// "0.5". The result is not grouped, and a lone sign stays as it is.
std::wstring NormalizeNumber(const std::wstring& text)
{
    std::wstring t = RemoveSeparators(text);
    std::wstring sign;
    if (signLength(t) == 1) {
        sign = t.substr(0, 1);
        t.erase(0, 1);
    }
    const std::size_t firstNonZero = t.find_first_not_of(L'0');
    const bool hadDigits = !t.empty();
    t.erase(0, firstNonZero == std::wstring::npos ? t.size() : firstNonZero);
    if (!t.empty() && t[0] == L'.')
        t.insert(t.begin(), L'0');
    if (t.empty() && hadDigits)
        t = L"0"; // "000" is 0, not an empty text
    return sign + t;
}

std::wstring FormatValue(double value)
{
    if (!std::isfinite(value))
        value = 0.0;
    std::wstring t = widen(platform::formatFixed(value, 5));
    // Tiny negatives such as -0.000001 round to "-0.00000", which has the value zero.
    if (ValueOf(t) == 0.0)
        t = L"0.00000"; // no "-0"
    t = AddThousandsSeparators(t);
    // Zeros are trimmed only behind a point, so the zeros of a whole number are never touched:
    // "1,234.50000" becomes "1,234.5" and "0.00000" becomes "0".
    if (t.find(L'.') != std::wstring::npos) {
        while (!t.empty() && t.back() == L'0')
            t.pop_back();
        if (!t.empty() && t.back() == L'.')
            t.pop_back();
    }
    return t;
}

double ValueOf(const std::wstring& text)
{
    return platform::parseLeadingDouble(narrow(RemoveSeparators(text)));
}

// Accepts an optional sign, digits and at most one point, with separators exactly where grouping
// puts them: "1,234" passes, "12,34" does not. An empty text or a lone sign passes too.
bool IsNumberText(const std::wstring& text)
{
    const std::wstring raw = RemoveSeparators(text);
    std::size_t i = signLength(raw);
    bool point = false;
    for (; i < raw.size(); ++i) {
        if (raw[i] == L'.') {
            if (point)
                return false;
            point = true;
        } else if (!isDigit(raw[i])) {
            return false;
        }
    }
    return text == L"0.0" || AddThousandsSeparators(raw) == text;
}

std::optional<Range> Range::make(double low, double high)
{
    // std::clamp needs finite, ordered bounds. Equal bounds are allowed and pin the value.
    if (!std::isfinite(low) || !std::isfinite(high) || low > high)
        return std::nullopt;
    return Range{low, high};
}

std::wstring ClampText(const std::wstring& text, const Range& range)
{
    // An empty box stays empty instead of turning into the lower bound.
    if (text.empty())
        return text;
    return FormatValue(std::clamp(ValueOf(text), range.low, range.high));
}

std::wstring StepText(const std::wstring& text, int delta, double step, const Range& range)
{
    const double v = ValueOf(text);
    // Only the sign of delta counts: a delta of 5 still moves one step, and 0 steps up.
    const double next = delta < 0 ? std::max(range.low, v - step) : std::min(range.high, v + step);
    // The second clamp catches a start value beyond the opposite limit: in a range of 0 to 100,
    // "250" stepped down by 1 is 249 and becomes "100".
    return FormatValue(std::clamp(next, range.low, range.high));
}

} // namespace finance_edit
