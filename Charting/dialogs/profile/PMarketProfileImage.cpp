#include "PMarketProfileImage.h"

#include <platform/base/Numbers.h>

#include <QFontMetrics>
#include <QGlyphRun>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

PMarketProfileImage::PMarketProfileImage(const QFont& font)
    : m_font(font), m_lineHeight(std::max(1, QFontMetrics(font).height()))
{
    // Each letter is drawn once into a small picture that Draw copies into
    // its cells (a profile holds up to 26 letters on each level). A letter is centred in
    // its column (division toward zero, so one wider than the column starts left of it).
    const QFontMetrics fm(font);
    for (int i = 0; i < 26; ++i) {
        const QString letter(QChar('A' + i));
        const int w = std::max(1, fm.horizontalAdvance(letter));
        // A letter that fits its column may bring its white background along (a plain
        // copy); a wider one overlaps its neighbours and must be transparent.
        const bool fits = w <= kLetterColumn;
        QImage glyph(w, m_lineHeight, fits ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
        glyph.fill(fits ? QColor(Qt::white) : QColor(Qt::transparent));
        QPainter g(&glyph);
        g.setFont(font);
        g.setPen(Qt::black);
        g.drawText(0, fm.ascent(), letter);
        g.end();
        m_offsets[std::size_t(i)] = (kLetterColumn - w) / 2;
        if (fits) {
            // The whole column as it ends up: white, the letter at its offset.
            std::vector<QRgb>& cell = m_cells[std::size_t(i)];
            cell.assign(std::size_t(kLetterColumn * m_lineHeight), qRgb(255, 255, 255));
            for (int y = 0; y < m_lineHeight; ++y)
                std::memcpy(cell.data() + y * kLetterColumn + m_offsets[std::size_t(i)],
                            glyph.constScanLine(y), std::size_t(w) * sizeof(QRgb));
        }
        m_glyphs[std::size_t(i)] = std::move(glyph);
        // A letter wider than its column starts left of it: label margins must stay clear of it.
        m_stripsFit = m_stripsFit && kLetterColumn + m_offsets[std::size_t(i)] > kMargin;
        // A letter that reaches no further than the columns beside its own can be drawn
        // after the copied ones and still land on them as it would in column order.
        m_bandFits = m_bandFits && m_offsets[std::size_t(i)] >= -kLetterColumn
                     && m_offsets[std::size_t(i)] + w <= 2 * kLetterColumn;
    }
}

std::string PMarketProfileImage::Label(double price, int decimals)
{
    return platform::formatFixed(price, std::clamp(decimals, 0, 10));
}

const PMarketProfileImage::Caption& PMarketProfileImage::caption(const std::string& text) const
{
    // A label is laid out once, the first time it is drawn: its width places it and its
    // glyphs draw it. Redrawing a profile meets the same prices again; the table is
    // emptied (by Draw, between pictures) when it grows large, so new prices cannot
    // make it grow without end.
    if (auto it = m_captions.find(text); it != m_captions.end())
        return it->second;
    QTextLayout layout(QString::fromStdString(text), m_font);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    Caption c;
    c.width = qRound(line.horizontalAdvance());
    c.ascent = line.ascent();
    c.runs = layout.glyphRuns();

    // The label as it lands on the white picture, kMargin pixels of white around it,
    // drawn at the same fraction of a pixel. It is kept (its line's rows, margins
    // included) when its ink stays inside: every pixel of the outermost columns and of
    // the rows above and below its line white. Otherwise it is drawn from its glyphs.
    const int w = c.width + 2 * kMargin;
    QImage strip(w, m_lineHeight + 2 * kMargin, QImage::Format_RGB32);
    strip.fill(Qt::white);
    {
        QPainter p(&strip);
        p.setPen(Qt::black);
        const QPointF origin(kMargin, kMargin + QFontMetrics(m_font).ascent() - c.ascent);
        for (const QGlyphRun& run : c.runs)
            p.drawGlyphRun(origin, run);
    }
    const QRgb white = qRgb(255, 255, 255);
    bool inside = true;
    for (int y = 0; y < strip.height() && inside; ++y) {
        const QRgb* pixels = reinterpret_cast<const QRgb*>(strip.constScanLine(y));
        if (y < kMargin || y >= kMargin + m_lineHeight) {
            inside = std::all_of(pixels, pixels + w, [&](QRgb px) { return px == white; });
        } else {
            inside = pixels[0] == white && pixels[w - 1] == white;
        }
    }
    if (inside) {
        c.strip.resize(std::size_t(w) * std::size_t(m_lineHeight));
        for (int y = 0; y < m_lineHeight; ++y)
            std::memcpy(c.strip.data() + std::size_t(y) * std::size_t(w), strip.constScanLine(kMargin + y),
                        std::size_t(w) * sizeof(QRgb));
        // The box around its ink: the strip is white outside it.
        c.ink = Box{m_lineHeight, 0, w, 0};
        for (int y = 0; y < m_lineHeight; ++y)
            for (int x = 0; x < w; ++x)
                if (c.strip[std::size_t(y) * std::size_t(w) + std::size_t(x)] != white)
                    c.ink = Box{std::min(c.ink.top, y), std::max(c.ink.bottom, y + 1), std::min(c.ink.left, x),
                                std::max(c.ink.right, x + 1)};
    }
    return m_captions.emplace(text, std::move(c)).first->second;
}

QImage PMarketProfileImage::Draw(const PMarketProfile& profile, int decimals) const
{
    if (profile.status != PMarketProfile::Status::Computed || profile.LevelCount() == 0) return QImage();
    const QFontMetrics fm(m_font);
    const int levels = profile.LevelCount();

    // The labels of the ladder: the same prices as last time (a window drawn again with
    // the same range and tick) keep the labels they were given.
    Ladder& ladder = m_ladder;
    if (ladder.minPrice != profile.minPrice || ladder.tick != profile.tick || ladder.decimals != decimals
        || ladder.labels.size() != std::size_t(levels)) {
        constexpr std::size_t kMaxCaptions = 4096;
        if (m_captions.size() + std::size_t(levels) > kMaxCaptions)
            m_captions.clear();
        ladder.labels.resize(std::size_t(levels));
        ladder.width = 0;
        for (int i = 0; i < levels; ++i) {
            ladder.labels[std::size_t(i)] = &caption(Label(profile.LevelPrice(i), decimals));
            ladder.width = std::max(ladder.width, ladder.labels[std::size_t(i)]->width);
        }
        ladder.minPrice = profile.minPrice;
        ladder.tick = profile.tick;
        ladder.decimals = decimals;
    }
    const std::vector<const Caption*>& labels = ladder.labels;
    const int labelWidth = ladder.width;
    const int width = profile.MaxLetterCount() * kLetterColumn + labelWidth + kLetterColumn;
    const int height = levels * m_lineHeight;
    const int labelEnd = labelWidth + kLetterColumn; // the label and the gap before the letters

    // Every pixel of the picture is written once: a band copied whole or, on a level whose
    // label is drawn from its glyphs, white or a letter column copied whole, then the
    // label and the letters that are drawn rather than copied.
    QImage image(width, height, QImage::Format_RGB32);
    uchar* const bits = image.bits(); // written here directly, beside the painter
    const qsizetype stride = image.bytesPerLine();
    // A level whose label is copied is built in a band of one text line that stays in the
    // cache and is then copied into the picture whole. Neighbouring levels mostly hold the
    // same letters, so the band keeps what the level before left in it and only the
    // columns that differ are written again.
    QImage band(width, m_lineHeight, QImage::Format_RGB32);
    uchar* const bandBits = band.bits();
    QPainter painter(&image);
    painter.setPen(Qt::black);
    QPainter bandPainter(&band);
    const QRgb white = qRgb(255, 255, 255);
    const int columns = profile.MaxLetterCount();
    std::vector<char> copied(std::size_t(columns) + 1);
    std::vector<std::pair<int, int>> whiteRuns;
    whiteRuns.reserve(std::size_t(columns) + 1);

    // What each band column holds: a copied letter (its index), white, or unknown.
    constexpr int kWhite = -1;
    constexpr int kUnknown = -2;
    std::vector<int> held(std::size_t(columns), kUnknown);
    bool labelAreaWhite = false; // the band's label area is white outside the last label
    int heldLeft = 0;            // where the band's last label starts, and its width
    int heldWidth = 0;
    Box heldInk;                              // the ink of the band's last label (in its strip)
    const std::string* heldLetters = nullptr; // the letters the band's columns show
    bool lettersHeld = false; // they show them as drawn, and none reached out of its columns

    auto fillWhite = [&](uchar* base, int begin, int end) {
        for (int y = 0; y < m_lineHeight; ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(base + qsizetype(y) * stride);
            std::fill(line + begin, line + end, white);
        }
    };
    auto copyCell = [&](uchar* base, int column, std::size_t index) {
        const QRgb* src = m_cells[index].data();
        uchar* dst = base + qsizetype(column) * qsizetype(sizeof(QRgb));
        for (int y = 0; y < m_lineHeight; ++y, src += kLetterColumn, dst += stride)
            std::memcpy(dst, src, kLetterColumn * sizeof(QRgb));
    };
    auto copyStrip = [&](uchar* base, const Caption& l) {
        // The label's rows copied in; the picture is white where its margins land (no
        // letter reaches back that far), and what falls left of it is cut off as the
        // painter's clip would.
        const int w = l.width + 2 * kMargin;
        const int left = labelWidth - l.width - kMargin;
        const int skip = std::max(0, -left);
        const QRgb* src = l.strip.data() + skip;
        uchar* dst = base + qsizetype(left + skip) * qsizetype(sizeof(QRgb));
        for (int y = 0; y < m_lineHeight; ++y, src += w, dst += stride)
            std::memcpy(dst, src, std::size_t(w - skip) * sizeof(QRgb));
    };

    const int ascent = fm.ascent();
    for (int row = 0; row < levels; ++row) {
        const int level = levels - 1 - row; // the highest price at the top
        const int top = row * m_lineHeight;
        const std::string& letters = profile.letters[std::size_t(level)];
        auto letterIndex = [&](std::size_t j) { return std::size_t(std::clamp(letters[j] - 'A', 0, 25)); };
        // A letter that fits is its whole white column, copied; one after a letter wider
        // than its column is drawn over what that one left.
        auto markCopied = [&] {
            bool afterWide = false;
            for (std::size_t j = 0; j < std::size_t(columns); ++j) {
                const bool present = j < letters.size();
                const bool wide = present && m_cells[letterIndex(j)].empty();
                copied[j] = present && !wide && !afterWide;
                afterWide = wide;
            }
        };
        const Caption& l = *labels[std::size_t(level)];
        if (level > 0) // the next label, read while this level is written
            __builtin_prefetch(labels[std::size_t(level - 1)]);
        if (!l.strip.empty() && m_stripsFit && m_bandFits) {
            const int left = labelWidth - l.width - kMargin;
            const int w = l.width + 2 * kMargin;
            if (!labelAreaWhite || left != heldLeft || w != heldWidth) {
                fillWhite(bandBits, 0, labelEnd);
                labelAreaWhite = true;
                heldLeft = left;
                heldWidth = w;
                heldInk = Box{};
            }
            // The label over the one before at the same place: the rows and columns where
            // either has ink, taken from this one (white outside its ink). What falls left
            // of the picture is cut off as the painter's clip would.
            const Box box = heldInk.top >= heldInk.bottom ? l.ink
                            : l.ink.top >= l.ink.bottom  ? heldInk
                                                         : Box{std::min(heldInk.top, l.ink.top),
                                                               std::max(heldInk.bottom, l.ink.bottom),
                                                               std::min(heldInk.left, l.ink.left),
                                                               std::max(heldInk.right, l.ink.right)};
            const int boxLeft = std::max(box.left, -left);
            for (int y = box.top; y < box.bottom && boxLeft < box.right; ++y)
                std::memcpy(bandBits + qsizetype(y) * stride + qsizetype(left + boxLeft) * qsizetype(sizeof(QRgb)),
                            l.strip.data() + std::size_t(y) * std::size_t(w) + std::size_t(boxLeft),
                            std::size_t(box.right - boxLeft) * sizeof(QRgb));
            heldInk = l.ink;
            // A level with the letters of the one before leaves the band's columns as they
            // are (no letter drawn over them reached out of them).
            if (!lettersHeld || *heldLetters != letters) {
                markCopied();
                for (std::size_t j = 0; j < std::size_t(columns); ++j) {
                    const int want = copied[j] ? int(letterIndex(j)) : kWhite;
                    if (held[j] == want) continue;
                    const int column = labelEnd + kLetterColumn * int(j);
                    if (want == kWhite)
                        fillWhite(bandBits, column, column + kLetterColumn);
                    else
                        copyCell(bandBits, column, std::size_t(want));
                    held[j] = want;
                }
                // The letters drawn rather than copied, over the copied ones as before; the
                // columns they reach are written again for the next level with other letters.
                // One reaching into the label's area is drawn again over the next label.
                lettersHeld = true;
                for (std::size_t j = 0; j < letters.size(); ++j) {
                    if (copied[j]) continue;
                    const std::size_t index = letterIndex(j);
                    const int x = labelEnd + kLetterColumn * int(j) + m_offsets[index];
                    bandPainter.drawImage(x, 0, m_glyphs[index]);
                    const int first = std::max(0, (x - labelEnd) / kLetterColumn - 1);
                    const int last = std::min(columns - 1, (x + m_glyphs[index].width() - labelEnd) / kLetterColumn + 1);
                    for (int c = first; c <= last; ++c)
                        held[std::size_t(c)] = kUnknown;
                    if (x < labelEnd) {
                        labelAreaWhite = false;
                        lettersHeld = false;
                    }
                }
                heldLetters = &letters;
            }
            std::memcpy(bits + qsizetype(top) * stride, bandBits, std::size_t(stride) * std::size_t(m_lineHeight));
            continue;
        }
        markCopied();
        // White everywhere else: the label's area and the gap, then runs of columns; the
        // runs are found once for the level and filled on each of its rows.
        whiteRuns.clear();
        int from = 0; // start of the white run
        for (int j = 0; j <= columns; ++j) {
            const int column = labelEnd + kLetterColumn * j;
            if (j == columns || copied[std::size_t(j)]) {
                if (column > from)
                    whiteRuns.emplace_back(from, column);
                from = column + kLetterColumn;
            }
        }
        uchar* const base = bits + qsizetype(top) * stride;
        for (const auto& [begin, end] : whiteRuns)
            fillWhite(base, begin, end);
        if (!l.strip.empty() && m_stripsFit) {
            copyStrip(base, l);
        } else {
            const QPointF origin(labelWidth - l.width, top + ascent - l.ascent);
            for (const QGlyphRun& run : l.runs)
                painter.drawGlyphRun(origin, run);
        }
        for (std::size_t j = 0; j < letters.size(); ++j) {
            const std::size_t index = letterIndex(j);
            const int column = labelEnd + kLetterColumn * int(j);
            if (copied[j])
                copyCell(base, column, index);
            else
                painter.drawImage(column + m_offsets[index], top, m_glyphs[index]);
        }
    }
    return image;
}
