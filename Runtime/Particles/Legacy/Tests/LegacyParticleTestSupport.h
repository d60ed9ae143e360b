#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/ObjectModel/DelayedCallManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/ObjectModel/Tests/FrameClock.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Particles/Legacy/EllipsoidParticleEmitter.h"
#include "Runtime/Particles/Legacy/MeshParticleEmitter.h"
#include "Runtime/Particles/Legacy/ParticleAnimator.h"
#include "Runtime/Particles/ParticleRandom.h"

// Puts the four generators back to their seeds, as the end of a level load does.
inline void ReseedLegacyParticles()
{
    ResetLegacyParticleRandom<kParticleAnimatorRandom>();
    ResetLegacyParticleRandom<kEllipsoidParticleEmitterRandom>();
    ResetLegacyParticleRandom<kMeshParticleEmitterRandom>();
    ResetLegacyParticleRandom<kParticleEmitterRandom>();
}

inline bool NearVector(const Vector3f& a, const Vector3f& b, float tolerance = 1e-4f)
{
    return Magnitude(a - b) <= tolerance;
}

// Game objects with legacy effects, destroyed at the end of the test, and a frame clock the test
// sets. Every test starts from seeded generators and leaves the update list empty.
class LegacyParticleTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ReseedLegacyParticles();
        SetIsPlayMode(true);
    }

    void TearDown() override
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
        {
            if (Object* object = Object::IDToPointer(*it, 0))
                DestroyObjectImmediately(object, false);
        }
        GetDelayedCallManager()->ClearAll();
        SetIsPlayMode(true);
        EXPECT_EQ(0u, GetLegacyParticleUpdateList(nullptr, 0)) << "a test left emitters listed";
    }

    GameObject* MakeGameObject(const Vector3f& position = Vector3f(0.0f, 0.0f, 0.0f))
    {
        GameObject* gameObject = CreateGameObjectWithTransform("Legacy");
        m_Objects.push_back(gameObject->GetInstanceID());
        gameObject->GetTransform()->SetPosition(position);
        return gameObject;
    }

    template<class T>
    static T* Add(GameObject& gameObject, int classID)
    {
        std::string error;
        auto* component = static_cast<T*>(AddComponent(gameObject, classID, nullptr, &error));
        EXPECT_NE(nullptr, component) << error;
        return component;
    }

    // A listed ellipsoid emitter of a point (no ellipsoid, no random velocity) on a new game object,
    // emitting ratePerSecond particles that live lifetime seconds.
    EllipsoidParticleEmitter* MakeEmitter(float ratePerSecond = 50.0f, float lifetime = 3.0f,
                                          const Vector3f& position = Vector3f(0.0f, 0.0f, 0.0f))
    {
        auto* emitter = Add<EllipsoidParticleEmitter>(*MakeGameObject(position), kEllipsoidParticleEmitterClassID);
        emitter->m_Ellipsoid = Vector3f(0.0f, 0.0f, 0.0f);
        emitter->minEmission = emitter->maxEmission = ratePerSecond;
        emitter->minEnergy = emitter->maxEnergy = lifetime;
        return emitter;
    }

    static ParticleAnimator* AddAnimator(ParticleEmitter& emitter)
    {
        return Add<ParticleAnimator>(emitter.GetGameObject(), kParticleAnimatorClassID);
    }

    // The next frames advance by dt (0 pauses time).
    static void SetFrameDelta(float dt) { AdvanceFrameClock(dt); }

    // One frame of the player loop's legacy step.
    static void RunFrame(float dt)
    {
        SetFrameDelta(dt);
        UpdateLegacyParticleSystems();
    }

    // A particle of the given energies at the origin, at rest, size 1, opaque white.
    static Particle MakeParticle(float energy, float startEnergy)
    {
        Particle particle{};
        particle.size = 1.0f;
        particle.energy = energy;
        particle.startEnergy = startEnergy;
        particle.color = ColorRGBA32(255, 255, 255, 255);
        return particle;
    }

    std::vector<InstanceID> m_Objects;
};
