#pragma once

#include <QColor>
#include <QImage>

// Pictures drawn by the controls, by resource id.
//  - Program pictures: the running program supplies them (the terminal registers its
//    fall arrow 311, rise arrow 312 and combo arrow 313). A missing one draws nothing.
//  - Library pictures: the controls' own artwork (check boxes 2338/2339, the quote
//    tile's background, blocks, arrows and buttons), drawn in code on first use.
namespace glenta {

inline constexpr int IDB_FALL_ARROW = 311;
inline constexpr int IDB_RISE_ARROW = 312;
inline constexpr int IDB_COMBO_ARROW = 313;

inline constexpr int IDB_CHECKED = 2338;
inline constexpr int IDB_UNCHECKED = 2339;

inline constexpr int IDB_TILE_BACKGROUND = 2321;
inline constexpr int IDB_TILE_BACKGROUND_FOCUSED = 2322;
inline constexpr int IDB_BLOCK_NEUTRAL = 2323;
inline constexpr int IDB_BLOCK_RISE = 2324;
inline constexpr int IDB_DOCK_NORMAL = 2325;
inline constexpr int IDB_DOCK_HOVER = 2326;
inline constexpr int IDB_DOCK_PRESSED = 2327;
inline constexpr int IDB_ARROW_FALL = 2328;
inline constexpr int IDB_MENU_NORMAL = 2329;
inline constexpr int IDB_MENU_HOVER = 2330;
inline constexpr int IDB_MENU_PRESSED = 2331;
inline constexpr int IDB_BLOCK_FALL = 2334;
inline constexpr int IDB_ARROW_RISE = 2335;

// Thread-safe registry of the program's pictures.
void RegisterProgramPicture(int id, const QImage& image);
void ClearProgramPictures();
QImage ProgramPicture(int id); // null image when missing

// The library's own pictures (null for an unknown id).
QImage LibraryPicture(int id);

// The picture with every pixel of the transparent colour made transparent.
QImage WithTransparentColour(const QImage& image, QColor transparent);

} // namespace glenta
