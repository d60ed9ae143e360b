#include <gtest/gtest.h>

#include "Runtime/Cameras/Tests/CameraTestEngine.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/RealtimeGI/Tests/FakeTerrain.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Textures/Cubemap.h"

// The camera test engine with cube maps, lights, render and lightmap settings, light probes, the
// script mapper and mesh renderers with their meshes: the GI glue reads the scene through them and
// draws and makes textures through it. Built-in resources come and go with each test that needs them.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    InitializeThreadTempAllocator();
    RuntimeInitCallbacks::ExecuteInitializations();
    InstallCameraTestClasses();
    Cubemap::InstallClassCallbacks();
    Light::InstallClassCallbacks();
    RenderSettings::InstallClassCallbacks();
    LightmapSettings::InstallClassCallbacks();
    LightProbes::InstallClassCallbacks();
    Renderer::InstallClassCallbacks();
    MeshRenderer::InstallClassCallbacks();
    Mesh::InstallClassCallbacks();
    MeshFilter::InstallClassCallbacks();
    ScriptMapper::InstallClassCallbacks();
    FakeTerrain::InstallClassCallbacks();
    StartCameraTestEngine();
    const int result = RUN_ALL_TESTS();
    StopCameraTestEngine();
    RuntimeInitCallbacks::ExecuteCleanup();
    return result;
}
