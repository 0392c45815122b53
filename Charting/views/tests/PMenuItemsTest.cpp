#include "PMenuItems.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include <memory>

namespace {

QAction* addNamedItem(QMenu* menu, const char* name)
{
    QAction* a = menu->addAction(QString::fromLatin1(name));
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

class MenuItems : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = std::make_unique<QMenu>();
        sub = root->addMenu(QStringLiteral("sub"));
        sub->setObjectName(QStringLiteral("Sub"));
        sub->menuAction()->setObjectName(QStringLiteral("Sub"));
        top = addNamedItem(root.get(), "Top");
        deep = addNamedItem(sub, "Deep");
        items.SetRoot(root.get());
    }

    std::unique_ptr<QMenu> root;
    QMenu* sub = nullptr;
    QAction* top = nullptr;
    QAction* deep = nullptr;
    PMenuItems items;
};

} // namespace

TEST_F(MenuItems, FindsItemsAtAnyDepthAndTheSubmenusOwnItem)
{
    for (int pass = 0; pass < 2; ++pass) { // searched, then remembered
        EXPECT_EQ(items.Find(QStringLiteral("Top")), top);
        EXPECT_EQ(items.Find(QStringLiteral("Deep")), deep);
        EXPECT_EQ(items.Find(QStringLiteral("Sub")), sub->menuAction());
        EXPECT_EQ(items.Find(QStringLiteral("None")), nullptr);
    }
}

TEST_F(MenuItems, FollowsItemsThatGoAreRenamedMoveOrComeLater)
{
    ASSERT_EQ(items.Find(QStringLiteral("Deep")), deep);
    ASSERT_EQ(items.Find(QStringLiteral("Top")), top);
    ASSERT_EQ(items.Find(QStringLiteral("Later")), nullptr);

    delete deep;
    EXPECT_EQ(items.Find(QStringLiteral("Deep")), nullptr);
    QAction* again = addNamedItem(sub, "Deep");
    EXPECT_EQ(items.Find(QStringLiteral("Deep")), again);

    top->setObjectName(QStringLiteral("Renamed"));
    EXPECT_EQ(items.Find(QStringLiteral("Top")), nullptr);
    EXPECT_EQ(items.Find(QStringLiteral("Renamed")), top);

    QMenu elsewhere;
    again->setParent(&elsewhere);
    EXPECT_EQ(items.Find(QStringLiteral("Deep")), nullptr);

    QAction* later = addNamedItem(sub, "Later");
    EXPECT_EQ(items.Find(QStringLiteral("Later")), later);

    root.reset();
    EXPECT_EQ(items.Find(QStringLiteral("Later")), nullptr);
}
