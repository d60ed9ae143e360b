/*
 * Keeps the list of active terrains and draws them for the current camera. CullAllTerrains works
 * in successive loops over three parallel lists: it prepares a renderer set for each terrain,
 * links neighbours, evens out their levels, then renders height map, details and trees. Trees also
 * take part in scene culling: CollectTreeRenderers supplies their nodes and clears one flag per
 * node, and AfterSceneCull uses those flags to update wind once for a visible tree. The remaining
 * methods answer queries about a single terrain, with a neutral result when the object is not one.
 */
#include "Runtime/Terrain/TerrainManager.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/Culling/CullingParameters.h"
#include "Runtime/Cameras/Culling/GlobalCallbacks.h"
#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/Modules/ITerrainPhysics.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Meshes/LOD/LODGroupManager.h"
#include "Runtime/Meshes/SceneNode.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/Trees/TreeInstanceRenderers.h"

namespace
{
// Null and objects of another class both come back as null, so callers need a single test before
// they fall back to their neutral result.
Terrain* AsTerrain(Object* object)
{
    return object != nullptr && object->IsDerivedFrom(kTerrainClassID) ? static_cast<Terrain*>(object) : nullptr;
}

bool DrawsTrees(const Terrain& terrain)
{
    // A tree distance of 0.001 or less counts as trees switched off. The same test gates
    // collecting, LOD managers and rendering, so the three agree on which terrains have trees.
    return (terrain.GetRenderFlags() & Terrain::kRenderTrees) != 0 && terrain.GetDrawTreesAndFoliage() && terrain.GetTreeDistance() > 0.001f;
}

// The directional lights that light the layer.
std::vector<Light*> DirectionalLightsOf(int layer)
{
    const LightManager* lights = GetLightManagerPtr();
    return lights != nullptr ? lights->GetLights(Light::kDirectional, layer) : std::vector<Light*>();
}

bool DrawsHeightmap(const Terrain& terrain)
{
    return (terrain.GetRenderFlags() & Terrain::kRenderHeightmap) != 0 && terrain.GetDrawHeightmap();
}

// The first probe and the probe count that light the terrain's trees: the scene's light probes'
// set that the GI scene mapping names for the terrain, when the terrain bakes probes for its trees;
// (-1, 0), no probes of their own, otherwise.
std::pair<int, int> TreeLightProbeRange(const Terrain& terrain)
{
    LightmapSettings* settings = GetLightmapSettingsPtr();
    const LightProbes* probes = settings != nullptr ? settings->GetLightProbes() : nullptr;
    // probes is also null when settings is, so this test covers the dereference of settings below.
    if (!terrain.GetBakeLightProbesForTrees() || terrain.GetTerrainData() == nullptr || probes == nullptr)
        return std::make_pair(-1, 0);
    return probes->FindProbeSetOffset(settings->GetRealtimeGISceneMapping().GetInstanceHash(terrain.GetInstanceID()));
}

// The current camera's terrain renderer of a terrain that draws its height map, or null.
TerrainRenderer* HeightmapRendererOf(const Terrain* terrain)
{
    return terrain != nullptr && DrawsHeightmap(*terrain) ? terrain->GetTerrainRendererForCurrentCamera() : nullptr;
}
} // namespace

namespace
{
// The manager whose list-20 hook is registered: the newest one made.
TerrainManager* s_HookedManager = nullptr;
} // namespace

TerrainManager::TerrainManager() : m_ProcessedTreeNodes(kMemTerrain)
{
    GetGlobalCallbacks().afterSceneCull.Register(&TerrainManager::AfterSceneCull);
    s_HookedManager = this;
}

TerrainManager::~TerrainManager()
{
    GetGlobalCallbacks().afterSceneCull.Unregister(&TerrainManager::AfterSceneCull);
    // The pointer is cleared only if it still names this manager; destroying an older one leaves a
    // newer one in place.
    if (s_HookedManager == this)
        s_HookedManager = nullptr;
}

void* TerrainManager::GetHeightField(Heightmap& heightmap)
{
    return heightmap.GetHeightField();
}

Vector3f TerrainManager::GetHeightmapSize(const Heightmap& heightmap)
{
    return heightmap.GetSize();
}

