#include <gtest/gtest.h>

#include "Runtime/Cameras/Tests/CameraTestEngine.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/Textures/Cubemap.h"

// The camera test engine with cube maps: the GI glue draws and makes textures through it.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    InitializeThreadTempAllocator();
    RuntimeInitCallbacks::ExecuteInitializations();
    InstallCameraTestClasses();
    Cubemap::InstallClassCallbacks();
    StartCameraTestEngine();
    const int result = RUN_ALL_TESTS();
    StopCameraTestEngine();
    RuntimeInitCallbacks::ExecuteCleanup();
    return result;
}
