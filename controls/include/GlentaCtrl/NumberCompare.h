#pragma once

#include <QString>

// Sort helpers shared by the report list and the tree list.
namespace glenta {

// True for the empty text and for texts made only of digits and ",", with an optional
// "-" as the first character and at most one ".".
bool IsNumber(const QString& text);

// Removes every "," from both texts, reads both as numbers and returns 1 when a > b,
// -1 when b > a, else 0.
int CompareNumber(const QString& a, const QString& b);

// Number of characters after the first "." (the whole length when there is none).
int DigitsAfterPoint(const QString& text);

// Leading-number reading of a text (locale independent, "" or junk gives 0).
double TextToDouble(const QString& text);

} // namespace glenta
