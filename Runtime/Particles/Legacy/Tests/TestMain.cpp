/*
 * Runs the gtest suite inside a particle engine started with the legacy classes installed, and
 * returns the suite's result as the exit code.
 */
#include <gtest/gtest.h>

#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/ObjectModel/DelayedCallManager.h"
#include "Runtime/Particles/Legacy/LegacyParticlesModule.h"
#include "Runtime/Particles/Tests/CollisionMessageRecorder.h"
#include "Runtime/Particles/Tests/ParticleTestEngine.h"

namespace
{
void InstallLegacyClasses()
{
    DelayedCallManager::InstallClassCallbacks();
    MeshFilter::InstallClassCallbacks();
    CollisionMessageRecorder::InstallClassCallbacks();
    RegisterModuleCallbacks_ParticlesLegacy();
}
} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    StartParticleEngine(&InstallLegacyClasses);
    // Produced by class ID, so it follows the engine start that is handed InstallLegacyClasses; it
    // is destroyed again before the engine stops.
    SetGameManagerAt(kGameManagerSlotDelayedCallManager,
                     Object::Produce(kDelayedCallManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
    const int result = RUN_ALL_TESTS();
    DestroySingleObject(GetGameManagerAt(kGameManagerSlotDelayedCallManager));
    StopParticleEngine();
    return result;
}
