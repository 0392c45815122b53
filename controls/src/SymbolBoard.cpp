/*
 * Keeps the quotes of a board behind one mutex and does the arithmetic for drawing and arranging
 * tiles without touching a widget. receive() stores a field and marks the quote pending; each
 * tick() moves that mark one step and returns the keys to redraw; snapshot() copies a quote out,
 * so painting holds no lock. The free functions work on what they are given and take no lock
 * themselves.
 */
#include "GlentaCtrl/SymbolBoard.h"

#include "GlentaCtrl/NumberCompare.h"

#include <platform/base/Numbers.h>

#include <algorithm>
#include <cmath>

namespace glenta {

QString LastChars(const QString& text, int n)
{
    return text.size() <= n ? text : text.right(n);
}

QString SpreadText(const QString& offer, const QString& bid)
{
    const qsizetype point = offer.indexOf(u'.');
    // The offer alone sets the scale, and the spread counts in units of its next-to-last decimal:
    // 1.23456 against 1.23444 has 5 digits, so 0.00012 * 10^4 gives "1.2".
    const int digits = point < 0 ? 0 : static_cast<int>(offer.size() - point - 1);
    const double spread = std::fabs(TextToDouble(offer) - TextToDouble(bid)) * std::pow(10.0, digits - 1);
    return QString::fromStdString(platform::formatFixed(spread, 1));
}

// Returns 0 when the value was stored, 1 when a bid or offer repeats and nothing is touched, and
// -1 for an unknown field. A repeated price therefore does not restart the flash.
int SetFieldValue(SymbolQuote& quote, int fid, const QString& value)
{
    if (fid < FID_BID || fid > FID_TIME)
        return -1;
    switch (fid) {
    case FID_BID:
        if (value == quote.bid)
            return 1;
        // The difference needs the old bid, so it is taken before the new one overwrites it.
        quote.bidChange = TextToDouble(value) - TextToDouble(quote.bid);
        quote.bid = value;
        break;
    case FID_OFFER:
        if (value == quote.offer)
            return 1;
        quote.offerChange = TextToDouble(value) - TextToDouble(quote.offer);
        quote.offer = value;
        break;
    case FID_HIGH:
        quote.high = value;
        break;
    case FID_LOW:
        quote.low = value;
        break;
    case FID_TIME:
        // The spread is refreshed only here, from the bid and offer stored so far, so both prices
        // should arrive before the time.
        quote.spread = SpreadText(quote.offer, quote.bid);
        quote.time = LastChars(value, 5);
        break;
    default:
        return -1;
    }
    quote.flashCounter = FlashPending;
    return 0;
}

// One change causes two redraws: Pending to Shown draws the change, Shown to Idle clears it. A
// value that arrives in between sets Pending again and restarts the sequence.
bool FlashTick(SymbolQuote& quote)
{
    if (quote.flashCounter == FlashPending) {
        quote.flashCounter = FlashShown;
        return true;
    }
    if (quote.flashCounter == FlashShown) {
        quote.flashCounter = FlashIdle;
        // A side that did not change keeps the direction it showed.
        if (quote.bidChange != 0)
            quote.bidLast = quote.bidChange;
        if (quote.offerChange != 0)
            quote.offerLast = quote.offerChange;
        quote.bidChange = 0;
        quote.offerChange = 0;
        return true;
    }
    return false;
}

PriceParts SplitPrice(const QString& price)
{
    const qsizetype n = price.size();
    PriceParts parts;
    if (n == 0)
        return parts;
    parts.last = price.right(1);
    // "1.23456" splits into head "1.23", big "45" and last "6". The max keeps short prices in
    // range: "12" has no head, big "1" and last "2".
    const qsizetype tailStart = std::max<qsizetype>(0, n - 3);
    parts.head = price.left(tailStart);
    parts.big = price.mid(tailStart, n - 1 - tailStart);
    return parts;
}

BlockLook BlockLookOf(double change)
{
    if (change > 0)
        return BlockLook::Rise;
    if (change < 0)
        return BlockLook::Fall;
    return BlockLook::Neutral;
}

int ArrowOf(double change, double lastDirection)
{
    // The arrow recalls the last direction only while no change is showing.
    if (change != 0 || lastDirection == 0)
        return 0;
    return lastDirection > 0 ? 1 : -1;
}

// SymbolBoardData ------------------------------------------------------------------------

bool SymbolBoardData::add(const QString& key)
{
    std::lock_guard lock(m_mutex);
    SymbolQuote quote;
    quote.key = key;
    // An existing key keeps its quote, because emplace does not overwrite, and the result is
    // false.
    return m_quotes.emplace(key, std::move(quote)).second;
}

bool SymbolBoardData::remove(const QString& key)
{
    std::lock_guard lock(m_mutex);
    return m_quotes.erase(key) != 0;
}

void SymbolBoardData::clear()
{
    std::lock_guard lock(m_mutex);
    m_quotes.clear();
}

bool SymbolBoardData::contains(const QString& key) const
{
    std::lock_guard lock(m_mutex);
    return m_quotes.count(key) != 0;
}

int SymbolBoardData::receive(const QString& key, int fid, const QString& value)
{
    std::lock_guard lock(m_mutex);
    auto it = m_quotes.find(key);
    if (it == m_quotes.end())
        return -1;
    return SetFieldValue(it->second, fid, value);
}

std::vector<QString> SymbolBoardData::tick()
{
    std::vector<QString> redraw;
    std::lock_guard lock(m_mutex);
    for (auto& [key, quote] : m_quotes)
        if (FlashTick(quote))
            redraw.push_back(key);
    return redraw;
}

std::optional<SymbolQuote> SymbolBoardData::snapshot(const QString& key) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_quotes.find(key);
    if (it == m_quotes.end())
        return std::nullopt;
    return it->second;
}

