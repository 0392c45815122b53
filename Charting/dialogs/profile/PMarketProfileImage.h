#pragma once

#include "PMarketProfile.h"

#include <QFont>
#include <QGlyphRun>
#include <QImage>
#include <QList>

#include <array>
#include <string>
#include <unordered_map>
#include <vector>

// The drawn market profile: one text line per level, the highest price at the top; the
// price label right-aligned so that it ends at the label width, then the letters in
// 10-pixel columns, each centred in its column. White background, black text. Used
// from the thread that owns the window (it keeps the labels it has laid out).
class PMarketProfileImage {
public:
    static constexpr int kLetterColumn = 10;

    explicit PMarketProfileImage(const QFont& font);

    // The picture of a computed profile with price labels of `decimals` places (a null
    // image for any other status).
    QImage Draw(const PMarketProfile& profile, int decimals) const;

    // The label of a level price: fixed point, locale-free, 0 to 10 places.
    static std::string Label(double price, int decimals);
    int LineHeight() const { return m_lineHeight; }

private:
    // A price label laid out in the font: its width, its glyphs and, when its ink keeps
    // within kMargin of its box, the rows of its line as drawn on white (else empty).
    static constexpr int kMargin = 4;
    struct Box {
        int top = 0; // rows [top, bottom), columns [left, right); empty when top >= bottom
        int bottom = 0;
        int left = 0;
        int right = 0;
    };
    struct Caption {
        QList<QGlyphRun> runs;
        qreal ascent = 0;
        int width = 0;
        std::vector<QRgb> strip; // (width + 2 kMargin) x line height
        Box ink;                 // where the strip is not white
    };
    const Caption& caption(const std::string& text) const;

    QFont m_font;
    int m_lineHeight;
    std::array<QImage, 26> m_glyphs;
    std::array<int, 26> m_offsets{};
    std::array<std::vector<QRgb>, 26> m_cells; // letters that fit: their whole column (else empty)
    bool m_stripsFit = true; // no letter reaches back into a label's right margin
    bool m_bandFits = true;  // no letter reaches past the columns beside its own
    mutable std::unordered_map<std::string, Caption> m_captions;
    // The labels of the last ladder drawn (they point into m_captions, which is emptied
    // only when a new ladder is laid out) and the widest of them.
    struct Ladder {
        double minPrice = 0;
        double tick = 0;
        int decimals = -1;
        int width = 0;
        std::vector<const Caption*> labels;
    };
    mutable Ladder m_ladder;
};
