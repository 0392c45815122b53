/*
 * Checks the conversion of Qt key events to stored shortcut numbers, the way back to Qt keys, and
 * the text shown for a number. A stored shortcut is a key code in the low 8 bits plus modifier
 * bits: 0x2000 for Shift, 0x4000 for Ctrl and 0x8000 for Alt. The tests need no window, since the
 * events are built by hand and passed straight to the functions.
 */
#include "VirtualKeys.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

using namespace ChartKeys;

TEST(VirtualKeys, KeyEventsBecomeStoredShortcuts)
{
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        int shortcut;
    };
    // Ctrl+F8 is 16384 + 119 = 16503. A shifted character is stored under its key, so Key_Plus and
    // Key_Equal share code 0xBB (187) and differ in the Shift bit.
    const Case cases[] = {
        {Qt::Key_F8, Qt::NoModifier, 119},
        {Qt::Key_F8, Qt::ControlModifier, 16503},
        {Qt::Key_Up, Qt::ShiftModifier, 8230},
        {Qt::Key_Down, Qt::ShiftModifier, 8232},
        {Qt::Key_PageUp, Qt::NoModifier, 33},
        {Qt::Key_PageDown, Qt::NoModifier, 34},
        {Qt::Key_B, Qt::NoModifier, 66},
        {Qt::Key_S, Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier, 0xE053},
        {Qt::Key_Exclam, Qt::ShiftModifier, 0x2031}, // Shift+1 as Qt reports it
        {Qt::Key_Plus, Qt::ShiftModifier, 0x20BB},   // Shift+"="
        {Qt::Key_Equal, Qt::NoModifier, 187},
        {Qt::Key_5, Qt::KeypadModifier, 0x65},       // numeric pad 5
        {Qt::Key_F24, Qt::NoModifier, 0x87},
        {Qt::Key_unknown, Qt::NoModifier, 0},
        {Qt::Key_VolumeUp, Qt::ControlModifier, 0},  // no code: nothing, modifiers or not
    };
    for (const Case& c : cases) {
        const QKeyEvent e(QEvent::KeyPress, c.key, c.mods);
        EXPECT_EQ(shortcutFromKeyEvent(e), c.shortcut) << std::hex << c.key;
    }
}

TEST(VirtualKeys, EveryMappedCodeComesBackUnchanged)
{
    int mapped = 0;
    for (int vk = 1; vk <= 0xFF; ++vk) {
        const QKeyCombination combo = qtFromShortcut(vk | kCtrl | kShift);
        if (combo.key() == Qt::Key(0)) continue;
        ++mapped;
        EXPECT_EQ(shortcutFromQt(combo.key(), combo.keyboardModifiers()), vk | kCtrl | kShift) << vk;
    }
    // Codes without a Qt key are skipped above, so without this floor a mapping that returned no
    // keys would pass.
    EXPECT_GT(mapped, 100); // letters, digits, F keys, pad, navigation, punctuation
}

TEST(VirtualKeys, ShortcutsReadAsTheUserKnowsThem)
{
    EXPECT_EQ(shortcutText(16503), "Ctrl+F8");
    EXPECT_EQ(shortcutText(8230), "Shift+Up");
    EXPECT_EQ(shortcutText(33), "PgUp");
    EXPECT_EQ(shortcutText(0xE053), "Ctrl+Shift+Alt+S");
    EXPECT_EQ(shortcutText(0), "None");
    // Ctrl without a key code counts as no shortcut and shows the caller's text in place of
    // "None".
    EXPECT_EQ(shortcutText(0x4000, QStringLiteral("-")), "-");
    EXPECT_EQ(shortcutText(0xE5), "Key 229"); // a code Qt has no key for
}