std::size_t SymbolBoardData::size() const
{
    std::lock_guard lock(m_mutex);
    return m_quotes.size();
}

// Layout ---------------------------------------------------------------------------------

TileLayout LayoutTiles(const std::vector<QSize>& dockedSizes, int availableWidth, int scrollY)
{
    TileLayout layout;
    int x = 5;
    int y = 5 - scrollY;
    for (std::size_t i = 0; i < dockedSizes.size(); ++i) {
        const QSize& size = dockedSizes[i];
        layout.positions.emplace_back(x, y);
        // With a width of 500 and tiles 240 wide, the second stands at x = 255 and ends at 495;
        // the third would end at 745, so it starts a new row at x = 5.
        x += size.width() + 10;
        // A new row begins only for a tile that follows and would pass the right edge.
        if (i + 1 < dockedSizes.size() && x + dockedSizes[i + 1].width() > availableWidth) {
            ++layout.rows;
            x = 5;
            y += size.height() + 10;
        }
    }
    // The last tile's height stands for every row, which fits tiles of equal size. The scroll
    // offset does not enter, so the height stays the same while scrolling.
    layout.contentHeight = dockedSizes.empty() ? 10 : (dockedSizes.back().height() + 10) * layout.rows;
    return layout;
}

bool SwapKeys(std::vector<QString>& order, const QString& key1, const QString& key2)
{
    if (key1 == key2)
        return false;
    auto a = std::find(order.begin(), order.end(), key1);
    auto b = std::find(order.begin(), order.end(), key2);
    if (a == order.end() || b == order.end())
        return false;
    std::iter_swap(a, b);
    return true;
}

bool MoveKeyBefore(std::vector<QString>& order, const QString& key, const QString& before)
{
    auto it = std::find(order.begin(), order.end(), key);
    if (it == order.end() || key == before)
        return false;
    order.erase(it);
    // The target is looked up after the erase, which shifts elements and invalidates iterators. If
    // it is not in the list, the key goes to the end.
    auto target = std::find(order.begin(), order.end(), before);
    order.insert(target, key);
    return true;
}

// Without beforeTarget, a key lands on the far side of its target as seen from where it stood: in
// A B C, A dropped on C gives B C A, and C dropped on A gives C A B. With beforeTarget, A on C
// gives B A C. A key not yet in the list is inserted.
bool PlaceKeyAt(std::vector<QString>& order, const QString& key, const QString& target, bool beforeTarget)
{
    if (key == target)
        return false;
    auto self = std::find(order.begin(), order.end(), key);
    auto other = std::find(order.begin(), order.end(), target);
    if (other == order.end())
        return false;
    const bool stoodBefore = self != order.end() && self < other;
    if (self != order.end())
        order.erase(self);
    other = std::find(order.begin(), order.end(), target);
    if (!beforeTarget && stoodBefore)
        ++other;
    order.insert(other, key);
    return true;
}

} // namespace glenta
