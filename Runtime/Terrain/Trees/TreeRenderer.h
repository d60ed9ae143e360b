#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/CoreServices/Memory/LinearArena.h"
#include "Runtime/Meshes/SceneNode.h"
#include "Runtime/ObjectModel/InstanceID.h"
#include "Runtime/Shaders/ShaderPropertyBlock.h"
#include "Runtime/Terrain/Trees/ImposterRenderTexture.h"
#include "Runtime/Terrain/Trees/TreeInstanceRenderers.h"
#include "Runtime/Terrain/Trees/TreeCells.h"
#include "Runtime/Terrain/Wind/TreeWindSystem.h"

class Camera;
class Light;
class LODGroupManager;
class Material;
class SpeedTreeWindAsset;
class Mesh;
class TreeDatabase;

// Draws the trees of one terrain for one camera. Near mesh trees are culling entries of their
// own, with per-tree bend, wind, colour and squash values; far ones are billboards from the
// imposter atlas, batched per cell of a spatial tree. LOD trees are entries of its own LOD groups,
// one per mesh renderer of their LODs and one for a last-level billboard, which the billboard
// batch manager draws in batches. Owned by the terrain's renderer set of the camera; it owns its
// imposter, billboard material, meshes and instance renderers. Main thread.
class TreeRenderer
{
public:
    static constexpr int kTreesPerCell = 500;
    static constexpr size_t kArenaChunkSize = 8192;

    // Draws nothing when no prototype of the database is drawn.
    TreeRenderer(TreeDatabase& database, const Vector3f& terrainPosition);
    ~TreeRenderer();
    TreeRenderer(const TreeRenderer&) = delete;
    TreeRenderer& operator=(const TreeRenderer&) = delete;

    // The trees or prototypes changed: everything is rebuilt at the next render.
    void InvalidateTrees();
    void SetLightProbeRange(int first, int count);
    void Render(Camera& camera, const std::vector<Light*>& lights, int layer, float treeDistance, float billboardDistance,
                float crossFadeLength);
    // Appends the near trees' entries and every LOD tree's (nodes and world bounds), then forgets
    // which winds this culling pass has updated.
    void CollectCullingEntries(dynamic_array<SceneNode, kDefaultMemoryAlignment>& nodes, dynamic_array<AABB>& bounds);
    // A visible LOD or billboard tree renderer's wind, asked of the wind system at most once per
    // culling pass.
    void UpdateWind(TreeIntermediateRenderer& renderer);
    LODGroupManager* GetLODGroupManager() const { return m_LODGroups.get(); }
    size_t GetLODEntryCount() const { return m_LODEntries.size(); }
    size_t GetWindRecordCount() const { return m_WindRecords.size(); }
    size_t GetBillboardBatchCount() const { return m_BillboardBatches.size(); }

    bool IsEmpty() const { return m_Database == nullptr; }
    Material* GetBillboardMaterial() const { return m_BillboardMaterial; }
    const ShaderPropertyBlock& GetBillboardProperties() const { return m_BillboardProperties; }
    ImposterRenderTexture* GetImposter() const { return m_Imposter.get(); }
    TreeCell* GetCells() const { return m_Cells.get(); }
    const std::vector<TreeCell*>& GetDrawnCells() const { return m_DrawnCells; }
    const std::vector<int>& GetNearTrees() const { return m_NearTrees; }
    const std::vector<int>& GetLooseTrees() const { return m_LooseTrees; }
    const std::vector<Mesh*>& GetLooseMeshes() const { return m_LooseMeshes; }
    // The entry renderer of a tree instance, or null.
    TreeIntermediateRenderer* GetInstanceRenderer(int instance) const;
    int GetLayer() const { return m_Layer; }
    float GetMeshDistance() const { return m_MeshDistance; }
    float GetCrossFade() const { return m_CrossFade; }

private:
    // A mesh renderer of a LOD prototype's prefab: its own transform's matrix and the LODs it is in.
    struct LODRendererInfo
    {
        InstanceID renderer = 0;
        Matrix4x4f local;
        uint32_t mask = 0;
    };
    struct PrototypeLOD
    {
        std::vector<LODRendererInfo> renderers;
        SpeedTreeWindAsset* windAsset = nullptr;
        // The Tree component the asset was found on, resolved again every render.
        InstanceID windTree = 0;
        Vector3f lossyScale = Vector3f(1, 1, 1);
        // The last LOD's billboard renderer: its asset, batch record (-1 for none) and light-probe use.
        int32_t billboardAsset = 0;
        int billboardBatch = -1;
        int billboardLightProbes = 0;
        uint32_t billboardMask = 0;
    };
    // Bit 0: updated in this culling pass; bit 1: the wind system gave a wind.
    struct WindRecord
    {
        uint32_t flags = 0;
        int prototype = 0;
        AABB bounds;
        SpeedTreeWindAsset* asset = nullptr;
        TreeLocalWind* localWind = nullptr;
        TreeWindInstance instance;
        ShaderPropertyBlock meshBlock;
        ShaderPropertyBlock billboardBlock;
        bool hasMesh = false;
        bool hasBillboard = false;
        bool blockSetUp = false;
        bool billboardBlockSetUp = false;
    };
    struct LODEntry
    {
        TreeIntermediateRenderer* renderer = nullptr;
        uint16_t group = 0;
        uint32_t mask = 0;
        bool invisible = false;
    };

