#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <unistd.h>

#include "Runtime/CoreServices/Memory/HeapSanitizer.h"

// Exhausts the system heap for real: the address space is capped a little above what the
// process uses and filled with blocks until malloc refuses even the smallest, in every arena. Only for a child
// process (EXPECT_SUCCEEDS_IN_CHILD).
inline void ExhaustSystemHeap()
{
    long pages = 0;
    FILE* statm = fopen("/proc/self/statm", "r");
    if (statm == nullptr || fscanf(statm, "%ld", &pages) != 1)
        _exit(100);
    fclose(statm);
    rlimit limit;
    limit.rlim_cur = limit.rlim_max = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + 32 * 1024 * 1024;
    if (setrlimit(RLIMIT_AS, &limit) != 0)
        _exit(101);
    // A refusal in one malloc arena is retried in another (threads that ran earlier left theirs),
    // one arena per call: sweep until many sweeps in a row find nothing left anywhere.
    // The blocks are chained and the chain kept, so no call can be optimised away.
    static void* volatile s_Chain = nullptr;
    for (int idleSweeps = 0; idleSweeps < 64;)
    {
        bool found = false;
        for (size_t chunk = size_t(1) << 20; chunk >= sizeof(void*); chunk /= 2)
        {
            while (void* block = malloc(chunk))
            {
                *static_cast<void**>(block) = s_Chain;
                s_Chain = block;
                found = true;
            }
        }
        idleSweeps = found ? 0 : idleSweeps + 1;
    }
}

// Runs `body` in a child process; its result is the exit code (0 for success). A crash or an
// escaping exception fails the test too.
inline void RunAndExit(int (*body)())
{
    int result;
    try
    {
        result = body();
    }
    catch (...)
    {
        result = 102;
    }
    _exit(result);
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZOLVA_TESTS_UNDER_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(ZOLVA_TESTS_UNDER_ADDRESS_SANITIZER)
// The sanitizer's allocator reserves its address space up front, so a capped address space does
// not exhaust it: filling it would take all of the machine's memory instead.
#define EXPECT_SUCCEEDS_IN_CHILD(body) \
    static_cast<void>(body);           \
    GTEST_SKIP() << "The system heap cannot be exhausted under the address sanitizer"
#elif defined(ZOLVA_THREAD_SANITIZED)
// The thread sanitizer's allocator maps its memory in large pieces: in a capped address space it
// stops the process instead of refusing a block.
#define EXPECT_SUCCEEDS_IN_CHILD(body) \
    static_cast<void>(body);           \
    GTEST_SKIP() << "The system heap cannot be exhausted under the thread sanitizer"
#else
#define EXPECT_SUCCEEDS_IN_CHILD(body) EXPECT_EXIT(RunAndExit(body), testing::ExitedWithCode(0), "")
#endif
