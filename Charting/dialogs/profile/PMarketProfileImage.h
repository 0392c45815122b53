#pragma once

#include "PMarketProfile.h"

#include <QFont>
#include <QImage>

// The drawn market profile: one text line per level, the highest price at the top; the
// price label right-aligned so that it ends at the label width, then the letters in
// 10-pixel columns, each centred in its column. White background, black text.
class PMarketProfileImage {
public:
    static constexpr int kLetterColumn = 10;

    // Price labels with `decimals` places (fixed point, locale-free), in `font`.
    PMarketProfileImage(const QFont& font, int decimals);

    // The picture of a computed profile (a null image for any other status).
    QImage Draw(const PMarketProfile& profile) const;

    // The label of a level price.
    std::string Label(double price) const;
    int LineHeight() const { return m_lineHeight; }

private:
    QFont m_font;
    int m_decimals;
    int m_lineHeight;
};
