#include <gtest/gtest.h>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // The runtime's start-up creates what logging and the allocators rely on, as in the player.
    InitializeThreadTempAllocator();
    RuntimeInitCallbacks::ExecuteInitializations();
    const int result = RUN_ALL_TESTS();
    RuntimeInitCallbacks::ExecuteCleanup();
    return result;
}
