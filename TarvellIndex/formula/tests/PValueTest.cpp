/*
 * Covers the value type and the helpers around it. A value points to a typed object that copies
 * share until a setter gives one of them a new object, and typed reads throw instead of
 * converting. The remaining tests cover string conversion between wide and narrow text and the
 * singleton that holds the module folder.
 */
#include "FormulaTestUtil.h"
#include "PModulePath.h"
#include "PTString.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

using namespace formula_test;

namespace {

// Turns the outcome into one string, so a single comparison checks both that the call threw and
// what the message says. Exceptions of other types pass through and fail the test.
std::string mismatchText(const std::function<void()>& f)
{
    try {
        f();
    } catch (const wkl::PTextError& e) {
        return e.what();
    }
    return "no exception";
}

TEST(PValue, CopySharesUntilASetterReplacesTheObject)
{
    PValue first(3);
    PValue copy = first;
    EXPECT_EQ(first.GetObjectPtr(), copy.GetObjectPtr());
    first.SetInt(9);
    EXPECT_EQ(copy.GetInt(), 3);
    EXPECT_EQ(first.GetInt(), 9);

    PValue s = series({1, 2});
    PValue sCopy = s;
    // The push goes into an array that s alone now holds, so sCopy still has its two points.
    s.NewPointArray().push_back({5, 5});
    EXPECT_EQ(sCopy.GetPointArray().size(), 2u);
    const PValue& same = copy; // assignment to itself keeps the value
    copy = same;
    EXPECT_EQ(copy.GetInt(), 3);
}

TEST(PValue, TypedReadsThrowTypeMismatch)
{
    PValue empty;
    EXPECT_EQ(empty.GetTypeInfo(), typeid(void));
    EXPECT_EQ(mismatchText([&] { (void)empty.GetInt(); }), "type mismatch");
    PValue i(2);
    EXPECT_EQ(mismatchText([&] { (void)i.GetFloat(); }), "type mismatch");
    EXPECT_EQ(mismatchText([&] { (void)i.GetPointArray(); }), "type mismatch");
    // GetAsFloat accepts an int, unlike GetFloat above, but still refuses a flag.
    EXPECT_EQ(i.GetAsFloat(), 2.0f);
    EXPECT_TRUE(i.IsInt());
    PValue b = flag(true);
    EXPECT_EQ(mismatchText([&] { (void)b.GetAsFloat(); }), "type mismatch");
    EXPECT_EQ(mismatchText([&] { PTypeFactory<int>::Instance()->CreateCopy(b.GetObjectPtr()); }), "type mismatch");
}

TEST(PValue, SetTypeAndCompareType)
{
    PValue v(1.5f);
    v.SetType(nullptr);
    EXPECT_TRUE(v.IsEmpty());
    // Setting a type on an empty value gives it that type's default, here false.
    v.SetType(PTypeFactory<bool>::Instance());
    EXPECT_TRUE(v.IsBool());
    EXPECT_FALSE(v.GetBool());

    PValue a(1);
    PValue b(2);
    PValue f(2.0f);
    // CompareType gives 1 for the very same object, 0 for another object of the same type, and -1
    // for null or a different type.
    EXPECT_EQ(a.GetObjectPtr()->CompareType(nullptr), -1);
    EXPECT_EQ(a.GetObjectPtr()->CompareType(a.GetObjectPtr()), 1);
    EXPECT_EQ(a.GetObjectPtr()->CompareType(b.GetObjectPtr()), 0);
    EXPECT_EQ(a.GetObjectPtr()->CompareType(f.GetObjectPtr()), -1);
    EXPECT_FALSE(a.GetObjectPtr()->Assign(f.GetObjectPtr()));
    PTypePtr clone = b.GetObjectPtr()->Clone();
    // Writing 1 into the clone must leave b at 2, as a clone shares nothing with its source.
    EXPECT_TRUE(clone->Assign(a.GetObjectPtr()));
    EXPECT_EQ(static_cast<PType_Int*>(clone.Get())->m_value, 1);
    EXPECT_EQ(b.GetInt(), 2);
}

TEST(PStringConvert, NarrowWinsAndWideIsConverted)
{
    PStringConvert none(static_cast<const char*>(nullptr));
    EXPECT_EQ(none.ToAnsi(-1), nullptr);
    PStringConvert wide(L"\u00e9t\u00e9");
    EXPECT_STREQ(static_cast<const char*>(wide), "\xc3\xa9t\xc3\xa9");
    PStringConvert gbk(L"\u4e2d");
    // Code page 936 yields two bytes for this character.
    EXPECT_STREQ(gbk.ToAnsi(936), "\xd6\xd0");
    PTString s("abc");
    EXPECT_EQ(s, "abc");
    EXPECT_TRUE(PTString().empty());
}

TEST(PModulePath, FolderWithTrailingSeparatorAndDefaults)
{
    PModulePath* path = wkl::PSingletonHolder<PModulePath>::Instance();
    ASSERT_FALSE(path->empty());
    EXPECT_EQ(path->back(), '/');
    EXPECT_TRUE(std::filesystem::is_directory(std::string(*path)));
    // The singleton keeps this folder after the test ends, so the default has to be checked first.
    path->SetFolder("/tmp/A/B");
    EXPECT_EQ(*path, "/tmp/A/B/");
    EXPECT_EQ(PModulePath::Folder(), "/tmp/A/B/");
    EXPECT_EQ(PModulePath::File("Chart.ini"), std::filesystem::path("/tmp/A/B/Chart.ini"));
}

} // namespace
