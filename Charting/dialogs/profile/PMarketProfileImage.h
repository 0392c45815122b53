#pragma once

#include "PMarketProfile.h"

#include <QFont>
#include <QImage>

#include <array>
#include <string>

// The drawn market profile: one text line per level, the highest price at the top; the
// price label right-aligned so that it ends at the label width, then the letters in
// 10-pixel columns, each centred in its column. White background, black text.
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
    QFont m_font;
    int m_lineHeight;
    std::array<QImage, 26> m_glyphs;
    std::array<int, 26> m_offsets{};
};
