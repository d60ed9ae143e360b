#include <gtest/gtest.h>

#include "Runtime/Cameras/Tests/CameraTestEngine.h"
#include "Runtime/Cameras/Tests/CameraTestSupport.h"
#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/Textures/Cubemap.h"

namespace
{
// The camera test engine with the renderer classes and the tests' own, and the job workers:
// cameras cull on them, as after the player's graphics start-up.
void StartEngine()
{
    InstallCameraTestClasses();
    Renderer::InstallClassCallbacks();
    CameraMessageRecorder::InstallClassCallbacks();
    RenderObjectTestBehaviour::InstallClassCallbacks();
    Cubemap::InstallClassCallbacks();
    StartCameraTestEngine();
    CreateJobQueue();
}

void StopEngine()
{
    DestroyJobQueue();
    StopCameraTestEngine();
}
} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    InitializeThreadTempAllocator();
    RuntimeInitCallbacks::ExecuteInitializations();
    StartEngine();
    const int result = RUN_ALL_TESTS();
    StopEngine();
    RuntimeInitCallbacks::ExecuteCleanup();
    return result;
}
