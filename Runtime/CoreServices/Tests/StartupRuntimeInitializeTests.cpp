#include <gtest/gtest.h>

#include <cstdlib>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/CoreServices/Startup/RuntimeInitialize.h"

namespace
{
int g_InitRuns = 0;
bool g_ReadyDuringInit = false;
bool g_ReadyDuringCleanup = false;

void InitProbe(void*)
{
    ++g_InitRuns;
    g_ReadyDuringInit = GetMemoryManager().IsReady();
}

void CleanupProbe(void*)
{
    g_ReadyDuringCleanup = GetMemoryManager().IsReady();
}
}

TEST(RuntimeInitialize, StartUpTableRunsWithTheAllocatorsAndCleanUpTearsThemDown)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // In a fresh process: the runtime starts and stops once per process.
    EXPECT_EXIT(
        {
            RuntimeInitCallbacks::Register(InitProbe, CleanupProbe, 12345);
            InitializeRuntime();
            InitializeRuntime();
            bool readyAfterStart = GetMemoryManager().IsReady();
            CleanupRuntime();
            CleanupRuntime();
            bool ok = g_InitRuns == 1 && g_ReadyDuringInit && g_ReadyDuringCleanup && readyAfterStart && !GetMemoryManager().IsReady() &&
                      GetMemoryManager().GetRegisteredAllocatorCount() == 0;
            // Requests are served by the fallback heap again.
            void* late = ZOLVA_MALLOC(kMemDefault, 64);
            ok = ok && GetMemoryManager().GetAllocatorContainingPtr(late) == GetMemoryManager().GetFallbackAllocator();
            ZOLVA_FREE(kMemDefault, late);
            std::_Exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
