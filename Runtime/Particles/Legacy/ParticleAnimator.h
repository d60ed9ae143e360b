#pragma once

#include <algorithm>
#include <cstdint>

#include "Runtime/ObjectModel/Component.h"
#include "Runtime/ObjectModel/ComponentRequirements.h"
#include "Runtime/ObjectModel/TransferSlots.h"
#include "Runtime/Particles/Legacy/LegacyParticles.h"

// Makes the particles of the legacy emitter on its game object live: ages and removes them,
// animates their colour over five keys, applies damping, forces and a rotation about an axis to
// their velocity, moves, grows and turns them, and rebuilds the emitter's particle box. Can
// destroy its game object once the effect is over. Called only from the emitter's step; main
// thread only.
class ParticleAnimator : public Component
{
public:
    explicit ParticleAnimator(MemLabelId label);

    int GetClassIDVirtual() const override { return kParticleAnimatorClassID; }
    ZOLVA_TRANSFER_SLOTS

    // One frame: queues the game object's destruction when the array is empty and the effect is
    // over, else ages and moves the particles (unless the simulation is stopped).
    void UpdateAnimator(ParticleArray& particles, EmitterSharedInfo& info, float deltaTime);
    // Whether the game object goes now that no particle lives: only in play mode.
    bool WillAutodestruct(const EmitterSharedInfo& info) const;
    // The per-particle pass.
    void UpdateParticles(ParticleArray& particles, EmitterSharedInfo& info, float deltaTime);

    // 0 off, 1 armed, 2 armed and particles have been seen.
    enum AutodestructState : int32_t
    {
        kAutodestructOff,
        kAutodestructArmed,
        kAutodestructSeenParticles
    };
    int32_t GetAutodestructState() const { return m_AutodestructState; }
    void SetAutodestruct(bool autodestruct);

    static const char* GetTypeString() { return "ParticleAnimator"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void RegisterClass();
    static void InitializeClass();
    static void CleanupClass();

    bool m_DoesAnimateColor = true;
    // Colours at birth, a quarter, half and three quarters of the life, and at death.
    ColorRGBA32 colorAnimation[5] = {ColorRGBA32(255, 255, 255, 10), ColorRGBA32(255, 255, 255, 180),
                                     ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 180),
                                     ColorRGBA32(255, 255, 255, 10)};
    // Axes of the velocity rotation; their lengths are angular speeds in radians per second.
    Vector3f worldRotationAxis = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f localRotationAxis = Vector3f(0.0f, 0.0f, 0.0f);
    float sizeGrow = 0.0f;
    Vector3f rndForce = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f force = Vector3f(0.0f, 0.0f, 0.0f);
    // Share of the velocity kept per second, within [0, 1].
    float damping = 1.0f;
    bool stopSimulation = false;

private:
    int32_t m_AutodestructState = kAutodestructOff;
};

template<class TransferFunction>
void ParticleAnimator::Transfer(TransferFunction& transfer)
{
    enum : uint32_t
    {
        kToggleMetaFlag = 0x1,
        kHideInEditorMetaFlag = 0x800
    };
    static const char* const kColorNames[5] = {"colorAnimation[0]", "colorAnimation[1]", "colorAnimation[2]",
                                               "colorAnimation[3]", "colorAnimation[4]"};
    Component::Transfer(transfer);
    transfer.Transfer(m_DoesAnimateColor, "Does Animate Color?");
    transfer.Align();
    for (int i = 0; i < 5; ++i)
        transfer.Transfer(colorAnimation[i], kColorNames[i], kHideInEditorMetaFlag);
    transfer.Transfer(worldRotationAxis, "worldRotationAxis");
    transfer.Transfer(localRotationAxis, "localRotationAxis");
    transfer.Transfer(sizeGrow, "sizeGrow", kHideInEditorMetaFlag);
    transfer.Transfer(rndForce, "rndForce", kHideInEditorMetaFlag);
    transfer.Transfer(force, "force", kHideInEditorMetaFlag);
    transfer.Transfer(damping, "damping", kHideInEditorMetaFlag);
    transfer.Transfer(stopSimulation, "stopSimulation", kToggleMetaFlag);
    bool autodestruct = m_AutodestructState != kAutodestructOff;
    transfer.Transfer(autodestruct, "autodestruct");
    if (transfer.IsReading())
        SetAutodestruct(autodestruct);
    damping = std::clamp(damping, 0.0f, 1.0f);
}
