/*
 * Runs the registered GoogleTest cases between one engine start and one stop, returning their
 * result as exit code.
 */
#include <gtest/gtest.h>

#include "Runtime/Particles/Tests/CollisionMessageRecorder.h"
#include "Runtime/Particles/Tests/ParticleTestEngine.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    StartParticleEngine(&CollisionMessageRecorder::InstallClassCallbacks);
    const int result = RUN_ALL_TESTS();
    StopParticleEngine();
    return result;
}
