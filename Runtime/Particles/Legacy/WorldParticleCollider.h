#pragma once

#include "Runtime/ObjectModel/Component.h"
#include "Runtime/ObjectModel/ComponentRequirements.h"
#include "Runtime/ObjectModel/TransferSlots.h"
#include "Runtime/Particles/CollisionModule.h"
#include "Runtime/Particles/Legacy/LegacyParticles.h"

// Makes the particles of the legacy emitter on its game object collide with the 3D physics scene:
// once per frame, after the animator, a ray along each particle's movement; on a hit the particle
// is put back in front of the surface with its velocity scaled and reflected, loses energy, dies
// when spent or too slow, and both game objects can be told by "OnParticleCollision". Without a
// ray service nothing collides. Main thread only; the messages run scripts in the middle of the
// pass.
class WorldParticleCollider : public Component
{
public:
    explicit WorldParticleCollider(MemLabelId label) : Component(label) {}

    void Reset() override;
    int GetClassIDVirtual() const override { return kWorldParticleColliderClassID; }
    ZOLVA_TRANSFER_SLOTS

    // One collision pass over the emitter's particles moved by dt. Returns false when a message
    // receiver destroyed the game object, the emitter or this collider: the pass stopped there and
    // the caller must not touch the effect again.
    bool UpdateParticleCollisions(ParticleArray& particles, EmitterSharedInfo& info, float deltaTime);

    static const char* GetTypeString() { return "WorldParticleCollider"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void RegisterClass();

    // Factor on the velocity at a hit, before the reflection.
    float m_BounceFactor = 0.5f;
    // Seconds of energy taken off at each hit.
    float m_CollisionEnergyLoss = 0.0f;
    ParticleLayerMask m_CollidesWith;
    bool m_SendCollisionMessage = false;
    // A particle slower than this after a hit dies.
    float m_MinKillVelocity = 0.0f;
};

template<class TransferFunction>
void WorldParticleCollider::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    transfer.Transfer(m_BounceFactor, "m_BounceFactor");
    transfer.Transfer(m_CollisionEnergyLoss, "m_CollisionEnergyLoss");
    transfer.Transfer(m_CollidesWith, "m_CollidesWith");
    transfer.Transfer(m_SendCollisionMessage, "m_SendCollisionMessage");
    transfer.Align();
    transfer.Transfer(m_MinKillVelocity, "m_MinKillVelocity");
}
