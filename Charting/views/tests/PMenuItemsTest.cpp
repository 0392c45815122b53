#include "PMenuItems.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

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

// Late items: a lookup that misses runs the waiting makers its name matches, in the
// order they were added, until the name is found; each runs once; Complete runs the rest.
TEST_F(MenuItems, LateItemsAreMadeInOrderByTheFirstLookupThatNeedsThem)
{
    struct Case {
        const char* first; // the first lookup ("" for Complete)
        bool found;
        std::vector<std::string> made; // the makers run by it
    };
    const Case cases[] = {
        {"Top", true, {}},                                  // there already: nothing made
        {"Plain", true, {"plain"}},                         // the maker for any name
        {"IdxOne", true, {"plain", "idx"}},                 // the one before it first
        {"IdxNone", false, {"plain", "idx"}},               // every maker it matches, in vain
        {"Nothing", false, {"plain"}},                      // not the prefixed one
        {"", true, {"plain", "idx"}},                       // Complete
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        QMenu menu;
        QMenu* group = menu.addMenu(QStringLiteral("group"));
        addNamedItem(&menu, "Top");
        PMenuItems late;
        late.SetRoot(&menu);
        std::vector<std::string> made;
        late.AddLateItems(QString(), [&] {
            made.push_back("plain");
            addNamedItem(&menu, "Plain");
            // A maker may look items up itself.
            EXPECT_EQ(late.Find(QStringLiteral("Top")), menu.findChild<QAction*>(QStringLiteral("Top")));
        });
        late.AddLateItems(QStringLiteral("Idx"), [&] {
            made.push_back("idx");
            ASSERT_NE(nullptr, menu.findChild<QAction*>(QStringLiteral("Plain"))); // after the first
            addNamedItem(group, "IdxOne");
        });
        if (*c.first == '\0') {
            late.Complete();
        } else {
            EXPECT_EQ(c.found, late.Find(QString::fromLatin1(c.first)) != nullptr);
            EXPECT_EQ(nullptr, late.FindMade(QStringLiteral("Missing")));
        }
        EXPECT_EQ(c.made, made);
        // The rest made once by a miss and Complete, never twice.
        late.Find(QStringLiteral("NoSuchItem"));
        late.Complete();
        EXPECT_EQ(2u, made.size());
        EXPECT_NE(nullptr, late.FindMade(QStringLiteral("IdxOne")));
        EXPECT_NE(nullptr, late.FindMade(QStringLiteral("Plain")));
    }
}

// The root menu and its items are made by the first lookup or Root, once; FindMade
// makes neither.
TEST_F(MenuItems, TheRootIsMadeWhenFirstNeededAndFindMadeNeverMakes)
{
    QMenu owner;
    QMenu* made = nullptr;
    int roots = 0;
    int runs = 0;
    PMenuItems late;
    late.SetLateRoot([&] {
        ++roots;
        made = new QMenu(&owner);
        return made;
    });
    late.AddLateItems(QString(), [&] {
        ++runs;
        addNamedItem(made, "Later");
    });
    EXPECT_EQ(nullptr, late.FindMade(QStringLiteral("Later")));
    EXPECT_EQ(0, roots);
    EXPECT_EQ(0, runs);
    QAction* later = late.Find(QStringLiteral("Later"));
    ASSERT_NE(nullptr, later);
    EXPECT_EQ(1, roots);
    EXPECT_EQ(1, runs);
    EXPECT_EQ(made, late.Root());
    EXPECT_EQ(later, late.FindMade(QStringLiteral("Later")));
    EXPECT_EQ(1, roots);

    PMenuItems rootFirst;
    rootFirst.SetLateRoot([&] {
        ++roots;
        return new QMenu(&owner);
    });
    QMenu* root = rootFirst.Root();
    ASSERT_NE(nullptr, root);
    EXPECT_EQ(root, rootFirst.Root());
    EXPECT_EQ(2, roots);
    EXPECT_TRUE(root->actions().isEmpty());
}
