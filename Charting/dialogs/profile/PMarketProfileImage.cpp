#include "PMarketProfileImage.h"

#include <platform/base/Numbers.h>

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <array>

PMarketProfileImage::PMarketProfileImage(const QFont& font, int decimals)
    : m_font(font), m_decimals(std::clamp(decimals, 0, 10)), m_lineHeight(std::max(1, QFontMetrics(font).height()))
{
}

std::string PMarketProfileImage::Label(double price) const { return platform::formatFixed(price, m_decimals); }

QImage PMarketProfileImage::Draw(const PMarketProfile& profile) const
{
    if (profile.status != PMarketProfile::Status::Computed || profile.LevelCount() == 0) return QImage();
    const QFontMetrics fm(m_font);
    const int levels = profile.LevelCount();

    std::vector<QString> labels(static_cast<std::size_t>(levels));
    std::vector<int> labelWidths(static_cast<std::size_t>(levels));
    int labelWidth = 0;
    for (int i = 0; i < levels; ++i) {
        labels[std::size_t(i)] = QString::fromStdString(Label(profile.LevelPrice(i)));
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

    // Letter widths and texts once; a letter is centred in its column (division toward
    // zero, so a letter wider than the column starts left of it).
    std::array<QString, 26> letterTexts;
    std::array<int, 26> letterWidths{};
    for (int i = 0; i < 26; ++i) {
        letterTexts[std::size_t(i)] = QString(QChar('A' + i));
        letterWidths[std::size_t(i)] = fm.horizontalAdvance(letterTexts[std::size_t(i)]);
    }
    const int ascent = fm.ascent();
    for (int row = 0; row < levels; ++row) {
        const int level = levels - 1 - row; // the highest price at the top
        const int baseline = row * m_lineHeight + ascent;
        painter.drawText(labelWidth - labelWidths[std::size_t(level)], baseline, labels[std::size_t(level)]);
        const std::string& letters = profile.letters[std::size_t(level)];
        for (std::size_t j = 0; j < letters.size(); ++j) {
            const int index = std::clamp(letters[j] - 'A', 0, 25);
            const int x = labelWidth + kLetterColumn + kLetterColumn * int(j) +
                          (kLetterColumn - letterWidths[std::size_t(index)]) / 2;
            painter.drawText(x, baseline, letterTexts[std::size_t(index)]);
        }
    }
    return image;
}
