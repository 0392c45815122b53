#include "GlentaCtrl/GlentaFonts.h"
#include "GlentaCtrl/GlentaListCtrl.h"
#include "GlentaCtrl/GlentaTreeListCtrl.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

using namespace glenta;

// A font height is the character cell: ascent plus descent come to the height asked for
// (Qt's pixel size is the smaller em).
TEST(GlentaFonts, HeightIsTheCharacterCell)
{
    for (int height : {12, 18, 20, 22, 48}) {
        const QFont font = CellHeightFont(QStringLiteral("Arial"), height);
        const QFontMetricsF metrics(font);
        EXPECT_NEAR(metrics.ascent() + metrics.descent(), height, 1.0) << height;
        EXPECT_LT(font.pixelSize(), height) << height;
        EXPECT_TRUE(font.bold());
    }
    EXPECT_GE(CellHeightFont(QStringLiteral("Arial"), 0).pixelSize(), 1);
}

TEST(GlentaFonts, ListAndTreeShareTheirFont)
{
    CGlentaListCtrl list;
    CGlentaTreeListCtrl tree;
    EXPECT_EQ(tree.GetFont().family(), list.GetFont().family());
    EXPECT_EQ(tree.GetFont().pixelSize(), list.GetFont().pixelSize());
    EXPECT_EQ(tree.GetFont().bold(), list.GetFont().bold());
    EXPECT_EQ(list.GetFont().family(), ListFont().family());
}
