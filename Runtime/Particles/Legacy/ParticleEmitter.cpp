/*
 * Keeps the process-wide list of emitters, steps them once per frame and gives birth to their
 * particles. UpdateLegacyParticleSystems walks the list and calls UpdateParticleSystem, which
 * emits, animates, collides and finally marks the renderer, passing the particle array and
 * m_SharedInfo along. Emission runs from EmitParticles through AddParticles to the virtual
 * SetupParticles, which is built from the helpers further down. Emitters join and leave the list
 * as they awake, deactivate or are destroyed, even in the middle of a step, and s_StepCursor keeps
 * the walk valid when that happens.
 */
#include "Runtime/Particles/Legacy/ParticleEmitter.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Cameras/Culling/GlobalCallbacks.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Quaternion.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Particles/Legacy/ParticleAnimator.h"
#include "Runtime/Particles/Legacy/WorldParticleCollider.h"
#include "Runtime/Particles/ParticleRandom.h"
#include "Runtime/Serialization/TransferSlots.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(ParticleEmitter)

namespace
{
// Below this frame delta time (paused time) no legacy particle is touched.
constexpr float kMinDeltaTime = 0.0001f;
constexpr float kMaxEnergy = 1e20f;
constexpr float kTwoPi = 6.2831855f;

// The update list: a ring through this head, the emitter that joined first right after it.
// Lives for the process; emitters leave it before they are destroyed.
LegacyParticleListNode& ListHead()
{
    static LegacyParticleListNode head;
    if (head.next == nullptr)
    {
        head.next = &head;
        head.previous = &head;
    }
    return head;
}

// The emitter the running frame step visits next: an emitter leaving the list while the step
// runs (a collision message's receiver may destroy any effect) moves it on.
LegacyParticleListNode* s_StepCursor = nullptr;

// A delta too small to divide by gives 1, which avoids an infinite or enormous emitter velocity.
float SafeInverseDeltaTime(float deltaTime)
{
    return deltaTime > 0.00001f ? 1.0f / deltaTime : 1.0f;
}

// The capacity a rounded value asks for; 0 for a value that is not positive (or NaN), which
// would otherwise turn into a huge unsigned reserve.
unsigned RoundedCapacity(float value, float roundUp)
{
    return value > 0.0f ? unsigned(value + roundUp) : 0u;
}
} // namespace

// An even z together with an even angle spreads points uniformly over the unit sphere, which h
// then stretches into an ellipsoid. The third draw is left to the caller, which turns it into a
// radius.
Vector3f RandomEllipsoidDirection(XorShiftRandom& random, const Vector3f& h, float& r3)
{
    const float z = 1.0f - 2.0f * random.GetFloat();
    const float theta = kTwoPi * (1.0f - random.GetFloat());
    r3 = random.GetFloat();
    const float ring = std::sqrt(1.0f - z * z);
    return Vector3f(ring * std::cos(theta) * h.x, ring * std::sin(theta) * h.y, z * h.z);
}

ParticleEmitter::ParticleEmitter(MemLabelId label) : Component(label),
                                                     m_Particles(kMemParticles)
{
    m_ListNode.owner = this;
}

// Leaves the list so that no node of a destroyed emitter stays in the ring, and moves the step
// cursor on if it stood here.
ParticleEmitter::~ParticleEmitter()
{
    SetInUpdateList(false);
}

void ParticleEmitter::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Component::AwakeAfterLoad(mode);
    const bool active = IsActive();
    if (active)
        ResetEmitterPosition();
    // Loading or editing a one-shot emitter discards its burst; ClearParticles also lists it.
    if (m_OneShot)
        ClearParticles();
    else
        SetInUpdateList(active);
}

// Forgetting past emission keeps an autodestruct animator from treating a reactivated effect as
// finished before it emits again. The particles themselves are kept.
void ParticleEmitter::Deactivate(int mode)
{
    Component::Deactivate(mode);
    m_SharedInfo.hadEverEmitted = false;
    SetInUpdateList(false);
}

