#pragma once

#include <QIcon>
#include <QPixmap>

// The terminal's own pictures, drawn in code so they stay sharp at any scale.
namespace Pictures {
enum class Glyph { Lock, About, Exit, Chart, ResetLayout, TradeSetting, Password, Help, Account, Style };
QIcon appIcon();
QIcon glyph(Glyph g);
// Network state: connected (green) or disconnected (red).
QIcon netState(bool connected);
// The login dialog's banner, `width` pixels wide.
QPixmap loginBanner(int width, int height);
} // namespace Pictures
