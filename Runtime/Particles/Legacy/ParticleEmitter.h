#pragma once

#include <cstdint>

#include "Runtime/CoreServices/Math/Matrix3x3.h"
#include "Runtime/ObjectModel/Component.h"
#include "Runtime/ObjectModel/TransferSlots.h"
#include "Runtime/Particles/Legacy/LegacyParticles.h"

class ParticleEmitter;

// The link of an emitter in the update list.
struct LegacyParticleListNode
{
    LegacyParticleListNode* next = nullptr;
    LegacyParticleListNode* previous = nullptr;
    ParticleEmitter* owner = nullptr;

    bool IsLinked() const { return next != nullptr; }
};

// The abstract component that owns the particles of one legacy effect: each frame it decides how
// many particles to add and gives them their start state; the concrete emitters decide where they
// start. It drives the animator, the collider and the renderer on its game object once per frame
// from the module's step. Created by the class factory of a concrete emitter and destroyed
// through the engine's destroy path, which deactivates it (and so unlists it) first. Main thread
// only.
class ParticleEmitter : public Component
{
public:
    explicit ParticleEmitter(MemLabelId label);
    // Frees the particle array and leaves the update list.
    ~ParticleEmitter() override;

    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    int GetClassIDVirtual() const override { return kParticleEmitterClassID; }
    ZOLVA_TRANSFER_SLOTS
    // Forgets that it emitted and leaves the update list.
    void Deactivate(int mode) override;

    // One frame of the effect: emission, then the animator, the collider and the renderer of the
    // game object. Nothing without an active game object or while disabled.
    void UpdateParticleSystem(float deltaTime);
    // Adds this frame's particles (rate, accumulator, capacity) and records the emitter's path.
    void EmitParticles(float deltaTime);
    // Adds up to count particles (never beyond 16250) and sets them up; invDeltaTime scales the
    // emitter's movement into the inherited velocity.
    void AddParticles(unsigned count, float invDeltaTime);
    // The velocity every particle of this step starts from, and the rotation turning the
    // emitter's axes into the particles' space.
    void ComputeBaseVelocity(float invDeltaTime, Vector3f& baseVelocity, Matrix3x3f& rotation);
    // Both path ends at the transform's world position (world space) or at zero.
    void ResetEmitterPosition();
    // Empties the particle array and joins or leaves the update list with the game object.
    void ClearParticles();
    // Joins (at the end of the stepping order) or leaves the update list; nothing when the
    // membership is already as asked.
    void SetInUpdateList(bool inList);
    bool IsInUpdateList() const { return m_ListNode.IsLinked(); }

    // Gives particles [firstIndex, end) their start state; draws from the class's generator.
    virtual void SetupParticles(ParticleArray& particles, const Vector3f& baseVelocity, const Matrix3x3f& rotation,
                                size_t firstIndex) = 0;

    ParticleArray& GetParticles() { return m_Particles; }
    const ParticleArray& GetParticles() const { return m_Particles; }
    EmitterSharedInfo& GetSharedInfo() { return m_SharedInfo; }
    const EmitterSharedInfo& GetSharedInfo() const { return m_SharedInfo; }

