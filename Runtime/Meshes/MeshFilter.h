#pragma once

#include "Runtime/ObjectModel/Component.h"
#include "Runtime/ObjectModel/ComponentRequirements.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/Serialization/TransferSlots.h"

class Mesh;

// How the filter reaches the mesh renderer (class 23) of its game object: the renderer installs
// these when it registers. Without them there is no renderer to hand the mesh to.
struct MeshRendererMeshAccess
{
    PPtr<Mesh> (*getSharedMesh)(Component& renderer) = nullptr;
    void (*setSharedMesh)(Component& renderer, PPtr<Mesh> mesh) = nullptr;
};
void SetMeshRendererMeshAccess(const MeshRendererMeshAccess& access);

// Says which mesh its game object shows and hands it to the object's mesh renderer, on load, on
// every SetSharedMesh and whenever a component is added. Holds only the reference.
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
    // Gives the renderer the filter's mesh when it holds another.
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
    enum : uint32_t { kMeshMetaFlags = 0x800 };

    PPtr<Mesh> m_Mesh;
};
