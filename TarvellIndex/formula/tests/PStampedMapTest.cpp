// A stamped map gives itself a new stamp on every change of its names and keeps it
// while only values change; a variable reading such a map follows every change of it.
#include "FormulaTestUtil.h"

#include "PStampedMap.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>

using namespace formula_test;

namespace {

using Map = PStampedMap<int>;

struct Operation {
    const char* name;
    std::function<void(Map&)> run;
    bool changesNames;
};

TEST(PStampedMap, EveryChangeOfTheNamesTakesANewStampAndValuesKeepIt)
{
    const std::vector<Operation> operations = {
        {"operator[] of a new name", [](Map& m) { m["d"] = 4; }, true},
        {"operator[] of a held name", [](Map& m) { m["a"] = 9; }, false},
        {"find and write", [](Map& m) { m.find("b")->second = 7; }, false},
        {"try_emplace of a new name", [](Map& m) { m.try_emplace("d", 4); }, true},
        {"try_emplace of a held name", [](Map& m) { m.try_emplace("a", 4); }, false},
        {"insert", [](Map& m) { m.insert({"d", 4}); }, true},
        {"insert of a list", [](Map& m) { m.insert({{"d", 4}, {"e", 5}}); }, true},
        {"insert_or_assign", [](Map& m) { m.insert_or_assign("d", 4); }, true},
        {"emplace", [](Map& m) { m.emplace("d", 4); }, true},
        {"emplace_hint", [](Map& m) { m.emplace_hint(m.end(), "d", 4); }, true},
        {"erase by name", [](Map& m) { m.erase("a"); }, true},
        {"erase by position", [](Map& m) { m.erase(m.begin()); }, true},
        {"extract and insert back", [](Map& m) { m.insert(m.extract("a")); }, true},
        {"clear", [](Map& m) { m.clear(); }, true},
        {"assign a copy", [](Map& m) { m = Map{{"a", 1}}; }, true},
        {"assign a list", [](Map& m) { m = {{"a", 1}}; }, true},
        {"swap", [](Map& m) { Map other{{"x", 1}}; m.swap(other); }, true},
        {"swap by name lookup", [](Map& m) { Map other{{"x", 1}}; using std::swap; swap(m, other); }, true},
        {"merge", [](Map& m) { Map other{{"x", 1}}; m.merge(other); }, true},
    };
    for (const Operation& op : operations) {
        Map map{{"a", 1}, {"b", 2}, {"c", 3}};
        const std::uint64_t before = map.GetStamp();
        op.run(map);
        EXPECT_EQ(map.GetStamp() != before, op.changesNames) << op.name;
    }
}

TEST(PStampedMap, StampsAreNeverGivenTwice)
{
    std::set<std::uint64_t> seen;
    std::optional<Map> map;
    for (int k = 0; k < 50; ++k) {
        map.emplace(); // often at the address of the one before
        EXPECT_TRUE(seen.insert(map->GetStamp()).second);
        Map copy(*map);
        EXPECT_TRUE(seen.insert(copy.GetStamp()).second);
        const std::uint64_t moved = map->GetStamp();
        Map taken(std::move(*map));
        EXPECT_TRUE(seen.insert(taken.GetStamp()).second);
        EXPECT_NE(map->GetStamp(), moved); // the emptied map changed its names too
    }
}

// The variable keeps the entry it found while the map keeps its names; each row changes
// the context (or the changes) in one way and the variable must read what is there now.
TEST(PStampedMap, VariableFollowsTheContextAndTheChangeMarks)
{
    PFuncPtr x(new PVarFunc("X"));
    std::optional<PFuncContext> context;
    context.emplace();
    (*context)["X"] = series({1, 2, 3});
    (*context)["Y"] = series({5});
    PFuncChanges changes{{"X", 2}};
    ASSERT_TRUE(x->Recalculate(*context, false, changes));
    ASSERT_TRUE(x->Recalculate(*context, false, changes));
    EXPECT_EQ(x->GetChangedFrom(), 2);

    // A new value in the same entry.
    (*context)["X"] = series({4});
    ASSERT_TRUE(x->Recalculate(*context, false, changes));
    EXPECT_TRUE(sameValue(*x->GetResult(), series({4})));
    // The entry taken out, then another one of the name put in.
    context->erase("X");
    EXPECT_FALSE(x->Recalculate(*context, false, changes));
    (*context)["X"] = series({6, 7});
    ASSERT_TRUE(x->Recalculate(*context, false, changes));
    EXPECT_TRUE(sameValue(*x->GetResult(), series({6, 7})));
    // The entry out and back through a node handle, with a value set meanwhile.
    auto entry = context->extract("X");
    entry.mapped() = series({8});
    context->insert(std::move(entry));
    ASSERT_TRUE(x->Recalculate(*context, false, changes));
    EXPECT_TRUE(sameValue(*x->GetResult(), series({8})));
    // A new context, likely at the same address, without the name and then with it.
    context.reset();
    context.emplace();
    (*context)["Y"] = series({1});
    EXPECT_FALSE(x->Recalculate(*context, false, changes));
    (*context)["X"] = series({9});
    ASSERT_TRUE(x->Recalculate(*context, false, changes));
    EXPECT_TRUE(sameValue(*x->GetResult(), series({9})));

    // The change marks: a value set in place, the mark removed, new maps at one address.
    ASSERT_TRUE(x->Recalculate(*context, false, changes));
    changes["X"] = 5;
    ASSERT_TRUE(x->Recalculate(*context, false, changes));
    EXPECT_EQ(x->GetChangedFrom(), 5);
    changes.erase("X");
    ASSERT_TRUE(x->Recalculate(*context, false, changes));
    EXPECT_EQ(x->GetChangedFrom(), kUnchanged);
    for (int from = 0; from < 3; ++from) {
        std::optional<PFuncChanges> marks;
        marks.emplace(PFuncChanges{{"X", from}});
        ASSERT_TRUE(x->Recalculate(*context, false, *marks));
        EXPECT_EQ(x->GetChangedFrom(), from);
    }
}

} // namespace