void ParticleEmitter::SetInUpdateList(bool inList)
{
    if (inList == m_ListNode.IsLinked())
        return;
    if (inList)
    {
        // Joins at the tail, just before the head. During a running step the newcomer is still
        // visited in that step, unless the last emitter is the one being updated: the cursor then
        // already stands at the head.
        LegacyParticleListNode& head = ListHead();
        m_ListNode.previous = head.previous;
        m_ListNode.next = &head;
        head.previous->next = &m_ListNode;
        head.previous = &m_ListNode;
    }
    else
    {
        // Must come before the links are cleared, since the cursor needs this node's successor.
        if (s_StepCursor == &m_ListNode)
            s_StepCursor = m_ListNode.next;
        m_ListNode.previous->next = m_ListNode.next;
        m_ListNode.next->previous = m_ListNode.previous;
        m_ListNode.next = nullptr;
        m_ListNode.previous = nullptr;
    }
}

// The fractional emissionAccumulator is not reset, so continuous emission keeps its remainder.
void ParticleEmitter::ClearParticles()
{
    m_Particles.clear();
    SetInUpdateList(IsActive());
}

// Making both positions equal means the next velocity computation sees no movement. In local
// space, or without a game object or transform, both are the origin.
void ParticleEmitter::ResetEmitterPosition()
{
    currentPosition = Vector3f(0.0f, 0.0f, 0.0f);
    if (m_UseWorldSpace && GetGameObjectPtr() != nullptr)
    {
        if (const Transform* transform = GetGameObject().GetTransform())
            currentPosition = transform->GetPosition();
    }
    previousPosition = currentPosition;
}

void ParticleEmitter::UpdateParticleSystem(float deltaTime)
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActive() || !m_Enabled)
        return;

    // Filled in before anything else because WillAutodestruct and the animator read these values
    // in the same step. The animator may then raise maxParticleSize to allow for growth.
    m_SharedInfo.maxEmitterParticleSize = maxSize;
    m_SharedInfo.maxParticleSize = maxSize;
    m_SharedInfo.maxEnergy = std::clamp(maxEnergy, 0.0f, kMaxEnergy);
    m_SharedInfo.useWorldSpace = m_UseWorldSpace;
    // Stays set once emission has been on, until Deactivate clears it.
    if (m_Emit)
        m_SharedInfo.hadEverEmitted = true;
    m_SharedInfo.isEmitting = m_Emit;

    auto* animator = static_cast<ParticleAnimator*>(gameObject->QueryComponentByType(kParticleAnimatorClassID));
    // A finished one-shot effect does not burst again in the frame its game object is to go.
    const bool finishedOneShot =
        animator != nullptr && m_OneShot && m_Particles.empty() && animator->WillAutodestruct(m_SharedInfo);
    if (m_Emit && !finishedOneShot)
        EmitParticles(deltaTime);
    // Runs after emission, so new particles are aged and moved in the step of their birth;
    // InitParticleEnergy allows for that.
    if (animator != nullptr)
        animator->UpdateAnimator(m_Particles, m_SharedInfo, deltaTime);
    if (auto* collider = static_cast<WorldParticleCollider*>(gameObject->QueryComponentByType(kWorldParticleColliderClassID)))
    {
        // Its messages ran scripts that destroyed the effect.
        if (!collider->UpdateParticleCollisions(m_Particles, m_SharedInfo, deltaTime))
            return;
    }
    if (auto* renderer = static_cast<Renderer*>(gameObject->QueryComponentByType(kParticleRendererClassID)))
        renderer->SetPendingUpdate(true);
}

