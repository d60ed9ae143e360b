#pragma once

#include <vector>

#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/ObjectModel/TransferSlots.h"
#include "Runtime/Physics3D/Collider.h"
#include "Runtime/Terrain/Heightmap.h"
#include "Runtime/Terrain/TerrainData.h"

// Makes a TerrainData's height field solid: one kit shape of height-field geometry over its
// heightmap, on a static actor at the terrain's position (rotation and scale are not used). It
// stands in the heightmap's collider list while it has a shape, so that a rebuilt height field
// reaches it. In play mode its trees get the box, sphere and capsule colliders of their prefabs,
// as shapes on static actors of a grid of cells over the terrain. Never a trigger. Main thread.
class TerrainCollider final : public Collider, public HeightmapCollider
{
public:
    enum
    {
        kClassID = 154
    };

    explicit TerrainCollider(MemLabelId label);
    ~TerrainCollider() override;

    int GetClassIDVirtual() const override { return kClassID; }
    ZOLVA_TRANSFER_SLOTS
    void CleanupBeforeDestroy() override;

    bool SupportsIsTrigger() const override { return false; }
    // Terrain colliders cannot be triggers: this only warns.
    void SetIsTrigger(bool trigger) override;
    bool GetIsTrigger() const override { return false; }
    void Create(Rigidbody* ignored) override;
    void ScaleChanged() override {}
    void ReleaseShape() override;
    void TransformChanged(int mask) override;
    // The terrain's world position, without rotation.
    void CalculateWorldMatrix(const Transform& transform, Matrix4x4f& matrix) const override;
    void UpdateStaticPose() override;
    void RecreateHeightmapShape() override { Create(nullptr); }

    // Makes the shape anew over data unless it is the data already.
    void SetTerrainData(PPtr<TerrainData> data);
    PPtr<TerrainData> GetTerrainData() const { return m_TerrainData; }
    bool GetEnableTreeColliders() const { return m_EnableTreeColliders; }
    const Vector3f& GetInverseTerrainSize() const { return m_InverseTerrainSize; }
    const HeightmapColliderLink& GetHeightmapLink() const { return m_HeightmapLink; }
    // The tree actors' grid, cell x + c * z; null for a cell without trees.
    const std::vector<PhysicsKit::RigidStatic*>& GetTreeActors() const { return m_TreeActors; }
    void CreateTreeColliders();

    static const char* GetTypeString() { return "TerrainCollider"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void RegisterClass();
    static void InitializeClass();
    static void InstallClassCallbacks();

private:
    static void OnTerrainChangedMessage(Object* receiver, int messageID, MessageArgument& argument);
    void ReleaseTreeActors();

    PPtr<TerrainData> m_TerrainData;
    bool m_EnableTreeColliders = true;
    HeightmapColliderLink m_HeightmapLink;
    Vector3f m_InverseTerrainSize = Vector3f(1.0f, 1.0f, 1.0f);
    std::vector<PhysicsKit::RigidStatic*> m_TreeActors;
};

template<class TransferFunction>
void TerrainCollider::Transfer(TransferFunction& transfer)
{
    Collider::Transfer(transfer);
    transfer.Align();
    transfer.Transfer(m_TerrainData, "m_TerrainData");
    transfer.Transfer(m_EnableTreeColliders, "m_EnableTreeColliders");
}
