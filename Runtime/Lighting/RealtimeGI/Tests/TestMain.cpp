#include <gtest/gtest.h>

#include "Runtime/Cameras/Tests/CameraTestEngine.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Serialization/BuiltinResourceManager.h"
#include "Runtime/Textures/Cubemap.h"

// The camera test engine with cube maps, lights, render and lightmap settings and mesh
// renderers with their meshes: the GI glue reads the scene through them and draws and makes textures through it.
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
    RenderSettings::InstallClassCallbacks();
    LightmapSettings::InstallClassCallbacks();
    Renderer::InstallClassCallbacks();
    MeshRenderer::InstallClassCallbacks();
    Mesh::InstallClassCallbacks();
    MeshFilter::InstallClassCallbacks();
    StartCameraTestEngine();
    const int result = RUN_ALL_TESTS();
    StopCameraTestEngine();
    DestroyBuiltinResourceManager();
    RuntimeInitCallbacks::ExecuteCleanup();
    return result;
}
