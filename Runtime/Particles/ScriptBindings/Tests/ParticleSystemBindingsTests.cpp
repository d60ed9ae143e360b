/*
 * Plays particle systems through the managed test script and checks the native state afterwards:
 * pending jobs end before a start, a dead or null object raises without waiting, and the right
 * children start along. The tests run the schedule and sync steps by hand, so a script call can
 * arrive while jobs are in flight.
 */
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
    // Without jobs in flight here, the check after the call would pass even if Play never waited.
    ASSERT_TRUE(GetParticleSystemManager()->jobsInFlight);

    EXPECT_EQ("<none>", ScriptingExceptionClass(CallParticleScript("Play", {GetOrCreateScriptingWrapper(&stopped)})));
    // The frame's update finished before the system started.
    EXPECT_FALSE(GetParticleSystemManager()->jobsInFlight);
    // 100 per second over a 0.1 second step makes 10, so the update ran to its end.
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
    // The wrapper has to be made while the system is alive; the managed object then outlives its
    // native one.
    ScriptingObject* wrapper = GetOrCreateScriptingWrapper(&destroyed);
    ASSERT_NE(nullptr, wrapper);
    DestroyObjectImmediately(&destroyed.GetGameObject(), false);
    SetFrameDelta(0.1f);
    // Scheduled once for the whole loop: the jobs must still be pending after each failing call.
    ParticlesScheduleJobs();

    for (const char* method : {"Play", "PlayWithoutChildren"})
    {
        EXPECT_EQ("System.NullReferenceException", ScriptingExceptionClass(CallParticleScript(method, {wrapper}))) << method;
        // The binding resolves the object before it syncs, so the exception leaves the jobs
        // untouched. Syncing first would clear this flag.
        EXPECT_TRUE(GetParticleSystemManager()->jobsInFlight) << method << ": the jobs were not waited for";
        EXPECT_EQ("System.NullReferenceException", ScriptingExceptionClass(CallParticleScript(method, {nullptr}))) << method;
    }
    // The failing calls waited for nothing, so the jobs are finished here before the system is
    // stopped.
    SyncParticleSystemJobs();
    ParticlesCompleteJobs();
    Stop(running);
}

// root
// +- first (system)
// |  +- nested (system)
// +- plain (no system)
// |  +- belowPlain (system)
// +- second (system)
TEST_F(ParticleBindingsTest, PlayStartsTheNestedSystemsDownToAChildWithoutOneAndPlayWithoutChildrenOnlyTheRoot)
{
    struct Row
    {
        const char* method;
        // In the order of the systems array below: root, first, nested, belowPlain, second.
        bool played[5];
    };
    // The fourth entry is false even for Play: the descent ends at plain, which has no system, and
    // never reaches belowPlain.
    const Row rows[] = {
        {"Play", {true, true, true, false, true}},
        {"PlayWithoutChildren", {true, false, false, false, false}},
    };
    for (const Row& row : rows)
    {
        // Each row builds a new hierarchy, so systems started by one row cannot satisfy the next.
        ParticleSystem* root = MakeSystem();
        ParticleSystem* first = MakeSystem();
        ParticleSystem* nested = MakeSystem();
        GameObject* plain = CreateGameObjectWithTransform("Plain");
        // This object does not come from MakeSystem, so its ID is added to the fixture's list by
        // hand.
        m_Objects.push_back(plain->GetInstanceID());
        ParticleSystem* belowPlain = MakeSystem();
        ParticleSystem* second = MakeSystem();
        const auto place = [](ParticleSystem* system, Transform* parent) { system->GetGameObject().GetTransform()->SetParent(parent); };
        Transform* rootTransform = root->GetGameObject().GetTransform();
        place(first, rootTransform);
        place(nested, first->GetGameObject().GetTransform());
        plain->GetTransform()->SetParent(rootTransform);
        place(belowPlain, plain->GetTransform());
        place(second, rootTransform);

        ParticleSystem* const systems[] = {root, first, nested, belowPlain, second};
        // Rules out systems that already play, which would make the expectations below
        // meaningless.
        for (ParticleSystem* system : systems)
            ASSERT_FALSE(system->GetState().playing);
        EXPECT_EQ("<none>", ScriptingExceptionClass(CallParticleScript(row.method, {GetOrCreateScriptingWrapper(root)})));
        for (size_t i = 0; i < 5; ++i)
            EXPECT_EQ(row.played[i], systems[i]->GetState().playing) << row.method << " system " << i;
        for (ParticleSystem* system : systems)
            Stop(*system);
    }
}
} // namespace
