/*
 * Sets a command-link button's note and copies it out by size.
 */
#include "frame/CommandButton.h"

CCommandButton::CCommandButton(const QString& text, const QString& note, QWidget* parent)
    : QCommandLinkButton(text, note, parent)
{
}

void CCommandButton::setNote(const QString& note)
{
    setDescription(note);
    update();
}

bool CCommandButton::getNote(int& size, std::u16string& buffer) const
{
    const int length = noteLength();
    // A five-character note needs size 6; when refused, the buffer stays untouched.
    if (size < length + 1) {
        size = length + 1;
        return false;
    }
    buffer = description().toStdU16String();
    return true;
}