// Maps the world position to 0..1 across the terrain and interpolates there. With origin (100, 5,
// 200) and a size of 500 on x and z, position x = 350, z = 325 gives u = 0.5 and v = 0.25, and the
// result is 5 plus the height interpolated at that point. On false, height is left as the caller
// had it.
bool TerrainManager::SampleHeight(Object* terrainData, const Vector3f& origin, const Vector3f& position, float& height)
{
    TerrainData* data = terrainData != nullptr && terrainData->IsDerivedFrom(kTerrainDataClassID) ? static_cast<TerrainData*>(terrainData) : nullptr;
    if (data == nullptr)
        return false;
    const Vector3f size = GetHeightmapSize(data->GetHeightmap());
    // A size of zero makes the factor infinite, so u becomes infinite or, at the origin itself,
    // NaN; the range test below rejects both.
    const float u = (position.x - origin.x) * (1.0f / size.x);
    const float v = (position.z - origin.z) * (1.0f / size.z);
    // Written so that a NaN, which fails every comparison, is outside too.
    if (!(u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f))
        return false;
    height = origin.y + data->GetHeightmap().InterpolateHeight(u, v);
    return true;
}

TerrainRenderer* TerrainManager::FindCulledHeightmapRenderer(const Terrain* terrain) const
{
    // A culled terrain's entry is returned even when it is null, meaning that it draws no height
    // map. The lookup after the loop is reached only by terrains outside this pass, such as a
    // neighbour on a layer the mask leaves out.
    for (size_t i = 0; i < m_CulledTerrains.size(); ++i)
        if (m_CulledTerrains[i] == terrain)
            return m_CulledRenderers[i];
    return HeightmapRendererOf(terrain);
}

