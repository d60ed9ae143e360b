/*
 * Casts a ray back over each particle's last movement and, on a hit, puts the particle in front of
 * the surface, bounces it and takes off energy. The maths runs in world space; particles of a
 * local emitter are converted on the way in and out. Messages go out in the middle of the loop, so
 * objects are checked by instance ID afterwards and the particle is fetched anew.
 */
#include "Runtime/Particles/Legacy/WorldParticleCollider.h"

#include <cmath>

#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/Modules/IRaycast.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialization/TransferSlots.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(WorldParticleCollider)

namespace
{
// Whether every object of the effect is still there after scripts ran.
bool StillAlive(const InstanceID (&ids)[3])
{
    for (InstanceID id : ids)
    {
        // Looked up by ID, because a pointer kept from before the scripts ran could point to a
        // destroyed object.
        if (Object::IDToPointer(id, 0) == nullptr)
            return false;
    }
    return true;
}
} // namespace

void WorldParticleCollider::Reset()
{
    Component::Reset();
    m_BounceFactor = 0.5f;
    m_CollisionEnergyLoss = 0.0f;
    // All 32 bits set: every layer is hit.
    m_CollidesWith.m_Bits = 0xFFFFFFFFu;
    m_SendCollisionMessage = false;
    m_MinKillVelocity = 0.0f;
}

bool WorldParticleCollider::UpdateParticleCollisions(ParticleArray& particles, EmitterSharedInfo& info, float deltaTime)
{
    // Squared once here, so the test for each hit needs no square root.
    const float killSquared = m_MinKillVelocity * m_MinKillVelocity;
    GameObject& gameObject = GetGameObject();
    Matrix4x4f toWorld;
    toWorld.SetIdentity();
    if (!info.useWorldSpace)
        toWorld = gameObject.GetTransform()->GetLocalToWorldMatrixNoScale();
    const Component* emitter = gameObject.QueryComponentByType(kParticleEmitterClassID);
    // Collected before any message goes out; afterwards these objects may be gone and could not be
    // asked.
    const InstanceID effect[3] = {GetInstanceID(), gameObject.GetInstanceID(), emitter != nullptr ? emitter->GetInstanceID() : 0};

    // Receivers of the message may change the array: its size is read at every step.
    for (size_t i = 0; i < particles.size();)
    {
        Particle& particle = particles[i];
        const Vector3f movement = toWorld.MultiplyVector3(particle.velocity * deltaTime);
        // The particle has already been moved, so the start of the ray is its position less the
        // movement.
        const Vector3f origin = toWorld.MultiplyPoint3(particle.position) - movement;
        // Tested first in the condition below, so movement / length never divides by zero.
        const float length = Magnitude(movement);
        IRaycast* raycast = GetIRaycast();
        RaycastHit hit;
        // Resting particles are never tested.
        if (length < 0.00001f || raycast == nullptr ||
            !raycast->Raycast(Ray(origin, movement / length), particle.size * 0.5f + length, int(m_CollidesWith.m_Bits), hit))
        {
            ++i;
            continue;
        }

        Vector3f bounced = toWorld.MultiplyVector3(particle.velocity) * m_BounceFactor;
        // Mirrors the velocity at the surface: (2, 0, 0) against the normal (-1, 0, 0) has a dot
        // product of -2 and becomes (-2, 0, 0).
        bounced -= hit.normal * (2.0f * Dot(bounced, hit.normal));
        const Vector3f lifted = hit.point + hit.normal * (particle.size * 0.51f);
        if (info.useWorldSpace)
        {
            particle.velocity = bounced;
            particle.position = lifted;
        }
        else
        {
            // The transposed rotation takes world vectors back into the emitter's axes.
            Matrix4x4f toLocal;
            Matrix4x4f::InvertAffine(toWorld, toLocal);
            particle.velocity = toLocal.MultiplyVector3(bounced);
            particle.position = toLocal.MultiplyPoint3(lifted);
        }

        if (m_SendCollisionMessage)
        {
            GameObject* other = raycast->GetHitObject(hit);
            // Read before the first message, whose receiver may destroy the other object.
            const InstanceID otherID = other != nullptr ? other->GetInstanceID() : 0;
            if (other != nullptr)
            {
                MessageArgument toOwn(other, kGameObjectClassID);
                gameObject.SendMessageAny(kParticleCollision, toOwn);
                if (!StillAlive(effect))
                    return false;
                if (auto* target = dynamic_cast<GameObject*>(Object::IDToPointer(otherID, 0)))
                {
                    MessageArgument toOther(&gameObject, kGameObjectClassID);
                    target->SendMessageAny(kParticleCollision, toOther);
                    if (!StillAlive(effect))
                        return false;
                }
            }
            // A receiver shortened the array past this index, so there is no particle left to
            // charge.
            if (i >= particles.size())
                continue;
        }

        // Fetched again, as a receiver that changed the array may have left the earlier reference
        // dangling.
        Particle& hitParticle = particles[i];
        hitParticle.energy -= m_CollisionEnergyLoss;
        // Written as a negated comparison so that an energy of NaN kills the particle too.
        if (!(hitParticle.energy > 0.0f) || SqrMagnitude(hitParticle.velocity) < killSquared)
        {
            KillParticle(particles, i);
            // The index stays, because the slot may now hold a particle not yet tested.
            continue;
        }
        info.GrowBox(hitParticle.position);
        ++i;
    }
    return true;
}

void WorldParticleCollider::RegisterClass()
{
    // The base class must be registered before a class that names it as its parent.
    if (Object::GetClassRecord(kComponentClassID) == nullptr)
        Component::RegisterClass();
    Object::RegisterClass(kWorldParticleColliderClassID, kComponentClassID, "WorldParticleCollider", sizeof(WorldParticleCollider),
                          &Object::ProduceHelper<WorldParticleCollider>, false);
}
