#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/CoreServices/Memory/LinearArena.h"
#include "Runtime/Meshes/SceneNode.h"
#include "Runtime/Shaders/ShaderPropertyBlock.h"
#include "Runtime/Terrain/Trees/ImposterRenderTexture.h"
#include "Runtime/Terrain/Trees/TreeCells.h"

class Camera;
class Light;
class Material;
class Mesh;
class TreeDatabase;
class TreeIntermediateRenderer;

// Draws the trees of one terrain for one camera. Near mesh trees are culling entries of their
// own, with per-tree bend, wind, colour and squash values; far ones are billboards from the
// imposter atlas, batched per cell of a spatial tree. Owned by the terrain's renderer set of the
// camera; it owns its imposter, billboard material, meshes and instance renderers. Main thread.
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
    // Appends the near trees' entries (nodes and world bounds).
    void CollectCullingEntries(dynamic_array<SceneNode, kDefaultMemoryAlignment>& nodes, dynamic_array<AABB>& bounds);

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
    TreeCellContext MakeContext(bool linear);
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
    int m_LightProbeFirst = -1;
    int m_LightProbeCount = 0;
    float m_MeshDistance = 0.0f;
    float m_CrossFade = 0.0f;
};
