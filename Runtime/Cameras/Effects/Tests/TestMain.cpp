#include <gtest/gtest.h>

#include "Runtime/Cameras/Effects/Flare.h"
#include "Runtime/Cameras/Effects/FlareLayer.h"
#include "Runtime/Cameras/Effects/Halo.h"
#include "Runtime/Cameras/Effects/HaloManager.h"
#include "Runtime/Cameras/Effects/LensFlare.h"
#include "Runtime/Cameras/Tests/CameraTestEngine.h"
#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/Shaders/ScriptMapper.h"

// The camera test engine with the flare and halo classes and the shader name map, through which
// the drawing tests hand the effects their shaders, and the job workers cameras cull on.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    InitializeThreadTempAllocator();
    RuntimeInitCallbacks::ExecuteInitializations();
    InstallCameraTestClasses();
    ScriptMapper::InstallClassCallbacks();
    Flare::InstallClassCallbacks();
    LensFlare::InstallClassCallbacks();
    FlareLayer::InstallClassCallbacks();
    Halo::InstallClassCallbacks();
    HaloLayer::InstallClassCallbacks();
    HaloManager::InstallClassCallbacks();
    StartCameraTestEngine();
    CreateJobQueue();
    const int result = RUN_ALL_TESTS();
    DestroyJobQueue();
    StopCameraTestEngine();
    RuntimeInitCallbacks::ExecuteCleanup();
    return result;
}
