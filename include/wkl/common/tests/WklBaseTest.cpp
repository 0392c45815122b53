/*
 * Exercises the reference-counting, singleton, must-init, assertion and exception helpers through
 * what a caller can observe. Lifetimes are seen through an `alive` counter that each test owns and
 * passes to its Counted objects, so it must outlive them. Errors are checked by type, text and the
 * source file and line they carry, which are fixed parts of the contract here. Singleton state is
 * static per type and survives a test, so those tests each use a type of their own.
 */
#include <wkl/common/PAssert.h>
#include <wkl/common/PAutoRefCountedPtr.h>
#include <wkl/common/PMustInitObj.h>
#include <wkl/common/PSingletonHolder.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <memory>
#include <thread>
#include <vector>

using wkl::PAutoRefCountedPtr_NonCopyConstructible;

namespace {

// Counts its live instances so the tests can see when destroy() ran.
class Counted : public wkl::PRefCounted {
public:
    explicit Counted(std::atomic<int>& alive) : m_alive(alive) { ++m_alive; }
    ~Counted() override { --m_alive; }

private:
    std::atomic<int>& m_alive;
};

using CountedPtr = PAutoRefCountedPtr_NonCopyConstructible<Counted>;

TEST(PAutoRefCountedPtr, SelfAssignmentLeavesCountAlone)
{
    std::atomic<int> alive{0};
    CountedPtr p(new Counted(alive));
    Counted* raw = p.Get();
    EXPECT_EQ(raw->GetRefCount(), 1);
    // Assigning the pointer already held must not pass through a count of zero, or the object
    // would be deleted while p still refers to it.
    p = raw;
    CountedPtr& same = p;
    p = same;
    EXPECT_EQ(raw->GetRefCount(), 1);
    EXPECT_EQ(alive, 1);
}

TEST(PAutoRefCountedPtr, SharingAndLastReleaseDestroys)
{
    std::atomic<int> alive{0};
    CountedPtr a(new Counted(alive));
    {
        CountedPtr b(a);
        CountedPtr c;
        c = b;
        // One reference each for a, b and c; leaving the block drops two of them, which gives the
        // 1 expected below.
        EXPECT_EQ(a->GetRefCount(), 3);
    }
    EXPECT_EQ(a->GetRefCount(), 1);
    a = nullptr;
    EXPECT_TRUE(a == nullptr);
    EXPECT_EQ(alive, 0);
}

TEST(PAutoRefCountedPtr, NullAccessorsRaiseWithTheirLines)
{
    CountedPtr p;
    // Runs one accessor and returns the line its exception carries, or -1 when nothing was thrown,
    // so a missing exception also fails the comparison.
    auto lineOf = [](auto&& call) {
        try {
            call();
        } catch (const wkl::XNullPointer& e) {
            EXPECT_EQ(e.GetSourceFile(), "..\\..\\..\\include\\wkl\\common\\PAutoRefCountedPtr");
            EXPECT_STREQ(e.what(), "_WKL_API XNullPointer");
            return e.GetSourceLine();
        }
        return -1;
    };
    // The exception comes from the arrow operator, so GetRefCount is never entered. The four
    // expected lines differ, which shows which accessor raised.
    EXPECT_EQ(lineOf([&] { (void)p->GetRefCount(); }), 242);
    EXPECT_EQ(lineOf([&] { (void)p.Get(); }), 232);
    EXPECT_EQ(lineOf([&] { (void)*p; }), 224);
    EXPECT_EQ(lineOf([&] { (void)p.GetObject(); }), 214);
}

TEST(PAutoRefCountedPtr, NonShareableObjectIsRefusedAndTargetUnchanged)
{
    std::atomic<int> alive{0};
    auto* lone = new Counted(alive);
    // Refusal must leave the count at 0 and the object alive: the test still owns it, uses it
    // again for the assignment below and deletes it itself.
    lone->SetShareable(false);
    try {
        CountedPtr p(lone);
        FAIL() << "a non-shareable object was taken";
    } catch (const wkl::XCopyConstructionFailed& e) {
        EXPECT_STREQ(e.what(), "PAutoRefCountedPtr<T, CopyModel>::createReference");
        EXPECT_EQ(e.GetSourceLine(), 289);
        EXPECT_STREQ(e.GetName(), "_WKL_API XCopyConstructionFailed");
    }
    CountedPtr held(new Counted(alive));
    Counted* before = held.Get();
    // The new object has to be refused before the old one is released; otherwise held would lose
    // its object when the assignment throws.
    EXPECT_THROW(held = lone, wkl::XCopyConstructionFailed);
    EXPECT_EQ(held.Get(), before);
    EXPECT_EQ(before->GetRefCount(), 1);
    EXPECT_EQ(lone->GetRefCount(), 0);
    delete lone;
}

TEST(PRefCounted, RemoveRefBelowZeroRaisesAssertion)
{
    std::atomic<int> alive{0};
    // On the heap, as every reference-counted object lives: removeRef may delete it.
    auto fresh = std::make_unique<Counted>(alive);
    testing::internal::CaptureStdout();
    try {
        // The count starts at 0 because no pointer ever took the object, so this call brings it to
        // -1 and raises.
        fresh->removeRef();
        // Reached only if no exception came; giving up ownership then avoids a second delete.
        fresh.release();   // it deleted itself
        FAIL();
    } catch (const wkl::XAssertionFailed& e) {
        EXPECT_EQ(e.GetFile(), "..\\PRefCounted");
        EXPECT_EQ(e.GetLine(), 139);
        EXPECT_EQ(e.GetExpression(), "false");
        EXPECT_EQ(e.GetSourceLine(), 139);
        EXPECT_STREQ(e.what(), "Assertion failed at ..\\PRefCounted, line 139: false");
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("**Fatal error: object "), std::string::npos);
    EXPECT_NE(out.find("reference count negative in removeRef()"), std::string::npos);
    // The throw left the object alive, so its count can still be read and fresh still deletes it.
    EXPECT_EQ(fresh->GetRefCount(), -1);
}

TEST(PRefCounted, CopyStartsWithZeroCount)
{
    std::atomic<int> alive{0};
    CountedPtr p(new Counted(alive));
    // The source has a count of 1 from p, but references belong to an object and not to its value,
    // so the copy starts at 0.
    Counted copy(*p);
    EXPECT_EQ(copy.GetRefCount(), 0);
    EXPECT_TRUE(copy.IsShareable());
}

TEST(PAutoRefCountedPtr, ConcurrentCopyAndReleaseFreesExactlyOnce)
{
    std::atomic<int> alive{0};
    for (int round = 0; round < 20; ++round) {
        auto* shared = new Counted(alive);
        std::vector<std::thread> threads;
        {
            // Holds the object while the threads are being started. It may go before or after they
            // finish, so the last release can happen on any of the five threads.
            CountedPtr origin(shared);
            for (int t = 0; t < 4; ++t) {
                // Each thread gets its own pointer object; they all share one count.
                threads.emplace_back([mine = CountedPtr(origin)]() mutable {
                    for (int i = 0; i < 500; ++i) {
                        CountedPtr a(mine);
                        // Each pass takes two references and drops two: a, then b, then a is
                        // cleared and b ends with the scope.
                        CountedPtr b;
                        b = a;
                        a = nullptr;
                    }
                    mine = nullptr;
                });
            }
        }
        for (auto& th : threads)
            th.join();
        // Read only after all joins, when no reference is left; 1 here would mean a leaked object.
        EXPECT_EQ(alive, 0) << "round " << round;
    }
}

// The counters are static and the holder can't be revived after Destroy, so this type serves one
// test and one run per process.
struct Tracked {
    Tracked() { ++made; }
    ~Tracked() { ++destroyed; }
    int value = 7;
    static inline int made = 0;
    static inline int destroyed = 0;
};

// Kept apart from Tracked so that its holder is still untouched when the test destroys it.
struct NeverMade {};

TEST(PSingletonHolder, SameObjectThenRefusedAfterDestroy)
{
    using Holder = wkl::PSingletonHolder<Tracked>;
    Tracked* first = Holder::Instance();
    EXPECT_EQ(Holder::Instance(), first);
    EXPECT_EQ(Tracked::made, 1);
    Holder::Destroy();
    EXPECT_EQ(Tracked::destroyed, 1);
    try {
        Holder::Instance();
        FAIL();
    } catch (const wkl::XInvalidObject& e) {
        EXPECT_STREQ(e.what(), "PSingletonHolder");
        EXPECT_EQ(e.GetSourceFile(), "..\\..\\..\\include\\wkl\\common\\PSingletonHolder");
        EXPECT_EQ(e.GetSourceLine(), 61);
    }
    // Instance checks the destroyed flag before building, so the refused call made no second
    // object.
    EXPECT_EQ(Tracked::made, 1);
}

TEST(PSingletonHolder, DestroyedBeforeUseIsNeverMade)
{
    using Holder = wkl::PSingletonHolder<NeverMade>;
    // With nothing built, this only sets the flag, and Instance then raises without constructing.
    Holder::Destroy();
    EXPECT_THROW(Holder::Instance(), wkl::XInvalidObject);
}

TEST(PSingletonHolder, ArrayStartsAllNull)
{
    // An array type takes the holder's zeroed static storage, so no constructor runs.
    auto* table = wkl::PSingletonHolder<int* [5]>::Instance();
    for (int* slot : *table)
        EXPECT_EQ(slot, nullptr);
}

TEST(PMustInitObj, UnsetAndResetThrowTheText)
{
    PMustInitObj<int> v;
    EXPECT_FALSE(v.IsInitialized());
    try {
        (void)v.Get();
        FAIL();
    } catch (const wkl::PTextError& e) {
        EXPECT_STREQ(e.what(), "PMustInitObj error: visited before initialized!");
    }
    v.Set(4);
    EXPECT_EQ(v.Get(), 4);
    // Reset discards the 4 and returns to the unset state, so Get throws again.
    v.Reset();
    EXPECT_THROW((void)v.Get(), wkl::PTextError);
    PMustInitObj<std::string> s(std::string("x"));
    EXPECT_TRUE(s.IsInitialized());
}

TEST(WklAssert, WritesLineAndRaises)
{
    testing::internal::CaptureStderr();
    try {
        // The expression is reported as written, so its spacing must match the text expected
        // below.
        WKL_ASSERT("PIdxData", 1 + 1 == 3);
        FAIL();
    } catch (const wkl::XAssertionFailed& e) {
        EXPECT_EQ(e.GetFile(), "PIdxData");
        EXPECT_EQ(e.GetExpression(), "1 + 1 == 3");
        EXPECT_EQ(e.GetSourceFile(), "PIdxData");
        EXPECT_EQ(e.GetSourceLine(), e.GetLine());
    }
    const std::string err = testing::internal::GetCapturedStderr();
    // The number is left out of the match, since it may change when this file is edited.
    EXPECT_NE(err.find("Assertion failed at PIdxData, line "), std::string::npos);
}

TEST(PException, CopyKeepsSourceAndNames)
{
    wkl::XInvalidObject e("thing");
    e.SetSource("f", 3);
    wkl::XInvalidObject copy(e);
    EXPECT_EQ(copy.GetSourceFile(), "f");
    EXPECT_EQ(copy.GetSourceLine(), 3);
    EXPECT_STREQ(copy.what(), "thing");
    wkl::PException base;
    EXPECT_STREQ(base.GetName(), "PException");
    EXPECT_EQ(base.GetCode(), 0);
    EXPECT_TRUE(base.GetText().empty());
}

} // namespace
