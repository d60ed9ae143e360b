/*
 * Brings the runtime's services up once and takes them down once, guarded by a state that only
 * moves forward, so a cleaned-up runtime cannot start again.
 */
#include "Runtime/CoreServices/Startup/RuntimeInitialize.h"

#include "Runtime/CoreServices/Files/FileSystem.h"
#include "Runtime/CoreServices/Files/FileUtilities.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/CoreServices/Threads/Thread.h"

namespace
{
enum RuntimeState
{
    kRuntimeNotStarted,
    kRuntimeRunning,
    kRuntimeCleanedUp
};

RuntimeState g_RuntimeState = kRuntimeNotStarted;
}

void InitializeRuntime()
{
    if (g_RuntimeState != kRuntimeNotStarted)
        return;
    // Set before the steps below, so a nested call from an init callback returns at once.
    g_RuntimeState = kRuntimeRunning;
    Thread::InitMainThreadID();
    InitializeThreadTempAllocator();
    CreateFileSystem();
    RuntimeInitCallbacks::ExecuteInitializations();
}

void CleanupRuntime()
{
    if (g_RuntimeState != kRuntimeRunning)
        return;
    g_RuntimeState = kRuntimeCleanedUp;
    // Runs first, while the file system still exists for the callbacks.
    RuntimeInitCallbacks::ExecuteCleanup();
    DestroyFileSystem();
    ResetCurrentDirectory();
    GetMemoryManager().FrameMaintenance(true);
    CleanupThreadTempAllocator();
}
