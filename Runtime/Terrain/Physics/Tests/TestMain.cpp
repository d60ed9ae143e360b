/*
 * Runs the terrain collider tests inside a started physics engine.
 */
#include <gtest/gtest.h>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/Physics3D/Tests/Physics3DEngine.h"
#include "Runtime/Terrain/Physics/TerrainCollider.h"
#include "Runtime/Terrain/TerrainData.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    InitializeThreadTempAllocator();
    RuntimeInitCallbacks::ExecuteInitializations();
    // Terrain data and terrain colliders have their class callbacks installed as part of the
    // engine's start-up, before a test can produce either.
    StartPhysicsEngine([] {
        TerrainData::InstallClassCallbacks();
        TerrainCollider::InstallClassCallbacks();
    });
    const int result = RUN_ALL_TESTS();
    // Shut-down mirrors start-up: physics first, then the runtime's callbacks.
    StopPhysicsEngine();
    RuntimeInitCallbacks::ExecuteCleanup();
    return result;
}