void TerrainManager::CullAllTerrains(uint32_t cullingMask)
{
    // The lists are emptied before the camera test, so a call without a current camera leaves no
    // terrains from the previous pass behind.
    m_CulledTerrains.clear();
    m_CulledSets.clear();
    m_CulledRenderers.clear();
    RenderManager* renderManager = GetRenderManagerPtr();
    Camera* camera = renderManager != nullptr ? renderManager->GetCurrentCamera() : nullptr;
    if (camera == nullptr)
        return;
    for (Object* object : m_ActiveTerrains)
    {
        Terrain& terrain = *static_cast<Terrain*>(object);
        // The layer selects one bit of the mask: layer 8 tests 1 << 8 = 256. Masking with 31 keeps
        // the shift within the 32 bits of the operand.
        if ((cullingMask & (1u << (terrain.GetGameObject().GetLayer() & 31))) == 0)
            continue;
        // From here on the iteration must add exactly one entry to each of the three lists, null
        // where there is nothing, because the later loops pair them by index. That is why the test
        // for a missing set comes after the pushes.
        m_CulledTerrains.push_back(&terrain);
        const Vector3f position = terrain.GetPosition();
        // Renderer sets made at the old position are dropped when the terrain has moved. This has
        // to happen before GetOrCreateCameraRenderers below, or the pointer stored for this pass
        // would refer to a destroyed set.
        if (position != terrain.GetLastCulledPosition())
        {
            terrain.SetLastCulledPosition(position);
            terrain.DestroyCameraRenderers();
        }
        terrain.CollectUnusedCameraRenderers();
        // Pending changes are flushed before the renderer set is fetched, so the set is obtained
        // after the terrain has dealt with them.
        TerrainData* data = terrain.FlushDirty();
        TerrainCameraRenderers* set = terrain.GetOrCreateCameraRenderers(camera);
        m_CulledSets.push_back(set);
        m_CulledRenderers.push_back(set != nullptr && DrawsHeightmap(terrain) ? set->terrainRenderer.get() : nullptr);
        // A set is made only with terrain data.
        if (set == nullptr)
            continue;
        // The base map is brought up to date here, ahead of the last loop, which hands the base
        // map material to the renderer.
        data->GetSplatDatabase().UpdateBasemapIfDirty();
        if (DrawsHeightmap(terrain))
        {
            // A terrain that draws only its height map uses its splat materials at every distance.
            const float baseMapDistance =
                terrain.GetRenderFlags() == Terrain::kRenderHeightmap ? std::numeric_limits<float>::max() : terrain.GetSplatMapDistance();
            set->terrainRenderer->SetupCamera(*camera, terrain.GetHeightmapMaximumLOD(), terrain.GetHeightmapPixelError(),
                                              baseMapDistance);
        }
    }
    // Neighbours are linked in a loop of their own because a terrain's neighbour may come later in
    // the list; by now the first loop has looked up and set up the renderer of each culled
    // terrain.
    for (size_t i = 0; i < m_CulledTerrains.size(); ++i)
    {
        const Terrain* terrain = m_CulledTerrains[i];
        if (TerrainRenderer* renderer = m_CulledRenderers[i])
            renderer->SetNeighbours(FindCulledHeightmapRenderer(terrain->GetNeighbor(TerrainRenderer::kNeighborLeft)),
                                    FindCulledHeightmapRenderer(terrain->GetNeighbor(TerrainRenderer::kNeighborRight)),
                                    FindCulledHeightmapRenderer(terrain->GetNeighbor(TerrainRenderer::kNeighborBottom)),
                                    FindCulledHeightmapRenderer(terrain->GetNeighbor(TerrainRenderer::kNeighborTop)));
    }
    // Levels are evened out only once all links are in place, since a renderer may depend on
    // neighbours that the previous loop reached after it.
    for (TerrainRenderer* renderer : m_CulledRenderers)
    {
        if (renderer != nullptr)
            renderer->EnforceNeighbourLevels();
    }
    std::vector<Material*>& splatMaterials = m_PassSplatMaterials;
    for (size_t i = 0; i < m_CulledTerrains.size(); ++i)
    {
        Terrain* terrain = m_CulledTerrains[i];
        TerrainCameraRenderers* set = m_CulledSets[i];
        if (set == nullptr)
            continue;
        const int layer = int(terrain->GetGameObject().GetLayer());
        if (DrawsHeightmap(*terrain))
        {
            // The vector is a member reused from terrain to terrain, so it must be emptied first
            // or the previous terrain's materials would be passed on too. Without SplatMaterials
            // the renderer gets a count of 0 and a null base map.
            splatMaterials.clear();
            Material* baseMap = nullptr;
            if (const SplatMaterials* materials = terrain->GetSplatMaterials())
            {
                materials->GetSplatMaterials(splatMaterials);
                baseMap = materials->GetBaseMapMaterial();
            }
            // The terrain's transform is passed as the anchor only when reflection probes are in
            // use; otherwise the anchor is null.
            Transform* anchor = terrain->GetReflectionProbeUsage() > 0 ? terrain->GetGameObject().GetTransform() : nullptr;
            set->terrainRenderer->Render(*camera, layer, terrain->GetCastShadows(), terrain->GetReflectionProbeUsage(), anchor,
                                         splatMaterials.data(), int(splatMaterials.size()), baseMap);
        }
        if ((terrain->GetRenderFlags() & Terrain::kRenderDetails) != 0 && terrain->GetDrawTreesAndFoliage() &&
            terrain->GetDetailObjectDistance() > 0.001f)
            set->detailRenderer->Render(*camera, layer, terrain->GetCollectDetailPatches(), terrain->GetDetailObjectDistance(),
                                        terrain->GetDetailObjectDensity());
        if (DrawsTrees(*terrain))
        {
            // The probe range is set just before the trees are rendered, on every pass, so a
            // change in the scene's probes or in the terrain's setting is picked up by the next
            // one.
            const std::pair<int, int> probes = TreeLightProbeRange(*terrain);
            set->treeRenderer->SetLightProbeRange(probes.first, probes.second);
            set->treeRenderer->Render(*camera, DirectionalLightsOf(layer), layer, terrain->GetTreeDistance(),
                                      terrain->GetTreeBillboardDistance(), terrain->GetTreeCrossFadeLength());
        }
    }
}

