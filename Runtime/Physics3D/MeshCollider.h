#pragma once

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Physics3D/Collider.h"
#include "Runtime/Physics3D/PhysicsManager.h"

// A collision shape made from a Mesh: its convex hull, or (on static and kinematic bodies, never as
// a trigger) the triangle mesh itself. It shares the mesh's cooked meshes with the world scale as
// the shape's scale, and cooks a private mesh with the scale baked in when the scale mirrors or
// skews, or the mesh's cooked meshes are stale. Combinations the kit cannot simulate get no shape
// and a report printed at the next step.
class MeshCollider : public Collider
{
public:
    explicit MeshCollider(MemLabelId label);
    ~MeshCollider() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void SetDefaults() override;
    int GetClassIDVirtual() const override { return kMeshColliderClassID; }
    ZOLVA_TRANSFER_SLOTS

    void SetIsTrigger(bool trigger) override;
    void Create(Rigidbody* ignored) override;
    void ScaleChanged() override;
    void ReleaseShape() override;
    void TransformChanged(int mask) override;

    void SetConvex(bool convex);
    bool GetConvex() const { return m_Convex; }
    // Builds again unless the reference is the one the current shape was built from.
    void SetMesh(PPtr<Mesh> mesh);
    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    // Whether the shape's kit mesh belongs to the mesh's cache (else to this collider).
    bool UsesSharedMesh() const { return m_UsesSharedMesh; }
    bool HasPendingReport() const { return m_Report.IsLinked(); }

    static const char* GetTypeString() { return "MeshCollider"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void RegisterClass();
    static void InitializeClass();

private:
    static void OnMeshDeleteMessage(Object* receiver, int messageID, MessageArgument& argument);
    // True when the world scale mirrors or skews, which a kit mesh scale cannot express.
    bool NeedsPrivateScaledMesh(const Matrix4x4f& scaleMatrix, int scaleKind) const;
    // The kit mesh for the current mesh and scale, and the scale its geometry takes; null
    // without a usable mesh.
    void* BuildKitMesh(Vector3f& scale);
    PhysicsKit::Geometry MakeGeometry(void* kitMesh, const Vector3f& scale) const;
    void QueueReport(const char* text);
    void ReleaseKitMesh(void* kitMesh, bool shared) const;

    bool m_Convex = false;
    bool m_UsesSharedMesh = false;
    PPtr<Mesh> m_Mesh;
    InstanceID m_BuiltMesh = 0;
    MeshUserNode m_MeshUser;
    MeshReportNode m_Report;
};

template<class TransferFunction>
void MeshCollider::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    Collider::Transfer(transfer);
    transfer.Transfer(m_Convex, "m_Convex");
    transfer.Align();
    transfer.Transfer(m_Mesh, "m_Mesh");
}
