#include <gtest/gtest.h>

#include "Runtime/CoreServices/Memory/MemoryManager.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // The default allocators, as the runtime start-up installs them.
    InitializeThreadTempAllocator();
    return RUN_ALL_TESTS();
}
