#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

#include "Runtime/CoreServices/Memory/ZolvaDefaultAllocator.h"

namespace
{
using Clock = std::chrono::steady_clock;

// What the probe library's constructor and the test's threads share.
struct LoaderLockRun
{
    ZolvaDefaultAllocator<>* allocator = nullptr;
    std::atomic<bool> inConstructor{false};
    std::atomic<bool> release{false};
    std::atomic<bool> constructorAllocated{false};
};
LoaderLockRun* s_Run = nullptr;

// Runs on the loading thread with the loader's lock held: its first allocation attaches it.
void ConstructorHook()
{
    s_Run->inConstructor = true;
    while (!s_Run->release)
        std::this_thread::yield();
    void* block = s_Run->allocator->Allocate(64, 16);
    s_Run->allocator->Deallocate(block);
    s_Run->constructorAllocated = true;
}

char ThreadState(pid_t tid)
{
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() ? '?' : text[close + 2];
}

template<class Condition>
bool WaitFor(Condition condition, std::chrono::seconds limit)
{
    const Clock::time_point end = Clock::now() + limit;
    while (!condition())
    {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
}

// A thread's first allocation registers its exit clean-up with the C library, which waits for the
// dynamic loader's lock; a library being loaded holds that lock while its constructors allocate.
// The first must not hold the heap's own lock meanwhile, or the two threads wait on each other.
TEST(SmallBlockHeap, AThreadsFirstAllocationDoesNotDeadlockWithALibraryConstructorThatAllocates)
{
    ZolvaDefaultAllocator<> allocator("test");
    LoaderLockRun run;
    run.allocator = &allocator;
    s_Run = &run;
    char address[32];
    snprintf(address, sizeof(address), "%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(&ConstructorHook)));
    setenv("ZOLVA_LOADER_LOCK_PROBE_HOOK", address, 1);

    std::atomic<bool> loaded{false};
    std::thread loader([&] {
        void* probe = dlopen(ZOLVA_LOADER_LOCK_PROBE, RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE(nullptr, probe) << dlerror();
        if (probe != nullptr)
            dlclose(probe);
        loaded = true;
    });
    ASSERT_TRUE(WaitFor([&] { return run.inConstructor.load(); }, std::chrono::seconds(20)));

    // A fresh thread allocates while the loader's lock is held; it may wait for the lock, but only
    // after leaving the heap's.
    std::atomic<pid_t> firstTid{0};
    std::atomic<bool> firstAllocated{false};
    std::thread first([&] {
        firstTid = gettid();
        void* block = allocator.Allocate(64, 16);
        allocator.Deallocate(block);
        firstAllocated = true;
    });
    // Once it sleeps without having allocated, it is waiting for the loader's lock.
    WaitFor([&] { return firstAllocated || (firstTid != 0 && ThreadState(firstTid) == 'S'); }, std::chrono::seconds(5));
    run.release = true;

    const bool finished = WaitFor([&] { return loaded && firstAllocated.load(); }, std::chrono::seconds(20));
    if (!finished)
    {
        ADD_FAILURE() << "the loading thread and the allocating thread wait on each other";
        fflush(stdout);
        std::_Exit(1);
    }
    loader.join();
    first.join();
    unsetenv("ZOLVA_LOADER_LOCK_PROBE_HOOK");
    s_Run = nullptr;
    EXPECT_TRUE(run.constructorAllocated);
    EXPECT_EQ(0u, allocator.GetNumberOfAllocations());
}