void TerrainManager::ClearAllTerrainLightmaps()
{
    std::vector<Object*> terrains;
    Object::FindObjectsOfType(kTerrainClassID, &terrains, false);
    for (Object* object : terrains)
    {
        // Persistent terrains are skipped, so only non-persistent ones have their two lightmap
        // slots reset to index -1, scale 1 and offset 0.
        if (object->IsPersistent())
            continue;
        Terrain& terrain = *static_cast<Terrain*>(object);
        for (int slot = 0; slot < 2; ++slot)
        {
            terrain.SetLightmapIndex(-1, slot);
            terrain.SetLightmapScaleOffset(slot, Vector4f(1, 1, 0, 0));
        }
    }
}

void TerrainManager::AddTerrain(Object& terrain)
{
    // Adding a terrain twice has no effect: it keeps its first place. This order decides
    // GetFirstActiveTerrain and the order of culling, and a single entry keeps the terrain from
    // being drawn twice.
    if (std::find(m_ActiveTerrains.begin(), m_ActiveTerrains.end(), &terrain) == m_ActiveTerrains.end())
        m_ActiveTerrains.push_back(&terrain);
}

void TerrainManager::RemoveTerrain(Object& terrain)
{
    m_ActiveTerrains.erase(std::remove(m_ActiveTerrains.begin(), m_ActiveTerrains.end(), &terrain), m_ActiveTerrains.end());
    m_CulledTerrains.erase(std::remove(m_CulledTerrains.begin(), m_CulledTerrains.end(), &terrain), m_CulledTerrains.end());
}

Object* TerrainManager::GetFirstActiveTerrain()
{
    return m_ActiveTerrains.empty() ? nullptr : m_ActiveTerrains.front();
}

void TerrainManager::ReleasePatchMeshes()
{
    for (Object* object : m_ActiveTerrains)
        for (const TerrainCameraRenderers& set : static_cast<Terrain*>(object)->GetCameraRenderers())
            set.terrainRenderer->ReleaseBuffers();
}

void TerrainManager::RestorePatchMeshes()
{
    // Patches make their buffers again when they are next drawn.
}

Material* TerrainManager::GetBaseMapMaterial(Object& terrain)
{
    Terrain* component = AsTerrain(&terrain);
    return component != nullptr ? component->GetBaseMapMaterial() : nullptr;
}

int TerrainManager::GetMainTexturePropertyName()
{
    // The property name is constructed once, on the first call, and its index is reused
    // afterwards.
    static const FastPropertyName mainTexture("_MainTex");
    return mainTexture.index;
}

