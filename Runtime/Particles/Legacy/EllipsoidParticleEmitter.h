#pragma once

#include "Runtime/ObjectModel/ComponentRequirements.h"
#include "Runtime/Particles/Legacy/ParticleEmitter.h"

// A legacy emitter whose particles start inside, or on the surface of, an ellipsoid around it,
// with start speeds along three directions derived from the start offset.
class EllipsoidParticleEmitter : public ParticleEmitter
{
public:
    explicit EllipsoidParticleEmitter(MemLabelId label) : ParticleEmitter(label) {}

    int GetClassIDVirtual() const override { return kEllipsoidParticleEmitterClassID; }
    ZOLVA_TRANSFER_SLOTS
    void SetupParticles(ParticleArray& particles, const Vector3f& baseVelocity, const Matrix3x3f& rotation,
                        size_t firstIndex) override;

    static const char* GetTypeString() { return "EllipsoidParticleEmitter"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void RegisterClass();
    static void InitializeClass();
    static void CleanupClass();

    // Half-axes of the emission ellipsoid in the emitter's axes.
    Vector3f m_Ellipsoid = Vector3f(1.0f, 1.0f, 1.0f);
    // Inner limit of the start radius as a share of the ellipsoid: 0 fills it, 1 is the surface.
    float m_MinEmitterRange = 0.0f;
};

template<class TransferFunction>
void EllipsoidParticleEmitter::Transfer(TransferFunction& transfer)
{
    enum : uint32_t
    {
        kHideInEditorMetaFlag = 0x800
    };
    ParticleEmitter::Transfer(transfer);
    transfer.Align();
    transfer.Transfer(m_Ellipsoid, "m_Ellipsoid", kHideInEditorMetaFlag);
    transfer.Transfer(m_MinEmitterRange, "m_MinEmitterRange");
}
