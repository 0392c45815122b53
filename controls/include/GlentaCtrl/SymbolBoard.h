#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <map>
#include <mutex>
#include <optional>
#include <vector>

// The quote tiles' data and layout, kept apart from the widgets.
namespace glenta {

// Quote field ids the tiles read.
inline constexpr int FID_BID = 5;
inline constexpr int FID_OFFER = 6;
inline constexpr int FID_HIGH = 7;
inline constexpr int FID_LOW = 8;
inline constexpr int FID_TIME = 47;

// Flash counter: 0 idle, 3 a change waits to be shown, 4 the flash is shown.
inline constexpr int FlashIdle = 0;
inline constexpr int FlashPending = 3;
inline constexpr int FlashShown = 4;

struct SymbolQuote {
    QString key;
    QString high = QStringLiteral("0.0000");
    QString low = QStringLiteral("0.0000");
    QString offer = QStringLiteral("0.0000");
    QString bid = QStringLiteral("0.0000");
    QString spread = QStringLiteral("0.0000");
    QString time = QStringLiteral("00:00:00");
    double bidChange = 0;
    double bidLast = 0; // last direction: > 0 rise, < 0 fall, 0 none yet
    double offerChange = 0;
    double offerLast = 0;
    int flashCounter = FlashIdle;
};

// Applies one quote field: 0 applied, 1 unchanged (same text), -1 ignored field.
int SetFieldValue(SymbolQuote& quote, int fid, const QString& value);
// One 800 ms tick; true when the tile is to be redrawn.
bool FlashTick(SymbolQuote& quote);

// |offer - bid| x 10^(d - 1), d the digits after the point in the offer, as "%.1f".
QString SpreadText(const QString& offer, const QString& bid);
// The last n characters (the whole text when shorter).
QString LastChars(const QString& text, int n);

// A price cut for the tile: "1.23456" -> head "1.23", big "45", last "6".
// Shorter texts never fail: "5" -> "", "", "5"; "45" -> "", "4", "5".
struct PriceParts {
    QString head;
    QString big;
    QString last;
};
PriceParts SplitPrice(const QString& price);

// The display look of a price block.
enum class BlockLook { Neutral, Rise, Fall };
BlockLook BlockLookOf(double change);
// The arrow under a neutral block: +1 rise, -1 fall, 0 none.
int ArrowOf(double change, double lastDirection);

// The board's quotes, guarded by one lock: written by the quote thread, read by the
// timer and the painting on the user-interface thread.
class SymbolBoardData {
public:
    bool add(const QString& key);    // false when the key exists
    bool remove(const QString& key); // false when absent
    void clear();
    bool contains(const QString& key) const;
    // Applies a field to the key's quote; a key without a tile is ignored (-1).
    int receive(const QString& key, int fid, const QString& value);
    // One tick for every quote; returns the keys whose tiles are to be redrawn.
    std::vector<QString> tick();
    std::optional<SymbolQuote> snapshot(const QString& key) const;
    std::size_t size() const;

private:
    mutable std::mutex m_mutex;
    std::map<QString, SymbolQuote> m_quotes;
};

// Tile layout: docked tiles in display order wrap into rows.
struct TileLayout {
    std::vector<QPoint> positions; // one per docked tile
    int rows = 1;
    int contentHeight = 10;
};
TileLayout LayoutTiles(const std::vector<QSize>& dockedSizes, int availableWidth, int scrollY);

// Reordering of the display list (keys in layout order).
// Exchanges two keys' places; false when one is missing or they are equal.
bool SwapKeys(std::vector<QString>& order, const QString& key1, const QString& key2);
// Moves a key to just before another (or to the end when before is empty/missing).
bool MoveKeyBefore(std::vector<QString>& order, const QString& key, const QString& before);
// Docking at a place: the key takes the target's place (after it when the key stood
// before it, else before it); beforeTarget forces "just before the target".
bool PlaceKeyAt(std::vector<QString>& order, const QString& key, const QString& target, bool beforeTarget);

} // namespace glenta