AABB TerrainManager::GetTerrainBounds(Object& terrain)
{
    // An object that is not a terrain gets an empty box at the origin rather than an error.
    Terrain* component = AsTerrain(&terrain);
    return component != nullptr ? component->GetTerrainBounds() : AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

AABB TerrainManager::GetTerrainBoundsForProbes(Object& terrain)
{
    return GetTerrainBounds(terrain);
}

Mesh* TerrainManager::GetTerrainQuadMesh(Object& terrain)
{
    Terrain* component = AsTerrain(&terrain);
    return component != nullptr ? component->GetQuadMesh() : nullptr;
}

Vector4f TerrainManager::GetChunkDynamicUVST(Object& terrain)
{
    Terrain* component = AsTerrain(&terrain);
    return component != nullptr ? component->GetChunkDynamicUVST() : Vector4f(1, 1, 0, 0);
}

void TerrainManager::CollectTreeRenderers(dynamic_array<SceneNode, kDefaultMemoryAlignment>& nodes, dynamic_array<AABB>& bounds)
{
    for (Object* object : m_ActiveTerrains)
    {
        Terrain& terrain = *static_cast<Terrain*>(object);
        if (!DrawsTrees(terrain))
            continue;
        // No camera is passed here, unlike in CullAllTerrains. A terrain for which no set comes
        // back adds no nodes.
        if (TerrainCameraRenderers* set = terrain.GetOrCreateCameraRenderers())
            set->treeRenderer->CollectCullingEntries(nodes, bounds);
    }
    // One flag per node, in the same order as nodes, is cleared for the new collection.
    // AfterSceneCull indexes both with the same number, so the flags have to be resized after the
    // last terrain has added its entries.
    m_ProcessedTreeNodes.resize(nodes.size());
    std::fill(m_ProcessedTreeNodes.begin(), m_ProcessedTreeNodes.end(), uint8_t(0));
}

// Fills a table indexed by each manager's system index. A null camera accepts the sets of all
// cameras; otherwise only sets with the same camera instance ID count. Slots without a matching
// manager are not written, so the caller must have initialised the table.
void TerrainManager::CollectTreeLODGroupManagers(Camera* camera, LODGroupManager** managers, size_t managerCount)
{
    for (Object* object : m_ActiveTerrains)
    {
        Terrain& terrain = *static_cast<Terrain*>(object);
        if (!DrawsTrees(terrain))
            continue;
        for (const TerrainCameraRenderers& set : terrain.GetCameraRenderers())
        {
            if (set.treeRenderer == nullptr || (camera != nullptr && set.camera.GetInstanceID() != camera->GetInstanceID()))
                continue;
            LODGroupManager* manager = set.treeRenderer->GetLODGroupManager();
            // A negative index or one past the table is skipped. With managerCount 4, indices 0 to
            // 3 are stored and 4 is left out.
            if (manager != nullptr && manager->GetSystemIndex() >= 0 && size_t(manager->GetSystemIndex()) < managerCount)
                managers[manager->GetSystemIndex()] = manager;
        }
    }
}

void TerrainManager::AfterSceneCull(SceneCullResults& results, RendererCullLists& lists)
{
    // The callback is static and gets no manager argument, so it reaches the flags through
    // s_HookedManager.
    TerrainManager* manager = s_HookedManager;
    const IndexList& visible = results.visibleLists[kTreeRenderers];
    const RendererCullList& trees = lists[kTreeRenderers];
    if (manager == nullptr || trees.nodes == nullptr)
        return;
    dynamic_array<uint8_t>& processed = manager->m_ProcessedTreeNodes;
    for (int32_t i = 0; i < visible.size; ++i)
    {
        const int32_t index = visible.indices[i];
        // An index must lie within both the node list and the flag array, which may differ in
        // length. A flag already set means that an earlier cull since the last collection handled
        // this tree, so a tree seen by several culls has its wind updated once.
        if (index < 0 || size_t(index) >= trees.count || size_t(index) >= processed.size() || processed[size_t(index)] != 0)
            continue;
        auto* renderer = static_cast<TreeIntermediateRenderer*>(trees.nodes[index].renderer);
        if (renderer != nullptr && renderer->GetKind() != TreeIntermediateRenderer::kLegacy)
            renderer->GetOwner().UpdateWind(*renderer);
        // The flag is set for legacy and missing renderers too: it records that the node was seen,
        // not that wind was updated.
        processed[size_t(index)] = 1;
    }
}

GameObject* TerrainManager::CreateTerrainGameObject(Object* terrainData)
{
    GameObject* object = CreateGameObject("Terrain", "Transform", "Terrain", nullptr);
    if (object == nullptr)
        return nullptr;
    // Null and objects that are not terrain data are treated alike: the game object is still
    // created, its terrain gets null data and the collider gets ID 0.
    TerrainData* data = terrainData != nullptr && terrainData->IsDerivedFrom(kTerrainDataClassID) ? static_cast<TerrainData*>(terrainData)
                                                                                                  : nullptr;
    if (Terrain* terrain = static_cast<Terrain*>(object->QueryComponentByType(kTerrainClassID)))
        terrain->SetTerrainData(PPtr<TerrainData>(data));
    if (ITerrainPhysics* physics = GetITerrainPhysics())
        physics->AddTerrainCollider(*object, data != nullptr ? data->GetInstanceID() : 0);
    return object;
}

void TerrainManager::RefreshTerrainUsers()
{
    // The walk uses a copy, because taking a terrain out and putting it back may change
    // m_ActiveTerrains and invalidate its iterators.
    const std::vector<Object*> terrains(m_ActiveTerrains);
    for (Object* object : terrains)
    {
        Terrain& terrain = *static_cast<Terrain*>(object);
        TerrainData* data = terrain.GetTerrainData();
        // Only terrains whose data does not list their game object are re-added; the others keep
        // their place in the list.
        if (data == nullptr || data->HasUser(terrain.GetGameObjectPtr()))
            continue;
        terrain.RemoveFromManager();
        terrain.AddToManager();
    }
}
