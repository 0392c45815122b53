#include "PMarketProfileImage.h"

#include <platform/base/Numbers.h>

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <array>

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
        m_glyphs[std::size_t(i)] = std::move(glyph);
        m_offsets[std::size_t(i)] = (kLetterColumn - w) / 2;
    }
}

std::string PMarketProfileImage::Label(double price, int decimals)
{
    return platform::formatFixed(price, std::clamp(decimals, 0, 10));
}

QImage PMarketProfileImage::Draw(const PMarketProfile& profile, int decimals) const
{
    if (profile.status != PMarketProfile::Status::Computed || profile.LevelCount() == 0) return QImage();
    const QFontMetrics fm(m_font);
    const int levels = profile.LevelCount();

    std::vector<QString> labels(static_cast<std::size_t>(levels));
    std::vector<int> labelWidths(static_cast<std::size_t>(levels));
    int labelWidth = 0;
    for (int i = 0; i < levels; ++i) {
        labels[std::size_t(i)] = QString::fromStdString(Label(profile.LevelPrice(i), decimals));
        labelWidths[std::size_t(i)] = fm.horizontalAdvance(labels[std::size_t(i)]);
        labelWidth = std::max(labelWidth, labelWidths[std::size_t(i)]);
    }
    const int width = profile.MaxLetterCount() * kLetterColumn + labelWidth + kLetterColumn;
    const int height = levels * m_lineHeight;

    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(m_font);
    painter.setPen(Qt::black);

    const int ascent = fm.ascent();
    for (int row = 0; row < levels; ++row) {
        const int level = levels - 1 - row; // the highest price at the top
        const int top = row * m_lineHeight;
        painter.drawText(labelWidth - labelWidths[std::size_t(level)], top + ascent, labels[std::size_t(level)]);
        const std::string& letters = profile.letters[std::size_t(level)];
        for (std::size_t j = 0; j < letters.size(); ++j) {
            const int index = std::clamp(letters[j] - 'A', 0, 25);
            const int x = labelWidth + kLetterColumn + kLetterColumn * int(j) + m_offsets[std::size_t(index)];
            painter.drawImage(x, top, m_glyphs[std::size_t(index)]);
        }
    }
    return image;
}
