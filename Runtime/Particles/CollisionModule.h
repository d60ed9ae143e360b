#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/Particles/ParticleCollisionPlaneCache.h"
#include "Runtime/Particles/ParticleSystemModule.h"

class IRaycast;
class ParticleSystem;
class ParticleSystemParticles;
class Transform;
struct ParticleSystemSettings;
struct ParticleSystemState;

// The layers world collision casts against, stored as one 32-bit word under "BitField", version 2.
struct ParticleLayerMask
{
    uint32_t m_Bits = 0xFFFFFFFFu;

    static const char* GetTypeString() { return "BitField"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_Bits, "m_Bits", 0x400001);
    }
};

// Collisions: particles bounce off, slide along or die at up to six planes (type 0) given by scene
// transforms, or at the world's colliders (any other type) found by batched segment casts through
// the physics module's ray service. World collision has three qualities: at high (0) every particle
// casts every step; at medium (1) and low (2) only the frame's budget of particles cast, against
// static colliders, and the others reuse planes remembered in a cache. A collision reflects the
// particle, removes lifetime, fires the collision sub-emitters, records an event for
// "OnParticleCollision" and kills particles left too slow or without life.
class CollisionModule : public ParticleSystemModule
{
public:
    enum
    {
        kTypePlanes = 0,
        kTypeWorld = 1,
        kMaxPlanes = 6
    };

    CollisionModule();

    bool IsWorld() const { return type != kTypePlanes; }

    // This frame's planes from the live plane transforms, in simulation space. Main thread.
    void PreparePlanes(const ParticleSystemSettings& settings, ParticleSystemState& state) const;
    static void FreePlanes(ParticleSystemState& state);
    // Collides particles [from, end) of particles after a step of dt. Inside the system's update.
    void Update(ParticleSystem& system, ParticleSystemParticles& particles, size_t from, float dt);
    // dampen and energyLossOnCollision into [0, 1], bounce into [0, 2], particleRadius at least 0.01.
    void CheckConsistency();

    ParticleCollisionPlaneCache& GetPlaneCache() { return m_PlaneCache; }

    int type;
    float dampen;
    float bounce;
    float energyLossOnCollision;
    float minKillSpeed;
    float particleRadius;
    ParticleLayerMask collidesWith;
    int quality;
    float voxelSize;
    bool collisionMessages;
    PPtr<Transform> planes[kMaxPlanes];

    static const char* GetTypeString() { return "CollisionModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kPlaneNames[kMaxPlanes] = {"plane0", "plane1", "plane2", "plane3", "plane4", "plane5"};
        TransferEnabled(transfer);
        transfer.Transfer(type, "type");
        for (int i = 0; i < kMaxPlanes; ++i)
            transfer.Transfer(planes[i], kPlaneNames[i]);
        transfer.Transfer(dampen, "dampen");
        transfer.Transfer(bounce, "bounce");
        transfer.Transfer(energyLossOnCollision, "energyLossOnCollision");
        transfer.Transfer(minKillSpeed, "minKillSpeed");
        transfer.Transfer(particleRadius, "particleRadius");
        transfer.Align();
        transfer.Transfer(collidesWith, "collidesWith");
        transfer.Transfer(quality, "quality");
        transfer.Align();
        transfer.Transfer(voxelSize, "voxelSize");
        transfer.Transfer(collisionMessages, "collisionMessages");
        CheckConsistency();
    }

private:
    struct CollisionHit;

    // Update's steps. The hits of particles [from, end) against the planes, or against the world's
    // colliders (the frame's budget of particles casting, the others reusing cached planes; cast
    // is how many cast), each answering whether any particle hit; then each hit particle's
    // response.
    bool FindPlaneHits(const ParticleSystemState& state, const ParticleSystemParticles& particles, size_t from, CollisionHit* hits) const;
    bool FindWorldHits(IRaycast& raycast, ParticleSystem& system, const ParticleSystemParticles& particles, size_t from, float dt,
                       size_t windowStart, size_t budget, CollisionHit* hits, size_t& cast);
    void RespondToHits(ParticleSystem& system, ParticleSystemParticles& particles, size_t from, float dt, CollisionHit* hits);

    ParticleCollisionPlaneCache m_PlaneCache;
};
