#include "PMarketProfileImage.h"

#include <platform/base/Numbers.h>

#include <QFontMetrics>
#include <QGlyphRun>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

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
        // The columns to its right that a wider letter reaches into (at least the next).
        if (!fits)
            m_reach[std::size_t(i)] =
                std::max(1, (m_offsets[std::size_t(i)] + w - 1) / kLetterColumn);
        m_glyphs[std::size_t(i)] = std::move(glyph);
        // A letter wider than its column starts left of it: label margins must stay clear of it.
        m_stripsFit = m_stripsFit && kLetterColumn + m_offsets[std::size_t(i)] > kMargin;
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
    }
    return m_captions.emplace(text, std::move(c)).first->second;
}

QImage PMarketProfileImage::Draw(const PMarketProfile& profile, int decimals) const
{
    if (profile.status != PMarketProfile::Status::Computed || profile.LevelCount() == 0) return QImage();
    const QFontMetrics fm(m_font);
    const int levels = profile.LevelCount();

    constexpr std::size_t kMaxCaptions = 4096;
    if (m_captions.size() + std::size_t(levels) > kMaxCaptions)
        m_captions.clear();
    std::vector<const Caption*> labels(static_cast<std::size_t>(levels));
    int labelWidth = 0;
    for (int i = 0; i < levels; ++i) {
        labels[std::size_t(i)] = &caption(Label(profile.LevelPrice(i), decimals));
        labelWidth = std::max(labelWidth, labels[std::size_t(i)]->width);
    }
    const int width = profile.MaxLetterCount() * kLetterColumn + labelWidth + kLetterColumn;
    const int height = levels * m_lineHeight;

    // The picture of the last call is written over when nobody holds it any more (a
    // window that redraws drops its copy first): a large picture costs more to map in
    // fresh than to write.
    if (m_canvas.width() != width || m_canvas.height() != height || !m_canvas.isDetached())
        m_canvas = QImage(width, height, QImage::Format_RGB32);
    QImage& image = m_canvas;
    uchar* const bits = image.bits(); // written here directly, beside the painter
    const qsizetype stride = image.bytesPerLine();
    const QRgb white = qRgb(255, 255, 255);
    const int columns = profile.MaxLetterCount();
    const bool stripLabels = m_stripsFit;
    std::vector<char> copied(std::size_t(columns) + 1);

    // Every pixel is written once, scanline after scanline from left to right: white, the
    // label's rows, letter columns copied whole. Labels and letters that cannot be copied
    // are drawn by the painter afterwards, over white.
    std::optional<QPainter> painter;
    auto paint = [&]() -> QPainter& {
        if (!painter) {
            painter.emplace(&image);
            painter->setPen(Qt::black);
        }
        return *painter;
    };
    const int ascent = fm.ascent();
    for (int row = 0; row < levels; ++row) {
        const int level = levels - 1 - row; // the highest price at the top
        const int top = row * m_lineHeight;
        const std::string& letters = profile.letters[std::size_t(level)];
        auto letterIndex = [&](std::size_t j) { return std::size_t(std::clamp(letters[j] - 'A', 0, 25)); };
        // A letter that fits is its whole white column, copied; one in a column that a
        // letter wider than its own reaches into is drawn after that one, over what it left.
        int covered = 0; // columns ahead still reached by the last wide letter
        for (std::size_t j = 0; j < std::size_t(columns); ++j) {
            const bool present = j < letters.size();
            const bool wide = present && m_cells[letterIndex(j)].empty();
            copied[j] = present && !wide && covered == 0;
            covered = std::max(covered - 1, wide ? m_reach[letterIndex(j)] : 0);
        }
        const Caption& l = *labels[std::size_t(level)];
        // The label's rows, margins included (the picture is white where they land, no
        // letter reaches back that far); what falls left of the picture is cut off as the
        // painter's clip would.
        const bool stripped = !l.strip.empty() && stripLabels;
        const int stripW = l.width + 2 * kMargin;
        const int stripLeft = labelWidth - l.width - kMargin;
        const int skip = std::max(0, -stripLeft);
        for (int y = 0; y < m_lineHeight; ++y) {
            QRgb* const line = reinterpret_cast<QRgb*>(bits + qsizetype(top + y) * stride);
            int x = 0;
            if (stripped) {
                std::fill(line, line + stripLeft + skip, white);
                std::memcpy(line + stripLeft + skip, l.strip.data() + std::size_t(y) * std::size_t(stripW) + skip,
                            std::size_t(stripW - skip) * sizeof(QRgb));
                x = stripLeft + stripW;
            }
            for (int j = 0; j <= columns; ++j) {
                const int column = labelWidth + kLetterColumn + kLetterColumn * j;
                if (j == columns) {
                    std::fill(line + x, line + column, white);
                } else if (copied[std::size_t(j)]) {
                    std::fill(line + x, line + column, white);
                    const QRgb* cell = m_cells[letterIndex(std::size_t(j))].data() + y * kLetterColumn;
                    std::copy(cell, cell + kLetterColumn, line + column);
                    x = column + kLetterColumn;
                }
            }
        }
        if (!stripped) {
            const QPointF origin(labelWidth - l.width, top + ascent - l.ascent);
            for (const QGlyphRun& run : l.runs)
                paint().drawGlyphRun(origin, run);
        }
        for (std::size_t j = 0; j < letters.size(); ++j) {
            if (copied[j])
                continue;
            const std::size_t index = letterIndex(j);
            const int column = labelWidth + kLetterColumn + kLetterColumn * int(j);
            paint().drawImage(column + m_offsets[index], top, m_glyphs[index]);
        }
    }
    if (painter)
        painter->end();
    return image;
}
