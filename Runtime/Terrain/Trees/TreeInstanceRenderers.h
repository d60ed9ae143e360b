#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/GraphicsDevice/BatchedMeshDrawing.h"
#include "Runtime/Meshes/IntermediateRenderer.h"

class Material;
class Mesh;
class TreeRenderer;

// A tree instance's renderer handed to culling as a terrain-tree entry. Made in the tree
// renderer's arena: its owner runs the destructor, the memory goes with the arena's chunks.
class TreeIntermediateRenderer : public IntermediateRenderer
{
public:
    enum Kind
    {
        kLegacy = 0,
        kLOD = 1,
        kBillboard = 2
    };

    TreeIntermediateRenderer(TreeRenderer& owner, int instance, Kind kind) : m_Owner(owner),
                                                                             m_Instance(instance),
                                                                             m_Kind(kind) {}
    Kind GetKind() const { return m_Kind; }
    int GetInstance() const { return m_Instance; }
    TreeRenderer& GetOwner() const { return m_Owner; }
    void SetLayer(int layer) { m_Layer = layer < 32 ? layer : 0; }

protected:
    TreeRenderer& m_Owner;
    int m_Instance;
    Kind m_Kind;
};

// A near mesh tree: the prototype's mesh with its material copies, at the tree's place, carrying
// the bend, wind, colour, scale and squash values in its own property block.
class LegacyTreeInstanceRenderer final : public TreeIntermediateRenderer, public IBatchRenderer
{
public:
    LegacyTreeInstanceRenderer(TreeRenderer& owner, int instance, Mesh* mesh, const std::vector<Material*>& materials,
                               const Matrix4x4f& matrix, const AABB& localBounds, int layer);
    ~LegacyTreeInstanceRenderer() override;

    bool Render(int subsetIndex, const ChannelAssigns& channels) override;
    bool CanDynamicBatch() const override { return m_Mesh != nullptr; }
    void RenderDynamicBatch(const MeshBatch& batch, const ChannelAssigns& channels) override;
    int GetMaterialCount() const override { return int(m_Materials.size()); }
    PPtr<Material> GetMaterial(int index) const override;
    Mesh* GetMesh() const override { return m_Mesh; }
    void OnMeshDeleted() override { m_Mesh = nullptr; }
    bool GetRendererMeshInfo(RendererMeshInfo& info) const override;
    void SetShadows(bool on)
    {
        m_CastShadows = on ? 1 : 0;
        m_ReceiveShadows = on;
    }

private:
    Mesh* m_Mesh;
    std::vector<Material*> m_Materials;
};

// One mesh renderer of a LOD tree's prefab at one tree: its mesh and materials under the tree's
// matrix, shown by the tree renderer's own LOD groups. Its wind comes from the tree's wind record.
class LODTreeInstanceRenderer final : public TreeIntermediateRenderer, public IBatchRenderer
{
public:
    LODTreeInstanceRenderer(TreeRenderer& owner, int instance, Mesh* mesh, const std::vector<Material*>& materials,
                            const Matrix4x4f& matrix, int layer, int windRecord, const BaseRenderer& source);
    ~LODTreeInstanceRenderer() override;

    bool Render(int subsetIndex, const ChannelAssigns& channels) override;
    bool CanDynamicBatch() const override { return m_Mesh != nullptr && !m_HasWind; }
    void RenderDynamicBatch(const MeshBatch& batch, const ChannelAssigns& channels) override;
    int GetMaterialCount() const override { return int(m_Materials.size()); }
    PPtr<Material> GetMaterial(int index) const override;
    Mesh* GetMesh() const override { return m_Mesh; }
    void OnMeshDeleted() override { m_Mesh = nullptr; }
    bool GetRendererMeshInfo(RendererMeshInfo& info) const override;

    // -1 when the first material has no "_WindQuality" or it is 0.
    int GetWindRecord() const { return m_NoWind ? -1 : m_WindRecord; }
    bool HasWind() const { return m_HasWind; }
    // The tree's wind block, drawn with from now on.
    void SetWind(ShaderPropertyBlock* block, bool hasWind)
    {
        m_CustomProperties = block;
        m_HasWind = hasWind;
    }

private:
    Mesh* m_Mesh;
    std::vector<Material*> m_Materials;
    int m_WindRecord;
    bool m_NoWind;
    bool m_HasWind = false;
};

class BillboardTreeInstanceRenderer;

// What a batched draw reads of one tree billboard, and its batch interface. The tree renderer keeps
// them side by side in one array, so a run reads them as one stream instead of a line or two of
// every renderer.
struct BillboardTreeDrawRecord final : IBatchRenderer
{
    // A billboard has no mesh of its own to batch.
    bool GetRendererMeshInfo(RendererMeshInfo& info) const override
    {
        info = RendererMeshInfo();
        return false;
    }

    const BillboardTreeInstanceRenderer* owner = nullptr;
    // The asset's entry mesh, from the batch manager.
    Mesh* mesh = nullptr;
    int32_t assetID = 0;
    float width = 0.0f;
    float height = 0.0f;
    float rotation = 0.0f;
    // The tree wind's first oscillator phase.
    float windValue = 0.0f;
};

// The billboard of a LOD tree's last LOD at one tree: the batch manager's terrain material and
// entry mesh for the prefab's billboard asset (both the manager's, refreshed by the tree renderer),
// placed at the tree and sized by its scales. Runs of them become one batch of the manager. Its
// draw record belongs to the tree renderer and outlives it.
class BillboardTreeInstanceRenderer final : public TreeIntermediateRenderer
{
public:
    BillboardTreeInstanceRenderer(TreeRenderer& owner, int instance, BillboardTreeDrawRecord& record, const Vector3f& position,
                                  const AABB& localBounds, int layer, int windRecord);
    ~BillboardTreeInstanceRenderer() override;

    bool Render(int subsetIndex, const ChannelAssigns& channels) override;
    bool CanDynamicBatch() const override { return m_Record->mesh != nullptr; }
    IBatchRenderer* GetBatchRenderer() override { return m_Record; }
    void RenderDynamicBatch(const MeshBatch& batch, const ChannelAssigns& channels) override;
    Mesh* GetMesh() const override { return m_Record->mesh; }
    void OnMeshDeleted() override { m_Record->mesh = nullptr; }

    void SetBatchMaterialAndMesh(Material* material, Mesh* mesh);
    // -1 when the batch material has no "_WindQuality" or it is 0.
    int GetWindRecord() const { return m_NoWind ? -1 : m_WindRecord; }
    // The tree's billboard wind block and its first oscillator phase, drawn with from now on.
    void SetWind(ShaderPropertyBlock* block, float value)
    {
        m_CustomProperties = block;
        m_Record->windValue = value;
    }
    float GetWindValue() const { return m_Record->windValue; }
    float GetWidth() const { return m_Record->width; }
    float GetHeight() const { return m_Record->height; }
    float GetRotation() const { return m_Record->rotation; }

private:
    // The batch manager's camera block, then the own block when it is another.
    void ApplyProperties() const;
    void DrawSingle(const ChannelAssigns& channels) const;

    BillboardTreeDrawRecord* m_Record;
    int m_WindRecord;
    bool m_NoWind = true;
};