void ParticleEmitter::EmitParticles(float deltaTime)
{
    unsigned capacityTarget;
    if (m_OneShot)
        capacityTarget = maxEmission > float(kMaxParticles) ? kMaxParticles : RoundedCapacity(maxEmission, 0.5f);
    else
    {
        // Rate times longest life estimates how many particles live at once: 10 per second for
        // 2.25 seconds is 22.5, rounded up to 23. One above the maximum may be reserved here, but
        // AddParticles still stops at kMaxParticles.
        const float product = maxEmission * maxEnergy;
        capacityTarget = product > float(kMaxParticles) ? kMaxParticles + 1 : RoundedCapacity(product, 0.99999994f);
    }
    m_Particles.reserve(capacityTarget);

    // Drawn in every step, also when nothing is added.
    const float r = GetLegacyParticleRandom(kParticleEmitterRandom).GetFloat();
    const float rate = std::min(minEmission * r + maxEmission * (1.0f - r), float(capacityTarget));

    unsigned count = 0;
    if (m_OneShot)
    {
        // A one-shot emitter bursts again only after its previous particles are all gone.
        if (m_Particles.empty())
            count = RoundedCapacity(rate, 0.5f);
    }
    else
    {
        // Carries the fraction over: 30 per second at 0.05 s is 1.5, so one particle now and 0.5
        // kept, then two in the next step. The remainder is taken before the capacity limit below,
        // so particles cut off there are dropped rather than owed.
        const float amount = rate * deltaTime + emissionAccumulator;
        count = RoundedCapacity(amount, 0.0f);
        emissionAccumulator = amount - float(count);
    }
    // Limits the batch to the free room, so the resize in AddParticles stays within the reserved
    // capacity.
    count = std::min(count, unsigned(m_Particles.capacity() - m_Particles.size()));

    if (m_UseWorldSpace)
    {
        // Shifted in steps that add nothing as well, so the distance between the two positions
        // covers one step and not the whole time since the last birth.
        previousPosition = currentPosition;
        currentPosition = GetGameObject().GetTransform()->GetPosition();
    }
    else
    {
        previousPosition = Vector3f(0.0f, 0.0f, 0.0f);
        currentPosition = previousPosition;
    }

    if (count >= 1)
    {
        // SetupParticles has no time parameter, so its overrides read the step length from this
        // member.
        m_StepDeltaTime = deltaTime;
        AddParticles(count, SafeInverseDeltaTime(deltaTime));
    }
}

void ParticleEmitter::AddParticles(unsigned count, float invDeltaTime)
{
    // The first burst inherits no emitter velocity.
    if (firstEmission)
    {
        ResetEmitterPosition();
        firstEmission = false;
    }
    // The old count is the index of the first new particle; SetupParticles fills from there to the
    // end and leaves the older ones alone.
    const size_t oldCount = m_Particles.size();
    const size_t newCount = std::min<size_t>(oldCount + count, kMaxParticles);
    if (newCount == oldCount)
        return;
    m_Particles.resize(newCount);
    Vector3f baseVelocity;
    Matrix3x3f rotation;
    ComputeBaseVelocity(invDeltaTime, baseVelocity, rotation);
    SetupParticles(m_Particles, baseVelocity, rotation, oldCount);
}

// In world space the emitter's own movement is added: 0.5 units in 0.1 s with a scale of 0.2 gives
// 1 unit per second. In local space particles follow the transform anyway, so the rotation is the
// identity and just worldVelocity needs converting.
void ParticleEmitter::ComputeBaseVelocity(float invDeltaTime, Vector3f& baseVelocity, Matrix3x3f& rotation)
{
    const Transform& transform = *GetGameObject().GetTransform();
    if (m_UseWorldSpace)
    {
        currentPosition = transform.GetPosition();
        QuaternionToMatrix3x3(transform.GetRotation(), rotation);
        const Vector3f moved = (currentPosition - previousPosition) * (invDeltaTime * emitterVelocityScale);
        baseVelocity = rotation.MultiplyVector3(localVelocity) + worldVelocity + moved;
    }
    else
    {
        rotation.SetIdentity();
        baseVelocity = localVelocity + transform.InverseTransformDirection(worldVelocity);
    }
}

void ParticleEmitter::InitParticleEnergy(XorShiftRandom& random, Particle& particle, float deltaTime) const
{
    const float r = random.GetFloat();
    particle.startEnergy = std::clamp(minEnergy * r + maxEnergy * (1.0f - r), 0.0f, kMaxEnergy);
    // The animator subtracts deltaTime in this same step, so it is added in advance. The extra
    // 0.001 lets even a particle of zero life survive that pass: at 0.02 s it starts with 0.021
    // and keeps 0.001.
    particle.energy = particle.startEnergy + deltaTime + 0.001f;
}

