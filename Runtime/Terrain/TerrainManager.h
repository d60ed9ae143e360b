#pragma once

#include <vector>

#include "Runtime/ObjectModel/Modules/ITerrainManager.h"

class Material;
class Terrain;
class TerrainRenderer;
struct TerrainCameraRenderers;
struct SceneCullResults;
struct RendererCullLists;

// The terrain module's manager: the enabled terrains in the order they were added, and the
// culling of them for each camera. Created by the module's initialisation, deleted by its
// clean-up. Main thread.
class TerrainManager final : public ITerrainManager
{
public:
    TerrainManager();
    ~TerrainManager();
    TerrainManager(const TerrainManager&) = delete;
    TerrainManager& operator=(const TerrainManager&) = delete;

    void* GetHeightField(Heightmap& heightmap) override;
    Vector3f GetHeightmapSize(const Heightmap& heightmap) override;
    bool SampleHeight(Object* terrainData, const Vector3f& origin, const Vector3f& position, float& height) override;
    void CullAllTerrains(uint32_t cullingMask) override;
    void ClearAllTerrainLightmaps() override;
    void AddTerrain(Object& terrain) override;
    void RemoveTerrain(Object& terrain) override;
    Object* GetFirstActiveTerrain() override;
    const std::vector<Object*>* GetActiveTerrains() override { return &m_ActiveTerrains; }
    void ReleasePatchMeshes() override;
    void RestorePatchMeshes() override;
    Material* GetBaseMapMaterial(Object& terrain) override;
    int GetMainTexturePropertyName() override;
    AABB GetTerrainBounds(Object& terrain) override;
    AABB GetTerrainBoundsForProbes(Object& terrain) override;
    Mesh* GetTerrainQuadMesh(Object& terrain) override;
    Vector4f GetChunkDynamicUVST(Object& terrain) override;
    void CollectTreeRenderers(dynamic_array<SceneNode, kDefaultMemoryAlignment>& nodes, dynamic_array<AABB>& bounds) override;
    void CollectTreeLODGroupManagers(Camera* camera, LODGroupManager** managers, size_t managerCount) override;
    GameObject* CreateTerrainGameObject(Object* terrainData) override;
    void RefreshTerrainUsers() override;

    const std::vector<Terrain*>& GetCulledTerrains() const { return m_CulledTerrains; }
    const dynamic_array<uint8_t>& GetProcessedTreeNodes() const { return m_ProcessedTreeNodes; }

private:
    // Global callback list 20: runs after scene and shadow-caster culling.
    static void AfterSceneCull(SceneCullResults& results, RendererCullLists& lists);

    // The current camera's terrain renderer of a culled terrain that draws its height map, from
    // the pass's lookups; other terrains are looked up.
    TerrainRenderer* FindCulledHeightmapRenderer(const Terrain* terrain) const;

    std::vector<Terrain*> m_CulledTerrains;
    // Within CullAllTerrains, in m_CulledTerrains' order: each terrain's renderer set for the
    // current camera (null without one) and its height-map renderer (null when it draws none),
    // looked up once a pass rather than at every step.
    std::vector<TerrainCameraRenderers*> m_CulledSets;
    std::vector<TerrainRenderer*> m_CulledRenderers;
    // One terrain's splat materials at a time in the pass's last step, kept to spare an allocation.
    std::vector<Material*> m_PassSplatMaterials;
    std::vector<Object*> m_ActiveTerrains;
    dynamic_array<uint8_t> m_ProcessedTreeNodes;
};
