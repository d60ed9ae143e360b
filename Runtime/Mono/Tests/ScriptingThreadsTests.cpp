/*
 * Checks how native threads join and leave the managed runtime. A thread must attach before it
 * calls managed code, nested attaches are counted, and each one needs its own detach. The number
 * of attached threads is limited, so the last test fills the table, watches one more thread be
 * refused, and then checks that the slots can be used again.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingThreads.h"
#include "Runtime/Mono/Tests/ScriptingTestEnvironment.h"

using namespace ScriptingTest;

TEST(ScriptingThreads, MainThreadIsAttached)
{
    EXPECT_NE(ScriptingThreadCurrent(), nullptr);
    // The main thread counts as attached, yet a detach from it is refused and returns false.
    EXPECT_FALSE(ScriptingDetachCurrentThread());
}

TEST(ScriptingThreads, SecondThreadAttachesCallsManagedCodeAndDetaches)
{
    std::thread worker([] {
        EXPECT_EQ(ScriptingThreadCurrent(), nullptr);
        void* token = ScriptingAttachCurrentThread();
        ASSERT_NE(token, nullptr);
        EXPECT_NE(ScriptingThreadCurrent(), nullptr);

        int a = 1, b = 2;
        // Value type arguments are passed as addresses, so a and b must outlive the call.
        void* args[] = {&a, &b};
        ScriptingException* exception = nullptr;
        EXPECT_EQ(Unbox<int>(InvokeStatic("Calls", "CallAdd", 2, args, &exception)), 3);

        // A nested attach only counts: the thread stays attached until the matching detach.
        EXPECT_EQ(ScriptingAttachCurrentThread(), token);
        EXPECT_TRUE(ScriptingDetachCurrentThread());
        EXPECT_NE(ScriptingThreadCurrent(), nullptr);
        EXPECT_TRUE(ScriptingDetachCurrentThread());
        EXPECT_EQ(ScriptingThreadCurrent(), nullptr);
        EXPECT_FALSE(ScriptingDetachCurrentThread());
    });
    worker.join();
}

TEST(ScriptingThreads, FifthThreadFindsTheTableFull)
{
    // One latch tells the test that each holder has tried to attach, and the other keeps the
    // holders attached until the extra thread has had its turn.
    std::latch attached(kMaxAttachedThreads);
    std::latch release(1);
    std::vector<std::thread> holders;
    for (int i = 0; i < kMaxAttachedThreads; ++i)
    {
        holders.emplace_back([&] {
            // EXPECT carries on after a failure, so the latch is still counted down and the wait
            // below cannot hang.
            EXPECT_NE(ScriptingAttachCurrentThread(), nullptr);
            attached.count_down();
            release.wait();
            EXPECT_TRUE(ScriptingDetachCurrentThread());
        });
    }
    attached.wait();
    std::thread fifth([] {
        // A full table gives null at once instead of waiting for a slot, and the refused thread
        // has nothing to detach.
        EXPECT_EQ(ScriptingAttachCurrentThread(), nullptr);
        EXPECT_EQ(ScriptingThreadCurrent(), nullptr);
        EXPECT_FALSE(ScriptingDetachCurrentThread());
    });
    fifth.join();
    // Must come after the extra thread has finished, or a holder could free a slot before it
    // tries.
    release.count_down();
    for (std::thread& holder : holders)
        holder.join();

    // The slots are free again.
    std::thread later([] {
        EXPECT_NE(ScriptingAttachCurrentThread(), nullptr);
        EXPECT_TRUE(ScriptingDetachCurrentThread());
    });
    later.join();
}
