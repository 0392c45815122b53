#pragma once

#include <QString>

class QWidget;

// Message boxes behind a seam, so tests drive them.
class IMessageBox
{
public:
    // A plain message with an OK button.
    virtual void information(QWidget* parent, const QString& text, const QString& caption) = 0;
    // OK and Cancel (question icon when asked); true for OK.
    virtual bool askOkCancel(QWidget* parent, const QString& text, const QString& caption, bool questionIcon) = 0;
    virtual ~IMessageBox() = default;
};

// Sounds: the done-order beep and the supervisor's alert file. Silent without audio.
class ISound
{
public:
    virtual void beep(int frequencyHz, int milliseconds) = 0;
    // Asynchronous; a newer sound cuts the previous one short.
    virtual void playFile(const QString& path) = 0;
    virtual ~ISound() = default;
};

// The process's services (set once at start; tests replace them).
IMessageBox& messageBox();
ISound& sound();
void setMessageBox(IMessageBox* box);   // null restores the real one
void setSound(ISound* sound);           // null restores the real one
