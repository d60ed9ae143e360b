#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Runtime/CoreServices/Files/FileSystem.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/CoreServices/Startup/RuntimeInitialize.h"

namespace
{
int g_InitRuns = 0;
bool g_ReadyDuringInit = false;
bool g_FileSystemDuringInit = false;
bool g_ReadyDuringCleanup = false;
bool g_FileSystemDuringCleanup = false;
std::string g_DirectoryDuringCleanup;

void InitProbe(void*)
{
    ++g_InitRuns;
    g_ReadyDuringInit = GetMemoryManager().IsReady();
    g_FileSystemDuringInit = IsFileSystemCreated();
}

void CleanupProbe(void*)
{
    g_ReadyDuringCleanup = GetMemoryManager().IsReady();
    g_FileSystemDuringCleanup = IsFileSystemCreated();
    g_DirectoryDuringCleanup = GetCurrentDirectory();
}
}

TEST(RuntimeInitialize, StartUpAndCleanUpOrderAllocatorsFileSystemAndTable)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // In a fresh process: the runtime starts and stops once per process.
    EXPECT_EXIT(
        {
            RuntimeInitCallbacks::Register(InitProbe, CleanupProbe, 12345);
            bool ok = !IsFileSystemCreated();
            InitializeRuntime();
            InitializeRuntime();
            ok = ok && g_InitRuns == 1 && g_ReadyDuringInit && g_FileSystemDuringInit && GetMemoryManager().IsReady();
            // The file system came from the default allocators, so it was created after them.
            BaseAllocator* fileSystemOwner = GetMemoryManager().GetAllocatorContainingPtr(&GetFileSystem());
            ok = ok && fileSystemOwner != nullptr && fileSystemOwner != GetMemoryManager().GetFallbackAllocator();
            SetCurrentDirectory("/tmp/zolva-startup");

            CleanupRuntime();
            CleanupRuntime();
            // The table's clean-ups ran first, with the file system, its current directory and the
            // allocators still in place; then the file system went, the current directory was
            // reset, and the allocators were torn down last.
            ok = ok && g_ReadyDuringCleanup && g_FileSystemDuringCleanup && g_DirectoryDuringCleanup == "/tmp/zolva-startup";
            ok = ok && !IsFileSystemCreated() && GetCurrentDirectory().empty();
            ok = ok && !GetMemoryManager().IsReady() && GetMemoryManager().GetRegisteredAllocatorCount() == 0;
            // Requests are served by the fallback heap again.
            void* late = ZOLVA_MALLOC(kMemDefault, 64);
            ok = ok && GetMemoryManager().GetAllocatorContainingPtr(late) == GetMemoryManager().GetFallbackAllocator();
            ZOLVA_FREE(kMemDefault, late);
            std::_Exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
