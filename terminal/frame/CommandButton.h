#pragma once

#include <QCommandLinkButton>

#include <string>

// A command-link button: a bold caption with a note as its second line.
class CCommandButton : public QCommandLinkButton
{
    Q_OBJECT
public:
    explicit CCommandButton(const QString& text = {}, const QString& note = {}, QWidget* parent = nullptr);
    void setNote(const QString& note);
    QString note() const { return description(); }
    int noteLength() const { return static_cast<int>(description().size()); }
    // Copies the note into a caller's buffer of `size` characters (room for the final 0):
    // false, with size := length + 1, when it does not fit.
    bool getNote(int& size, std::u16string& buffer) const;
};
