/*
 * Runs the terrain tests with a hand-assembled slice of the engine around them. Start-up goes from
 * the temp allocator and the runtime's initialisation callbacks, through the class callbacks of
 * the object types listed here, to the camera test engine, and the tests run once that engine is
 * up. Shut-down then stops the engine before the runtime's cleanup callbacks. Under the address
 * sanitizer the program also supplies the sanitizer's default options.
 */
#include <gtest/gtest.h>

#include "Runtime/Cameras/Tests/CameraTestEngine.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Meshes/LOD/LODGroup.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/Renderers/BillboardAsset.h"
#include "Runtime/Meshes/Renderers/BillboardRenderer.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/Tests/TerrainTestSupport.h"
#include "Runtime/Terrain/Wind/SpeedTreeWindAsset.h"
#include "Runtime/Terrain/Wind/Tree.h"
#include "Runtime/Terrain/Wind/WindZone.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZOLVA_TERRAIN_TESTS_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(ZOLVA_TERRAIN_TESTS_UNDER_ASAN)
// The height field's sample block that cannot be had must come back null, as it does without the
// sanitizer, instead of stopping the process.
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1";
}
#endif

int main(int argc, char** argv)
{
    // GoogleTest takes the options it knows, such as --gtest_filter, out of argc and argv here, so
    // this has to come before RUN_ALL_TESTS.
    testing::InitGoogleTest(&argc, argv);
    InitializeThreadTempAllocator();
    RuntimeInitCallbacks::ExecuteInitializations();
    InstallCameraTestClasses();
    TimeManager::InstallClassCallbacks();
    Mesh::InstallClassCallbacks();
    Renderer::InstallClassCallbacks();
    MeshRenderer::InstallClassCallbacks();
    BillboardAsset::InstallClassCallbacks();
    BillboardRenderer::InstallClassCallbacks();
    LODGroup::InstallClassCallbacks();
    MeshFilter::InstallClassCallbacks();
    ScriptMapper::InstallClassCallbacks();
    LightmapSettings::InstallClassCallbacks();
    Light::InstallClassCallbacks();
    TerrainData::InstallClassCallbacks();
    Terrain::InstallClassCallbacks();
    TerrainUserProbe::InstallClassCallbacks();
    SpeedTreeWindAsset::InstallClassCallbacks();
    WindZone::InstallClassCallbacks();
    Tree::InstallClassCallbacks();
    StartCameraTestEngine();
    // The result waits in a local so that the engine and the runtime are taken down before main
    // returns. It is 0 when the tests pass and 1 otherwise, and becomes the exit code.
    const int result = RUN_ALL_TESTS();
    StopCameraTestEngine();
    RuntimeInitCallbacks::ExecuteCleanup();
    return result;
}
