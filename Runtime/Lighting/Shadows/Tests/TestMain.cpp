#include <gtest/gtest.h>

#include "Runtime/Cameras/QualitySettings.h"
#include "Runtime/Cameras/Tests/CameraTestEngine.h"
#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/Serialization/BuiltinResourceManager.h"
#include "Runtime/Textures/Cubemap.h"

// The camera test engine with lights, render settings (whose class start-up makes the light
// manager), quality settings, renderers and the job workers the caster culling runs on.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    InitializeThreadTempAllocator();
    RuntimeInitCallbacks::ExecuteInitializations();
    CreateBuiltinResourceManager();
    InstallCameraTestClasses();
    Cubemap::InstallClassCallbacks();
    Light::InstallClassCallbacks();
    RenderSettings::InstallClassCallbacks();
    QualitySettings::InstallClassCallbacks();
    Renderer::InstallClassCallbacks();
    StartCameraTestEngine();
    CreateJobQueue();
    const int result = RUN_ALL_TESTS();
    DestroyJobQueue();
    StopCameraTestEngine();
    DestroyBuiltinResourceManager();
    RuntimeInitCallbacks::ExecuteCleanup();
    return result;
}