    // The billboards of one asset: the batch manager's terrain material and entry mesh last handed
    // to them, and their entries.
    struct BillboardBatchRecord
    {
        int32_t asset = 0;
        InstanceID material = 0;
        InstanceID mesh = 0;
        std::vector<int> entries;
    };

    TreeCellContext MakeContext(bool linear);
    // Hands every batch's billboards the batch manager's current material and mesh where they changed.
    void RefreshBillboardBatches();
    void BuildLODTrees();
    // Takes up a prototype's wind asset that changed since the build.
    void RefreshWindAssets();
    void BuildLODInstance(int instance, const TreePrototypeRecord& record, const PrototypeLOD& lod);
    // A renderer that uses light probes takes the tree's probe of the range, or none.
    void ApplyLightProbes(TreeIntermediateRenderer& renderer) const;
    void BuildInstanceRenderers();
    void ClearInstanceRenderers();
    void DestroyBillboardMeshes();
    void DestroyCellMeshes(TreeCell& cell);
    void ForgetUnusedCellMeshes(TreeCell& cell);
    void MarkDrawnCellsUnused();
    void SetBillboardCameraProperties(const Camera& camera, float treeDistanceSquared);
    void DrawBillboardMesh(Mesh& mesh, Camera& camera, int layer);
    void SetNearTreeProperties(int instance, const Camera& camera);
    void SetLights(const std::vector<Light*>& lights);

    TreeDatabase* m_Database = nullptr;
    Vector3f m_TerrainSize = Vector3f(0, 0, 0);
    Vector3f m_TerrainPosition;
    Material* m_BillboardMaterial = nullptr;
    ShaderPropertyBlock m_BillboardProperties;
    std::unique_ptr<ImposterRenderTexture> m_Imposter;
    std::unique_ptr<TreeCell> m_Cells;
    std::vector<Mesh*> m_LooseMeshes;
    std::vector<int> m_NearTrees;
    std::vector<int> m_LooseTrees;
    std::vector<TreeCell*> m_DrawnCells;
    int m_ColorSpace = -1;
    int m_Layer = -1;
    LinearArena m_Arena;
    bool m_Rebuild = false;
    std::vector<int> m_InstanceEntries;
    std::vector<TreeIntermediateRenderer*> m_MeshTreeRenderers;
    std::unique_ptr<LODGroupManager> m_LODGroups;
    std::vector<PrototypeLOD> m_PrototypeLODs;
    std::vector<WindRecord> m_WindRecords;
    std::vector<LODEntry> m_LODEntries;
    std::vector<BillboardBatchRecord> m_BillboardBatches;
    // The billboards' draw records, reserved for every tree at a build so that none moves.
    std::vector<BillboardTreeDrawRecord> m_BillboardRecords;
    int m_LightProbeFirst = -1;
    int m_LightProbeCount = 0;
    float m_MeshDistance = 0.0f;
    float m_CrossFade = 0.0f;
};
