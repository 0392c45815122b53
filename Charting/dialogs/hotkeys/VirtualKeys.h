#pragma once

#include <Qt>
#include <QKeyCombination>
#include <QString>

class QKeyEvent;

// Shortcut values as "Chart.ini" stores them: a Windows virtual-key code in the low byte,
// plus 0x2000 for Shift, 0x4000 for Ctrl and 0x8000 for Alt (16 bits). This is the one
// table that maps them to and from Qt keys; every hot key of the chart goes through it.
namespace ChartKeys {

inline constexpr int kShift = 0x2000;
inline constexpr int kCtrl = 0x4000;
inline constexpr int kAlt = 0x8000;
inline constexpr int kModifierMask = kShift | kCtrl | kAlt;

// Virtual-key codes the chart names itself.
inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_PRIOR = 0x21; // PgUp
inline constexpr int VK_NEXT = 0x22;  // PgDn
inline constexpr int VK_LEFT = 0x25;
inline constexpr int VK_UP = 0x26;
inline constexpr int VK_RIGHT = 0x27;
inline constexpr int VK_DOWN = 0x28;
inline constexpr int VK_F8 = 0x77;
inline constexpr int VK_F9 = 0x78;
inline constexpr int VK_OEM_PLUS = 0xBB; // the "=" key (187)

// The virtual-key code of a Qt key (Qt::Key_*), 0 when it has none. Keypad digits and
// operators take their numeric-pad codes when `keypad` is set.
int virtualKeyFromQt(int qtKey, bool keypad = false);
// The Qt key of a virtual-key code, 0 when it has none (the unshifted key of the pair).
int qtKeyFromVirtualKey(int virtualKey);

// The modifier bits of a Qt modifier state.
int modifierBits(Qt::KeyboardModifiers modifiers);
// A key with its modifiers as a shortcut value; 0 when the key has no virtual-key code.
int shortcutFromQt(int qtKey, Qt::KeyboardModifiers modifiers);
int shortcutFromKeyEvent(const QKeyEvent& event);
// The Qt key and modifiers of a shortcut value (an empty combination for 0 or an unknown
// code).
QKeyCombination qtFromShortcut(int shortcut);
// How a shortcut is shown to the user: "Ctrl+F8", "Shift+Up"; `none` for 0.
QString shortcutText(int shortcut, const QString& none = QStringLiteral("None"));

} // namespace ChartKeys
