#include <gtest/gtest.h>

#include "Runtime/Cameras/Tests/CameraTestEngine.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/Tests/TerrainTestSupport.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    InitializeThreadTempAllocator();
    RuntimeInitCallbacks::ExecuteInitializations();
    InstallCameraTestClasses();
    TimeManager::InstallClassCallbacks();
    Mesh::InstallClassCallbacks();
    ScriptMapper::InstallClassCallbacks();
    LightmapSettings::InstallClassCallbacks();
    TerrainData::InstallClassCallbacks();
    Terrain::InstallClassCallbacks();
    TerrainUserProbe::InstallClassCallbacks();
    StartCameraTestEngine();
    const int result = RUN_ALL_TESTS();
    StopCameraTestEngine();
    RuntimeInitCallbacks::ExecuteCleanup();
    return result;
}