    static const char* GetTypeString() { return "ParticleEmitter"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void RegisterClass();
    static void InitializeClass();
    static void CleanupClass();

    // Serialized settings.
    bool m_Enabled = true;
    bool m_Emit = true;
    float minSize = 0.1f;
    float maxSize = 0.1f;
    float minEnergy = 3.0f;
    float maxEnergy = 3.0f;
    float minEmission = 50.0f;
    float maxEmission = 50.0f;
    Vector3f worldVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f localVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f rndVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    float emitterVelocityScale = 0.05f;
    Vector3f tangentVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    float angularVelocity = 0.0f;
    float rndAngularVelocity = 0.0f;
    bool rndRotation = false;
    bool m_UseWorldSpace = true;
    bool m_OneShot = false;

    // Run-time state.
    Vector3f currentPosition = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f previousPosition = Vector3f(0.0f, 0.0f, 0.0f);
    float emissionAccumulator = 0.0f;
    bool firstEmission = true;

    // The most particles that ever live at once.
    static constexpr unsigned kMaxParticles = 16250;

protected:
    // Start energy from one draw; the life left covers this frame's aging and 1 ms.
    void InitParticleEnergy(XorShiftRandom& random, Particle& particle, float deltaTime) const;
    // Spreads a new particle along the emitter's path and its own flight over the frame (2 draws).
    void PlaceParticle(XorShiftRandom& random, Particle& particle, const Vector3f& baseVelocity, float deltaTime) const;
    // Adds the random velocity and gives the start rotation and spin (3 to 5 draws).
    void SetupParticleMotion(XorShiftRandom& random, Particle& particle, const Matrix3x3f& rotation) const;
    // Opaque white, the start size (1 draw), and the particle's place in the box.
    void SetupParticleLook(XorShiftRandom& random, Particle& particle);

    // The delta time of the emission step being run, for the concrete setups.
    float m_StepDeltaTime = 0.0f;

private:
    ParticleArray m_Particles;
    EmitterSharedInfo m_SharedInfo;
    LegacyParticleListNode m_ListNode;
};

// A point on the ellipsoid of half-axes h in a random direction (3 draws: z, the angle, then r3,
// which the caller turns into the radius scale).
Vector3f RandomEllipsoidDirection(XorShiftRandom& random, const Vector3f& h, float& r3);

// Steps every listed emitter in the order they joined; nothing for a delta below 0.0001 s.
void UpdateLegacyParticleSystems();
// The emitters of the update list in stepping order (for tests).
size_t GetLegacyParticleUpdateList(ParticleEmitter** emitters, size_t capacity);

template<class TransferFunction>
void ParticleEmitter::Transfer(TransferFunction& transfer)
{
    enum : uint32_t
    {
        kEnabledMetaFlags = 0x1,
        kHideInEditorMetaFlag = 0x800
    };
    transfer.SetVersion(2);
    Component::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled", kEnabledMetaFlags);
    transfer.Transfer(m_Emit, "m_Emit", kHideInEditorMetaFlag);
    transfer.Align();
    transfer.Transfer(minSize, "minSize", kHideInEditorMetaFlag);
    transfer.Transfer(maxSize, "maxSize", kHideInEditorMetaFlag);
    transfer.Transfer(minEnergy, "minEnergy", kHideInEditorMetaFlag);
    transfer.Transfer(maxEnergy, "maxEnergy", kHideInEditorMetaFlag);
    transfer.Transfer(minEmission, "minEmission", kHideInEditorMetaFlag);
    transfer.Transfer(maxEmission, "maxEmission", kHideInEditorMetaFlag);
    transfer.Transfer(worldVelocity, "worldVelocity", kHideInEditorMetaFlag);
    transfer.Transfer(localVelocity, "localVelocity", kHideInEditorMetaFlag);
    transfer.Transfer(rndVelocity, "rndVelocity", kHideInEditorMetaFlag);
    transfer.Transfer(emitterVelocityScale, "emitterVelocityScale");
    // Version 1 stored the scale 40 times larger.
    if (transfer.IsOldVersion(1))
        emitterVelocityScale /= 40.0f;
    transfer.Transfer(tangentVelocity, "tangentVelocity");
    transfer.Transfer(angularVelocity, "angularVelocity", kHideInEditorMetaFlag);
    transfer.Transfer(rndAngularVelocity, "rndAngularVelocity", kHideInEditorMetaFlag);
    transfer.Transfer(rndRotation, "rndRotation", kHideInEditorMetaFlag);
    transfer.Transfer(m_UseWorldSpace, "Simulate in Worldspace?");
    transfer.Transfer(m_OneShot, "m_OneShot");
}
