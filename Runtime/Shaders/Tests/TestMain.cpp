#include <gtest/gtest.h>

#include <string>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Tests/StaticNames.h"

// Built while static initialisers run, before the registry exists: its request waits in the
// start-up queue.
FastPropertyName g_StaticFirstName("_ZolvaStaticFirst");
FastPropertyName g_StaticSecondName("_ZolvaStaticSecond");
int32_t g_StaticFirstBeforeStartup = 0;
int32_t g_StaticSecondBeforeStartup = 0;
int32_t g_StaticFirstAfterStartup = 0;
int32_t g_StaticSecondAfterStartup = 0;
std::string g_StaticFirstNameAfterStartup;

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    InitializeThreadTempAllocator();
    g_StaticFirstBeforeStartup = g_StaticFirstName.index;
    g_StaticSecondBeforeStartup = g_StaticSecondName.index;
    // The runtime start-up: creates the name registry and the log-once memory.
    RuntimeInitCallbacks::ExecuteInitializations();
    g_StaticFirstAfterStartup = g_StaticFirstName.index;
    g_StaticSecondAfterStartup = g_StaticSecondName.index;
    g_StaticFirstNameAfterStartup = g_StaticFirstName.GetName();
    return RUN_ALL_TESTS();
}
