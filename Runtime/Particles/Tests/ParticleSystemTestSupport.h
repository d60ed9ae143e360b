#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Meshes/RendererServices.h"
#include "Runtime/Meshes/SceneNode.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/ObjectModel/Tests/FrameClock.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemManager.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/ParticlesModule.h"

// A renderer scene that only keeps nodes, so that renderers can join and leave it; installed for
// the lifetime of the object.
class ParticleTestScene
{
public:
    ParticleTestScene()
    {
        s_Current = this;
        RendererServices services;
        services.addRenderer = [](BaseRenderer& renderer) {
            s_Current->nodes.push_back(SceneNode(&renderer, renderer.GetLayer()));
            s_Current->bounds.push_back(AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)));
            return int(s_Current->nodes.size()) - 1;
        };
        services.removeRenderer = [](int handle) { s_Current->nodes[size_t(handle)].renderer = nullptr; };
        services.getNode = [](int handle) { return &s_Current->nodes[size_t(handle)]; };
        services.getBounds = [](int handle) { return &s_Current->bounds[size_t(handle)]; };
        services.queueDirtyBounds = [](int) {};
        SetRendererServices(services);
    }
    ~ParticleTestScene()
    {
        SetRendererServices(RendererServices());
        s_Current = nullptr;
    }

    std::vector<SceneNode> nodes;
    std::vector<AABB> bounds;

    static inline ParticleTestScene* s_Current = nullptr;
};

// Game objects with particle systems, destroyed at the end of the test, and a frame clock the test
// sets. Every test leaves the module's list empty and no jobs in flight.
class ParticleSystemTest : public testing::Test
{
protected:
    void TearDown() override
    {
        SyncParticleSystemJobs();
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
        {
            if (Object* object = Object::IDToPointer(*it, 0))
                DestroyObjectImmediately(object, false);
        }
        SetFrameDelta(0.02f);
        SyncParticleSystemJobs();
        ParticleSystemManager& manager = *GetParticleSystemManager();
        EXPECT_EQ(0u, manager.activeSystems.size()) << "a test left systems listed";
        manager.jobsInFlight = false;
    }

    // A stopped system on an active game object: no particles, not listed, a restart due. The
    // emission is a constant rate of ratePerSecond, lifetimes and speeds constant, no gravity; no
    // shape, so particles start at the emitter moving along its z axis.
    ParticleSystem* MakeSystem(float ratePerSecond = 0.0f, const Vector3f& position = Vector3f(0.0f, 0.0f, 0.0f))
    {
        GameObject* gameObject = CreateGameObjectWithTransform("Particles");
        m_Objects.push_back(gameObject->GetInstanceID());
        gameObject->GetTransform()->SetPosition(position);
        std::string error;
        auto* system = static_cast<ParticleSystem*>(AddComponent(*gameObject, kParticleSystemClassID, nullptr, &error));
        EXPECT_NE(nullptr, system) << error;
        Stop(*system);
        system->GetSettings().randomSeed = 12345;
        SetConstant(system->initialModule.startLifetime, 5.0f);
        SetConstant(system->initialModule.startSpeed, 1.0f);
        SetConstant(system->initialModule.startSize, 1.0f);
        SetConstant(system->emissionModule.rate, ratePerSecond);
        system->emissionModule.m_BurstCount = 0;
        system->shapeModule.SetEnabled(false);
        return system;
    }

    // A system outside any game object, as the factory makes it.
    ParticleSystem* ProduceDetached()
    {
        auto* system = static_cast<ParticleSystem*>(Object::Produce(kParticleSystemClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Objects.push_back(system->GetInstanceID());
        return system;
    }

    static void Stop(ParticleSystem& system)
    {
        system.GetState().needRestart = true;
        system.GetState().stopEmitting = true;
        system.Clear(true);
    }

    static void SetConstant(MinMaxCurve& curve, float value)
    {
        curve.minMaxState = kMinMaxCurveScalar;
        curve.scalar = value;
        curve.BuildCurves();
    }

    // The next frames advance by dt (0 pauses time).
    static void SetFrameDelta(float dt) { AdvanceFrameClock(dt); }

    // One frame of the player loop's particle steps.
    static void RunFrame(float dt)
    {
        SetFrameDelta(dt);
        ParticlesScheduleJobs();
        ParticlesCompleteJobs();
    }

    std::vector<int> m_Objects;
};
