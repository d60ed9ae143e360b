#pragma once

#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/Particles/Legacy/ParticleEmitter.h"

class Mesh;

// A legacy emitter whose particles start on a mesh: at its vertices in order or at random, or at
// random points of random triangles of its first sub-mesh, moving along the surface normal.
class MeshParticleEmitter : public ParticleEmitter
{
public:
    explicit MeshParticleEmitter(MemLabelId label) : ParticleEmitter(label) {}

    int GetClassIDVirtual() const override { return kMeshParticleEmitterClassID; }
    ZOLVA_TRANSFER_SLOTS
    // Clears both modes and the normal speeds; keeps the mesh.
    void Reset() override;
    void SetupParticles(ParticleArray& particles, const Vector3f& baseVelocity, const Matrix3x3f& rotation,
                        size_t firstIndex) override;

    static const char* GetTypeString() { return "MeshParticleEmitter"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void RegisterClass();
    static void InitializeClass();
    static void CleanupClass();

    bool m_InterpolateTriangles = false;
    bool m_Systematic = false;
    float m_MinNormalVelocity = 0.0f;
    float m_MaxNormalVelocity = 0.0f;
    PPtr<Mesh> m_Mesh;

    // The next vertex of systematic emission.
    int32_t vertexCursor = 0;
};

template<class TransferFunction>
void MeshParticleEmitter::Transfer(TransferFunction& transfer)
{
    ParticleEmitter::Transfer(transfer);
    transfer.Transfer(m_InterpolateTriangles, "m_InterpolateTriangles");
    transfer.Transfer(m_Systematic, "m_Systematic");
    transfer.Align();
    transfer.Transfer(m_MinNormalVelocity, "m_MinNormalVelocity");
    transfer.Transfer(m_MaxNormalVelocity, "m_MaxNormalVelocity");
    transfer.Transfer(m_Mesh, "m_Mesh");
}
