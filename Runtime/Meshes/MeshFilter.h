#pragma once

#include "Runtime/ObjectModel/Component.h"
#include "Runtime/ObjectModel/ComponentRequirements.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/Serialization/TransferSlots.h"

class Mesh;

// How the filter reaches a component it hands its mesh to; each installs these when it registers.
// Without them there is no such component to hand the mesh to.
struct FilterMeshAccess
{
    PPtr<Mesh> (*getSharedMesh)(Component& user) = nullptr;
    void (*setSharedMesh)(Component& user, PPtr<Mesh> mesh) = nullptr;
};
// The mesh renderer (exactly class 23).
void SetMeshRendererMeshAccess(const FilterMeshAccess& access);
// The legacy mesh particle emitter (class 87 or derived).
void SetMeshParticleEmitterMeshAccess(const FilterMeshAccess& access);

// Says which mesh its game object shows and hands it to the object's mesh renderer and mesh
// particle emitter, on load, on every SetSharedMesh and whenever a component is added. Holds only
// the reference.
class MeshFilter : public Component
{
public:
    explicit MeshFilter(MemLabelId label) : Component(label) {}

    int GetClassIDVirtual() const override { return kMeshFilterClassID; }
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    ZOLVA_TRANSFER_SLOTS

    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    // Also re-sends an unchanged mesh to the renderer.
    void SetSharedMesh(PPtr<Mesh> mesh);
    // Gives the renderer and the emitter the filter's mesh when they hold another.
    void AssignMeshToRenderer();

    static const char* GetTypeString() { return "MeshFilter"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Component::Transfer(transfer);
        transfer.Transfer(m_Mesh, "m_Mesh", kMeshMetaFlags);
    }

    static void RegisterClass();
    static void InitializeClass();
    static void InstallClassCallbacks();

private:
    enum : uint32_t
    {
        kMeshMetaFlags = 0x800
    };

    PPtr<Mesh> m_Mesh;
};
