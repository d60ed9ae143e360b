#include <gtest/gtest.h>

#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Particles/ScriptBindings/Tests/ParticleBindingsTestSupport.h"
#include "Runtime/Particles/Tests/ParticleSystemTestSupport.h"

namespace
{
using ParticleBindingsTest = ParticleSystemTest;

TEST_F(ParticleBindingsTest, PlayWaitsForTheRunningUpdateJobsThenPlays)
{
    ParticleSystem& running = *MakeSystem(100.0f);
    ParticleSystem& stopped = *MakeSystem(100.0f);
    running.Play();
    SetFrameDelta(0.1f);
    ParticlesScheduleJobs();
    ASSERT_TRUE(GetParticleSystemManager()->jobsInFlight);

    EXPECT_EQ("<none>", ScriptingExceptionClass(CallParticleScript("Play", {GetOrCreateScriptingWrapper(&stopped)})));
    // The frame's update finished before the system started.
    EXPECT_FALSE(GetParticleSystemManager()->jobsInFlight);
    EXPECT_EQ(10u, running.GetParticleCount());
    EXPECT_TRUE(stopped.GetState().playing);
    EXPECT_FALSE(stopped.GetState().needRestart);
    EXPECT_GE(stopped.activeIndex, 0);
    ParticlesCompleteJobs();
    Stop(running);
    Stop(stopped);
}

TEST_F(ParticleBindingsTest, PlayingADestroyedSystemRaisesNullReferenceAndDoesNothingElse)
{
    ParticleSystem& running = *MakeSystem(100.0f);
    running.Play();
    ParticleSystem& destroyed = *MakeSystem(100.0f);
    ScriptingObject* wrapper = GetOrCreateScriptingWrapper(&destroyed);
    ASSERT_NE(nullptr, wrapper);
    DestroyObjectImmediately(&destroyed.GetGameObject(), false);
    SetFrameDelta(0.1f);
    ParticlesScheduleJobs();

    EXPECT_EQ("System.NullReferenceException", ScriptingExceptionClass(CallParticleScript("Play", {wrapper})));
    EXPECT_TRUE(GetParticleSystemManager()->jobsInFlight) << "the jobs were not waited for";
    EXPECT_EQ("System.NullReferenceException", ScriptingExceptionClass(CallParticleScript("Play", {nullptr})));
    SyncParticleSystemJobs();
    ParticlesCompleteJobs();
    Stop(running);
}
} // namespace