void ParticleEmitter::PlaceParticle(XorShiftRandom& random, Particle& particle, const Vector3f& baseVelocity,
                                    float deltaTime) const
{
    const float a = random.GetFloat();
    const float b = random.GetFloat();
    // Spreads the births over the step, as if the particle had already flown for part of it; b
    // independently picks a point on the emitter's path. Without this, fast emitters would release
    // visible clumps.
    particle.position = previousPosition + baseVelocity * ((1.0f - a) * deltaTime);
    particle.position += (currentPosition - previousPosition) * b;
}

void ParticleEmitter::SetupParticleMotion(XorShiftRandom& random, Particle& particle, const Matrix3x3f& rotation) const
{
    float r3;
    const Vector3f direction = RandomEllipsoidDirection(random, rndVelocity, r3);
    // The cube root fills the ellipsoid evenly: r3 = 0.125 gives half the radius, inside which
    // lies an eighth of the volume. The result is added, so the caller must have set the velocity.
    particle.velocity += rotation.MultiplyVector3(direction * std::cbrt(r3));
    particle.rotation = rndRotation ? kTwoPi * (1.0f - random.GetFloat()) : 0.0f;
    const float r = random.GetFloat();
    // Degrees per second become radians: 90 with a random part of 30 and r = 0.25 is 90 + 22.5 -
    // 7.5 = 105 degrees, about 1.83 radians.
    particle.angularVelocity =
        (angularVelocity + rndAngularVelocity * (1.0f - r) - rndAngularVelocity * r) / 360.0f * 2.0f * 3.1415927f;
}

// Needs the final position, because the box is grown by it here.
void ParticleEmitter::SetupParticleLook(XorShiftRandom& random, Particle& particle)
{
    particle.color = ColorRGBA32(255, 255, 255, 255);
    const float r = random.GetFloat();
    particle.size = minSize * r + maxSize * (1.0f - r);
    m_SharedInfo.GrowBox(particle.position);
}

void ParticleEmitter::RegisterClass()
{
    if (Object::GetClassRecord(kComponentClassID) == nullptr)
        Component::RegisterClass();
    // Unlike ParticleAnimator and MeshParticleEmitter, this class hands over no ProduceHelper.
    Object::RegisterClass(kParticleEmitterClassID, kComponentClassID, "ParticleEmitter", sizeof(ParticleEmitter), nullptr,
                          true);
}

void ParticleEmitter::InitializeClass()
{
    GetGlobalCallbacks().levelLoaded.Register(&ResetLegacyParticleRandom<kParticleEmitterRandom>);
}

void ParticleEmitter::CleanupClass()
{
    GetGlobalCallbacks().levelLoaded.Unregister(&ResetLegacyParticleRandom<kParticleEmitterRandom>);
}

void UpdateLegacyParticleSystems()
{
    const TimeManager* time = GetTimeManager();
    const float deltaTime = time != nullptr ? time->GetDeltaTime() : 0.0f;
    // A missing time manager counts as a delta of 0 and ends here too.
    if (deltaTime < kMinDeltaTime)
        return;
    LegacyParticleListNode& head = ListHead();
    // Advances through the cursor and not through node->next, since the node may have been
    // unlinked or destroyed by its own update.
    for (LegacyParticleListNode* node = head.next; node != &head; node = s_StepCursor)
    {
        // The step may unlist this emitter or any other (game objects destroyed by a script).
        s_StepCursor = node->next;
        node->owner->UpdateParticleSystem(deltaTime);
    }
    // Cleared so that emitters leaving the list between steps find no cursor to move.
    s_StepCursor = nullptr;
}

// Returns the full count even when the array is too small: with 5 emitters and a capacity of 3,
// three are written and 5 is returned. A capacity of 0 merely counts.
size_t GetLegacyParticleUpdateList(ParticleEmitter** emitters, size_t capacity)
{
    size_t count = 0;
    LegacyParticleListNode& head = ListHead();
    for (LegacyParticleListNode* node = head.next; node != &head; node = node->next, ++count)
    {
        if (count < capacity)
            emitters[count] = node->owner;
    }
    return count;
}
