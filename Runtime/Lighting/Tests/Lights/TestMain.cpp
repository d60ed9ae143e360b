#include <gtest/gtest.h>

#include "Runtime/Cameras/Effects/Flare.h"
#include "Runtime/Cameras/Effects/HaloManager.h"
#include "Runtime/Cameras/QualitySettings.h"
#include "Runtime/Cameras/Tests/CameraTestEngine.h"
#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightProbeGroup.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/Projector.h"
#include "Runtime/Lighting/RealtimeGI/Tests/FakeTerrain.h"
#include "Runtime/Lighting/ReflectionProbe.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Lighting/Skybox.h"
#include "Runtime/Lighting/Tests/Lights/LightmapTestSupport.h"
#include "Runtime/Lighting/Tests/Lights/ProjectorTestSupport.h"
#include "Runtime/Serialization/BuiltinResourceManager.h"
#include "Runtime/Textures/Cubemap.h"

// The camera test engine with lights, render settings (whose class start-up makes the light
// and reflection-probe managers), lightmap settings, light probes, skyboxes, reflection probes,
// quality settings, a renderer component, cube maps, flare assets, the halo manager, projectors,
// light probe groups and a quad renderer, and the job workers the light culling runs on.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    InitializeThreadTempAllocator();
    RuntimeInitCallbacks::ExecuteInitializations();
    // Empty: render settings look their default spot cookie up there and find none.
    CreateBuiltinResourceManager();
    InstallCameraTestClasses();
    Cubemap::InstallClassCallbacks();
    Light::InstallClassCallbacks();
    FakeTerrain::InstallClassCallbacks();
    RenderSettings::InstallClassCallbacks();
    LightmapSettings::InstallClassCallbacks();
    LightProbes::InstallClassCallbacks();
    Skybox::InstallClassCallbacks();
    ReflectionProbe::InstallClassCallbacks();
    QualitySettings::InstallClassCallbacks();
    Renderer::InstallClassCallbacks();
    Flare::InstallClassCallbacks();
    HaloManager::InstallClassCallbacks();
    Projector::InstallClassCallbacks();
    LightProbeGroup::InstallClassCallbacks();
    Object::RegisterClassCallbacks(kQuadTestRendererClassID, &QuadTestRenderer::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(kLightmapTestRendererClassID, &LightmapTestRenderer::RegisterClass, nullptr, nullptr,
                                   nullptr);
    StartCameraTestEngine();
    CreateJobQueue();
    const int result = RUN_ALL_TESTS();
    DestroyJobQueue();
    StopCameraTestEngine();
    DestroyBuiltinResourceManager();
    RuntimeInitCallbacks::ExecuteCleanup();
    return result;
}
