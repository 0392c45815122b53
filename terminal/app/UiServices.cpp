#include "hub/UiServices.h"

#include <QApplication>
#include <QMessageBox>

namespace {

class QtMessageBox final : public IMessageBox
{
public:
    void information(QWidget* parent, const QString& text, const QString& caption) override
    {
        QMessageBox::information(parent, caption, text);
    }
    bool askOkCancel(QWidget* parent, const QString& text, const QString& caption, bool questionIcon) override
    {
        QMessageBox box(questionIcon ? QMessageBox::Question : QMessageBox::NoIcon, caption, text,
                        QMessageBox::Ok | QMessageBox::Cancel, parent);
        return box.exec() == QMessageBox::Ok;
    }
};

// No sound device is assumed: the beep is the terminal bell of the display, and a sound
// file is announced by the same bell (silent where the platform has none).
class BellSound final : public ISound
{
public:
    void beep(int, int) override { QApplication::beep(); }
    void playFile(const QString&) override { QApplication::beep(); }
};

QtMessageBox g_realBox;
BellSound g_realSound;
IMessageBox* g_box = &g_realBox;
ISound* g_sound = &g_realSound;

} // namespace

IMessageBox& messageBox() { return *g_box; }
ISound& sound() { return *g_sound; }
void setMessageBox(IMessageBox* box) { g_box = box ? box : &g_realBox; }
void setSound(ISound* s) { g_sound = s ? s : &g_realSound; }
