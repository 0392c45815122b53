/*
 * Tests the event that wakes one waiter per signal, the named lock that admits one holder, the
 * lookup of a module's path from an address, and the debug output. The event tests use threads,
 * and the lock test also forks a child, to show that the state holds across threads and processes.
 */
#include "platform/base/AutoResetEvent.h"
#include "platform/base/Debug.h"
#include "platform/base/ModulePath.h"
#include "platform/base/SingleInstanceLock.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace platform;
using namespace std::chrono_literals;

TEST(AutoResetEvent, ReleasesOneWaiterPerSet)
{
    AutoResetEvent ev;
    EXPECT_FALSE(ev.tryWait());
    ev.set();
    EXPECT_TRUE(ev.tryWait());
    EXPECT_FALSE(ev.tryWait()) << "it resets itself";
    ev.set();
    // Resetting withdraws a signal nobody has taken yet, so the wait runs into its timeout.
    ev.reset();
    EXPECT_FALSE(ev.waitFor(10ms));

    AutoResetEvent initially(true);
    EXPECT_TRUE(initially.waitFor(0ms));

    std::atomic<int> woken{0};
    // Either thread may take the single signal, and the other has to time out, so the test lasts
    // up to 2 seconds if b wins. Both timeouts are well above the 20 ms pause before the signal.
    std::thread a([&] { if (ev.waitFor(2s)) ++woken; });
    std::thread b([&] { if (ev.waitFor(300ms)) ++woken; });
    std::this_thread::sleep_for(20ms);
    ev.set();
    a.join();
    b.join();
    EXPECT_EQ(woken.load(), 1);
}

TEST(AutoResetEvent, WaitReturnsAfterSetFromAnotherThread)
{
    AutoResetEvent ev;
    std::thread t([&] {
        std::this_thread::sleep_for(5ms);
        ev.set();
    });
    // This wait has no timeout: a lost signal would hang the test, so getting past it is the
    // check.
    ev.wait();
    t.join();
    SUCCEED();
}

TEST(SingleInstanceLock, NamesAreRestricted)
{
    struct Case
    {
        const char* name;
        bool ok;
    };
    // Letters, digits, point, underscore and hyphen pass. Empty names, the two dot names,
    // separators, spaces and newlines do not.
    const Case cases[] = {
        {"TarvellVUKA_Mutex", true}, {"Vadodez-Aviro", true}, {"a.b_c-1", true},
        {"", false}, {".", false}, {"..", false}, {"../x", false}, {"a/b", false},
        {"a b", false}, {"a\\b", false}, {"x\n", false},
    };
    TempDir dir;
    for (const auto& c : cases) {
        EXPECT_EQ(SingleInstanceLock::isValidName(c.name), c.ok) << c.name;
        SingleInstanceLock lock(c.name, dir.path());
        // A lock can be constructed with a bad name; the refusal shows only when it is acquired.
        EXPECT_EQ(lock.tryAcquire(), c.ok) << c.name;
    }
}

TEST(SingleInstanceLock, OneHolderAtATime)
{
    TempDir dir;
    SingleInstanceLock first("VUKAUpdateModule", dir.path());
    // Two objects in one process must exclude each other too, which POSIX record locks alone would
    // not do, as they belong to the process.
    SingleInstanceLock second("VUKAUpdateModule", dir.path());
    EXPECT_FALSE(SingleInstanceLock::isHeldElsewhere("VUKAUpdateModule", dir.path()));
    ASSERT_TRUE(first.tryAcquire());
    EXPECT_FALSE(second.tryAcquire());
    EXPECT_TRUE(SingleInstanceLock::isHeldElsewhere("VUKAUpdateModule", dir.path()));

    // Another process sees it too.
    pid_t pid = fork();
    // Exit code 0 means the lock was refused, as it should be while the parent holds it. _exit
    // skips destructors, so the child's copy of the TempDir does not remove the folder the parent
    // still uses.
    if (pid == 0) {
        SingleInstanceLock child("VUKAUpdateModule", dir.path());
        _exit(child.tryAcquire() ? 1 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal fails here too, because WIFEXITED is then false.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    first.release();
    EXPECT_FALSE(SingleInstanceLock::isHeldElsewhere("VUKAUpdateModule", dir.path()));
    EXPECT_TRUE(second.tryAcquire());
}

TEST(ModulePath, FindsThisProgram)
{
    auto self = executablePath();
    EXPECT_TRUE(self.is_absolute());
    // Static, so that its address lies in the program's own image. A local variable would be on
    // the stack, which belongs to no module.
    static int marker = 0;
    EXPECT_EQ(modulePathOf(&marker), self);
    EXPECT_EQ(moduleFolderOf(&marker), self.parent_path());
}

TEST(Debug, WritesALineToStderr)
{
    testing::internal::CaptureStderr();
    debugOutput("hello");
    // A newline is added only where the text lacks one.
    debugOutput("world\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "hello\nworld\n");
}
