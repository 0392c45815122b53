/*
 * Converts between Qt keys and 16-bit shortcut values, and turns those values into text for the
 * user. A key event goes through shortcutFromKeyEvent and shortcutFromQt to virtualKeyFromQt, and
 * the modifier bits are added last. The way back runs from shortcutText through qtFromShortcut to
 * qtKeyFromVirtualKey. Both directions share two constant tables scanned from the top, so row
 * order decides which key a repeated code yields. Letters, function keys and keypad digits are
 * computed by offset instead of being listed. Zero means "no key" throughout.
 */
#include "VirtualKeys.h"

#include <QKeyEvent>
#include <QKeySequence>

#include <array>

namespace ChartKeys {
namespace {

// A code may fill several rows of kKeys, but a Qt key fills only one there. The five operator keys
// of kKeypad also occur in kKeys with other codes, so the Qt key alone cannot tell the two apart.
struct KeyPair {
    int vk;
    int qt;
};

// Virtual-key code and Qt key. For a code listed twice the first row is the key shown
// and produced (the unshifted one); the later rows are what Qt reports for the same key
// with Shift held on a US layout.
constexpr std::array kKeys{
    KeyPair{0x08, Qt::Key_Backspace},  KeyPair{0x09, Qt::Key_Tab},       KeyPair{0x09, Qt::Key_Backtab},
    KeyPair{0x0C, Qt::Key_Clear},      KeyPair{0x0D, Qt::Key_Return},    KeyPair{0x0D, Qt::Key_Enter},
    KeyPair{0x10, Qt::Key_Shift},      KeyPair{0x11, Qt::Key_Control},   KeyPair{0x12, Qt::Key_Alt},
    KeyPair{0x13, Qt::Key_Pause},      KeyPair{0x14, Qt::Key_CapsLock},  KeyPair{0x1B, Qt::Key_Escape},
    KeyPair{0x20, Qt::Key_Space},      KeyPair{0x21, Qt::Key_PageUp},    KeyPair{0x22, Qt::Key_PageDown},
    KeyPair{0x23, Qt::Key_End},        KeyPair{0x24, Qt::Key_Home},      KeyPair{0x25, Qt::Key_Left},
    KeyPair{0x26, Qt::Key_Up},         KeyPair{0x27, Qt::Key_Right},     KeyPair{0x28, Qt::Key_Down},
    KeyPair{0x2C, Qt::Key_Print},      KeyPair{0x2D, Qt::Key_Insert},    KeyPair{0x2E, Qt::Key_Delete},
    KeyPair{0x2F, Qt::Key_Help},
    // Digit row with the characters of Shift + digit.
    KeyPair{0x30, Qt::Key_0},          KeyPair{0x31, Qt::Key_1},         KeyPair{0x32, Qt::Key_2},
    KeyPair{0x33, Qt::Key_3},          KeyPair{0x34, Qt::Key_4},         KeyPair{0x35, Qt::Key_5},
    KeyPair{0x36, Qt::Key_6},          KeyPair{0x37, Qt::Key_7},         KeyPair{0x38, Qt::Key_8},
    KeyPair{0x39, Qt::Key_9},          KeyPair{0x30, Qt::Key_ParenRight}, KeyPair{0x31, Qt::Key_Exclam},
    KeyPair{0x32, Qt::Key_At},         KeyPair{0x33, Qt::Key_NumberSign}, KeyPair{0x34, Qt::Key_Dollar},
    KeyPair{0x35, Qt::Key_Percent},    KeyPair{0x36, Qt::Key_AsciiCircum}, KeyPair{0x37, Qt::Key_Ampersand},
    KeyPair{0x38, Qt::Key_Asterisk},   KeyPair{0x39, Qt::Key_ParenLeft},
    KeyPair{0x5B, Qt::Key_Meta},       KeyPair{0x5D, Qt::Key_Menu},
    KeyPair{0x90, Qt::Key_NumLock},    KeyPair{0x91, Qt::Key_ScrollLock},
    // Punctuation keys (US layout), unshifted first.
    KeyPair{0xBA, Qt::Key_Semicolon},  KeyPair{0xBA, Qt::Key_Colon},
    KeyPair{0xBB, Qt::Key_Equal},      KeyPair{0xBB, Qt::Key_Plus},
    KeyPair{0xBC, Qt::Key_Comma},      KeyPair{0xBC, Qt::Key_Less},
    KeyPair{0xBD, Qt::Key_Minus},      KeyPair{0xBD, Qt::Key_Underscore},
    KeyPair{0xBE, Qt::Key_Period},     KeyPair{0xBE, Qt::Key_Greater},
    KeyPair{0xBF, Qt::Key_Slash},      KeyPair{0xBF, Qt::Key_Question},
    KeyPair{0xC0, Qt::Key_QuoteLeft},  KeyPair{0xC0, Qt::Key_AsciiTilde},
    KeyPair{0xDB, Qt::Key_BracketLeft}, KeyPair{0xDB, Qt::Key_BraceLeft},
    KeyPair{0xDC, Qt::Key_Backslash},  KeyPair{0xDC, Qt::Key_Bar},
    KeyPair{0xDD, Qt::Key_BracketRight}, KeyPair{0xDD, Qt::Key_BraceRight},
    KeyPair{0xDE, Qt::Key_Apostrophe}, KeyPair{0xDE, Qt::Key_QuoteDbl},
};

// Numeric pad: VK_NUMPAD0..9 (0x60..0x69) and its operators.
constexpr std::array kKeypad{
    KeyPair{0x6A, Qt::Key_Asterisk}, KeyPair{0x6B, Qt::Key_Plus}, KeyPair{0x6D, Qt::Key_Minus},
    KeyPair{0x6E, Qt::Key_Period},   KeyPair{0x6F, Qt::Key_Slash},
};

} // namespace

int virtualKeyFromQt(int qtKey, bool keypad)
{
    // Must run before the common table: Key_Plus is 0x6B on the keypad but 0xBB on the main keys.
    // A keypad key not matched here falls through, so keypad Enter still becomes 0x0D.
    if (keypad) {
        if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return 0x60 + (qtKey - Qt::Key_0);
        for (const KeyPair& k : kKeypad)
            if (k.qt == qtKey) return k.vk;
    }
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return 0x41 + (qtKey - Qt::Key_A);
    // Relies on Qt numbering F1 to F24 without gaps: F8 gives 0x70 + 7 = 0x77 (119).
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return 0x70 + (qtKey - Qt::Key_F1);
    for (const KeyPair& k : kKeys)
        if (k.qt == qtKey) return k.vk;
    return 0;
}

int qtKeyFromVirtualKey(int virtualKey)
{
    if (virtualKey >= 0x41 && virtualKey <= 0x5A) return Qt::Key_A + (virtualKey - 0x41);
    if (virtualKey >= 0x70 && virtualKey <= 0x87) return Qt::Key_F1 + (virtualKey - 0x70);
    // Yields the plain digit key, so 0x61 and 0x31 both become Key_1. qtFromShortcut adds the
    // keypad modifier that keeps them apart.
    if (virtualKey >= 0x60 && virtualKey <= 0x69) return Qt::Key_0 + (virtualKey - 0x60);
    // The first row with the code wins: 0xBB returns Key_Equal, not Key_Plus, and 0x0D returns
    // Key_Return, not Key_Enter.
    for (const KeyPair& k : kKeys)
        if (k.vk == virtualKey) return k.qt;
    for (const KeyPair& k : kKeypad)
        if (k.vk == virtualKey) return k.qt;
    return 0;
}

// Modifiers without a bit in the stored format, such as Meta and the keypad flag, are dropped.
int modifierBits(Qt::KeyboardModifiers modifiers)
{
    int bits = 0;
    if (modifiers & Qt::ShiftModifier) bits |= kShift;
    if (modifiers & Qt::ControlModifier) bits |= kCtrl;
    if (modifiers & Qt::AltModifier) bits |= kAlt;
    return bits;
}

int shortcutFromQt(int qtKey, Qt::KeyboardModifiers modifiers)
{
    const int vk = virtualKeyFromQt(qtKey, modifiers & Qt::KeypadModifier);
    // Tested before the modifiers are added; otherwise Ctrl with an unknown key would give 0x4000
    // and pass for a real shortcut.
    if (vk == 0) return 0;
    // The code fits the low byte and the modifiers start at 0x2000, so they cannot overlap:
    // Ctrl+F8 is 0x4000 | 0x77 = 0x4077 (16503).
    return vk | modifierBits(modifiers);
}

int shortcutFromKeyEvent(const QKeyEvent& event) { return shortcutFromQt(event.key(), event.modifiers()); }

QKeyCombination qtFromShortcut(int shortcut)
{
    // Bits 8 to 12 belong to neither key nor modifiers and are ignored.
    const int vk = shortcut & 0xFF;
    const int key = qtKeyFromVirtualKey(vk);
    if (key == 0) return QKeyCombination();
    Qt::KeyboardModifiers mods;
    if (shortcut & kShift) mods |= Qt::ShiftModifier;
    if (shortcut & kCtrl) mods |= Qt::ControlModifier;
    if (shortcut & kAlt) mods |= Qt::AltModifier;
    // Keeps the round trip exact: without the keypad modifier 0x6B would come back as 0xBB.
    if (vk >= 0x60 && vk <= 0x6F) mods |= Qt::KeypadModifier;
    return QKeyCombination(mods, Qt::Key(key));
}

QString shortcutText(int shortcut, const QString& none)
{
    const int vk = shortcut & 0xFF;
    // Only the low byte counts, so a value with modifiers but no key, such as 0x4000, also shows
    // as none.
    if (vk == 0) return none;
    const QKeyCombination combo = qtFromShortcut(shortcut);
    QString text;
    if (shortcut & kCtrl) text += QStringLiteral("Ctrl+");
    if (shortcut & kShift) text += QStringLiteral("Shift+");
    if (shortcut & kAlt) text += QStringLiteral("Alt+");
    // A code without a Qt key still shows, by its number.
    if (combo.key() == Qt::Key(0)) return text + QStringLiteral("Key ") + QString::number(vk);
    // Only the bare key is passed, because the modifier prefix is already in the text.
    QString name = QKeySequence(combo.key()).toString(QKeySequence::PortableText);
    // Tells 0x61 ("Num 1") from 0x31 ("1").
    if (vk >= 0x60 && vk <= 0x6F) name = QStringLiteral("Num ") + name;
    return text + name;
}

} // namespace ChartKeys
