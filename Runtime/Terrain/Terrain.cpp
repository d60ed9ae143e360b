/*
 * Ties one terrain object to its data, its materials and the renderers each camera needs.
 * AddToManager registers the terrain, builds its splat materials and joins the users of the
 * TerrainData; RemoveFromManager undoes this. Renderer sets are made the first time a camera asks,
 * found again by the camera's instance ID and stamped with the frame, which
 * CollectUnusedCameraRenderers later reads to drop stale ones. Change notices gather in
 * m_PendingChangeFlags until FlushDirty passes them to the sets and updates the materials.
 * Lightmap setters store a value and push it to the existing sets, while new sets copy the current
 * values when made.
 */
#include "Runtime/Terrain/Terrain.h"

#include <algorithm>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Math/Vector2.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Modules/ITerrainManager.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialization/TransferSlots.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(Terrain)

namespace
{
// Gives 0 without a time manager; sets stamped under that condition have age 0 and do not expire
// by age.
int CurrentFrame()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetFrameCount() : 0;
}

// Exact comparison on purpose: it only decides whether a push to the renderers can be skipped, so
// even a tiny difference must count as a change.
bool SameScaleOffset(const Vector4f& a, const Vector4f& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

// Fills the two callback arguments of InstallClassCallbacks for which this class has no work.
void NothingToDo() {}
} // namespace

Terrain::Terrain(MemLabelId label) : Behaviour(label)
{
    ResetFields();
}

Terrain::~Terrain() = default;

// The constructor relies on this to initialise the members that have no initialiser in the class.
// The terrain data, material template, camera sets and pending flags are left alone, so a reset
// keeps those references.
void Terrain::ResetFields()
{
    m_TreeDistance = 5000.0f;
    m_TreeBillboardDistance = 50.0f;
    m_TreeCrossFadeLength = 5.0f;
    m_TreeMaximumFullLODCount = 50;
    m_DetailObjectDistance = 80.0f;
    m_DetailObjectDensity = 1.0f;
    m_HeightmapPixelError = 5.0f;
    m_SplatMapDistance = 1000.0f;
    m_HeightmapMaximumLOD = 0;
    m_CastShadows = true;
    m_DrawHeightmap = true;
    m_DrawTreesAndFoliage = true;
    m_ReflectionProbeUsage = 1;
    m_MaterialType = 0;
    m_LegacySpecular = ColorRGBA32(127, 127, 127, 255);
    m_LegacyShininess = 0.078125f;
    m_LightmapIndex = kNoLightmap;
    m_LightmapIndexDynamic = kNoLightmap;
    // Scale in x and y, offset in z and w: (1, 1, 0, 0) leaves a coordinate unchanged.
    m_LightmapTilingOffset = Vector4f(1, 1, 0, 0);
    m_LightmapTilingOffsetDynamic = Vector4f(1, 1, 0, 0);
    m_BakeLightProbesForTrees = true;
    m_DynamicUVST = Vector4f(1, 1, 0, 0);
    m_ChunkDynamicUVST = Vector4f(1, 1, 0, 0);
    for (PPtr<Terrain>& neighbor : m_Neighbors)
        neighbor = PPtr<Terrain>();
    // 7 = kRenderHeightmap 1 + kRenderTrees 2 + kRenderDetails 4, so everything is drawn.
    m_RenderFlags = 7;
}

void Terrain::SetDefaults()
{
    ResetFields();
    DestroyQuadMesh();
}

void Terrain::Reset()
{
    ResetFields();
    DestroyQuadMesh();
}

// The quad mesh is held by a raw pointer that the defaulted destructor does not free, so it has to
// be destroyed here.
void Terrain::CleanupBeforeDestroy()
{
    DestroyQuadMesh();
    Behaviour::CleanupBeforeDestroy();
}

void Terrain::DestroyQuadMesh()
{
    if (m_QuadMesh != nullptr)
        DestroySingleObject(m_QuadMesh);
    // Clearing the pointer makes a second call harmless and lets GetQuadMesh build a new mesh
    // later.
    m_QuadMesh = nullptr;
}

const TerrainShaderNames* Terrain::GetShaderNames() const
{
    return &GetTerrainShaderNames(m_MaterialType);
}

// Only material type 3 uses the template. For other types the reference stays stored but 0 is
// handed on, so SplatMaterials works from the shader names.
InstanceID Terrain::GetTemplateForMaterialType() const
{
    return m_MaterialType == 3 ? m_MaterialTemplate.GetInstanceID() : 0;
}

void Terrain::SetTerrainData(PPtr<TerrainData> data)
{
    if (data.GetInstanceID() == m_TerrainData.GetInstanceID())
        return;
    // While the terrain is not added, only the field changes; AddToManager then registers with
    // whatever data is set. Once added, the user entry must move from the old data to the new, or
    // RemoveFromManager would later remove it from data that never had it.
    if (m_Added)
    {
        GameObject* owner = GetGameObjectPtr();
        if (TerrainData* old = m_TerrainData.Resolve())
            old->RemoveUser(owner);
        if (TerrainData* next = data.Resolve())
            next->AddUser(owner);
        if (m_SplatMaterials != nullptr)
            m_SplatMaterials->SetTerrainData(data.GetInstanceID());
    }
    m_TerrainData = data;
    // The sets were built from the old data's ID and tree database, so they are dropped and made
    // anew on the next request.
    DestroyCameraRenderers();
}

void Terrain::SetMaterialTemplate(PPtr<Material> material)
{
    if (material.GetInstanceID() == m_MaterialTemplate.GetInstanceID())
        return;
    m_MaterialTemplate = material;
    if (m_SplatMaterials != nullptr)
        m_SplatMaterials->SetMaterialTemplate(GetTemplateForMaterialType(), GetShaderNames());
}

void Terrain::AddToManager()
{
    if (ITerrainManager* manager = GetITerrainManager())
        manager->AddTerrain(*this);
    m_Added = true;
    m_SplatMaterials = std::make_unique<SplatMaterials>(m_TerrainData.GetInstanceID(), GetTemplateForMaterialType(),
                                                        GetShaderNames(), m_LegacySpecular, m_LegacyShininess);
    if (TerrainData* data = m_TerrainData.Resolve())
        data->AddUser(GetGameObjectPtr());
}

void Terrain::RemoveFromManager()
{
    if (ITerrainManager* manager = GetITerrainManager())
        manager->RemoveTerrain(*this);
    m_Added = false;
    if (TerrainData* data = m_TerrainData.Resolve())
        data->RemoveUser(GetGameObjectPtr());
    // The materials live only while the terrain is registered, which is why other methods test
    // m_SplatMaterials for null.
    m_SplatMaterials.reset();
    DestroyCameraRenderers();
}

Vector3f Terrain::GetPosition() const
{
    const GameObject* owner = GetGameObjectPtr();
    const Transform* transform = owner != nullptr ? owner->GetTransform() : nullptr;
    return transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
}

AABB Terrain::GetTerrainBounds() const
{
    const Vector3f position = GetPosition();
    const TerrainData* data = m_TerrainData.Resolve();
    if (data == nullptr)
        return AABB(position, Vector3f(0, 0, 0));
    AABB bounds = data->GetHeightmap().GetBounds();
    // Only the centre moves. The extents stay as the heightmap gives them because rotation and
    // scale are not applied.
    bounds.m_Center += position;
    return bounds;
}

Mesh* Terrain::GetQuadMesh()
{
    if (m_QuadMesh != nullptr)
        return m_QuadMesh;
    m_QuadMesh = CreateMeshObject(kDefaultAwakeFromLoad, kMemBaseObject);
    if (m_QuadMesh == nullptr)
        return nullptr;
    m_QuadMesh->SetHideFlags(Object::kHideAndDontSave);
    m_QuadMesh->ResizeVertices(4, (1u << kShaderChannelVertex) | (1u << kShaderChannelTexCoord0));
    const StridedChannel<Vector3f> positions = m_QuadMesh->GetStridedChannel<Vector3f>(kShaderChannelVertex, kChannelFormatFloat, 3);
    const StridedChannel<Vector2f> uvs = m_QuadMesh->GetStridedChannel<Vector2f>(kShaderChannelTexCoord0, kChannelFormatFloat, 2);
    // Each corner serves as both position (x, z) and texture coordinate: corner 1 is at (1, 0, 0)
    // with uv (1, 0).
    const float corners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (uint32_t i = 0; i < 4; ++i)
    {
        positions.At(i) = Vector3f(corners[i][0], 0, corners[i][1]);
        uvs.At(i) = Vector2f(corners[i][0], corners[i][1]);
    }
    m_QuadMesh->SetChannelsDirty((1u << kShaderChannelVertex) | (1u << kShaderChannelTexCoord0), false);
    // Two triangles share the diagonal between corners 1 and 2 and wind the same way, so both face
    // the same side.
    const uint16_t triangles[6] = {0, 1, 2, 2, 1, 3};
    m_QuadMesh->SetIndices16(triangles, 6, 0, kPrimitiveTriangles);
    return m_QuadMesh;
}

Material* Terrain::GetBaseMapMaterial() const
{
    return m_SplatMaterials != nullptr ? m_SplatMaterials->GetBaseMapMaterial() : nullptr;
}

TerrainCameraRenderers* Terrain::GetOrCreateCameraRenderers()
{
    return GetOrCreateCameraRenderers(GetRenderManagerPtr() != nullptr ? GetRenderManager().GetCurrentCamera() : nullptr);
}

// The returned pointer points into m_CameraRenderers, so it holds only until a set is added or
// removed.
TerrainCameraRenderers* Terrain::GetOrCreateCameraRenderers(Camera* camera)
{
    const GameObject* owner = GetGameObjectPtr();
    // The culling mask has one bit per layer: layer 8 tests bit value 256. The & 31 keeps the
    // shift within 32 bits.
    if (camera == nullptr || owner == nullptr || (camera->GetCullingMask() & (1u << (owner->GetLayer() & 31))) == 0)
        return nullptr;
    const int frame = CurrentFrame();
    for (TerrainCameraRenderers& set : m_CameraRenderers)
    {
        if (set.camera.GetInstanceID() == camera->GetInstanceID())
        {
            set.lastUsedFrame = frame;
            return &set;
        }
    }
    TerrainData* data = m_TerrainData.Resolve();
    if (data == nullptr)
        return nullptr;
    m_CameraRenderers.reserve(m_CameraRenderers.size() + 1);
    TerrainCameraRenderers& set = m_CameraRenderers.emplace_back();
    set.camera = PPtr<Camera>(camera);
    set.terrainRenderer = std::make_unique<TerrainRenderer>(data->GetInstanceID(), GetPosition());
    set.treeRenderer = std::make_unique<TreeRenderer>(data->GetTreeDatabase(), GetPosition());
    set.detailRenderer = std::make_unique<DetailRenderer>(data->GetInstanceID(), GetPosition());
    // Later setters push only changes, so a new set must be given the current lightmap state here.
    // The terrain renderer takes -1 for no lightmap, the detail renderer the raw 16-bit 0xFFFF.
    for (int slot = 0; slot < 2; ++slot)
    {
        set.terrainRenderer->SetLightmapIndex(slot, GetLightmapIndex(slot));
        set.terrainRenderer->SetLightmapScaleOffset(slot, GetLightmapScaleOffset(slot));
        set.detailRenderer->SetLightmapIndex(slot, StoredLightmapIndex(slot));
        set.detailRenderer->SetLightmapScaleOffset(slot, GetLightmapScaleOffset(slot));
    }
    set.lastUsedFrame = frame;
    return &set;
}

// Lookup only: it neither makes a set nor refreshes lastUsedFrame, so calling it does not keep a
// set alive.
TerrainRenderer* Terrain::GetTerrainRendererForCurrentCamera() const
{
    const Camera* camera = GetRenderManagerPtr() != nullptr ? GetRenderManager().GetCurrentCamera() : nullptr;
    const GameObject* owner = GetGameObjectPtr();
    if (camera == nullptr || owner == nullptr || (camera->GetCullingMask() & (1u << (owner->GetLayer() & 31))) == 0)
        return nullptr;
    for (const TerrainCameraRenderers& set : m_CameraRenderers)
        if (set.camera.GetInstanceID() == camera->GetInstanceID())
            return set.terrainRenderer.get();
    return nullptr;
}

void Terrain::DestroyCameraRenderers()
{
    m_CameraRenderers.clear();
}

void Terrain::CollectUnusedCameraRenderers()
{
    const int frame = CurrentFrame();
    m_CameraRenderers.erase(std::remove_if(m_CameraRenderers.begin(), m_CameraRenderers.end(),
                                           [frame](const TerrainCameraRenderers& set) {
                                               // A set last used in frame 50 is still kept in frame
                                               // 150 (age 100) and dropped in frame 151.
                                               return set.camera.Resolve() == nullptr ||
                                                      frame - set.lastUsedFrame > kUnusedFramesKept;
                                           }),
                            m_CameraRenderers.end());
}

void Terrain::OnTerrainChanged(int flags)
{
    // Handled at once rather than queued, and before the flush test, which may destroy the sets.
    if (flags & kTerrainChangedRemoveDirtyDetailsImmediately)
        for (TerrainCameraRenderers& set : m_CameraRenderers)
            set.detailRenderer->ReloadDirtyPatches();
    if (flags & kTerrainChangedFlushEverything)
    {
        DestroyCameraRenderers();
        // These flags need no queueing, since sets made afterwards start from the current data.
        // Flags queued earlier stay pending.
        return;
    }
    m_PendingChangeFlags |= flags;
}

TerrainData* Terrain::FlushDirty()
{
    TerrainData* data = m_TerrainData.Resolve();
    // With the sets gone, the loops below have nothing to visit, but the materials are still
    // updated and the flags still cleared.
    if (data == nullptr)
        DestroyCameraRenderers();
    if (m_PendingChangeFlags & kTerrainChangedDelayedHeightmapUpdate)
        for (TerrainCameraRenderers& set : m_CameraRenderers)
            set.terrainRenderer->RefreshErrors();
    // A heightmap change also invalidates the trees; the block below then releases the details and
    // resets the terrain renderer's tree as well.
    if (m_PendingChangeFlags & (kTerrainChangedHeightmap | kTerrainChangedTreeInstances))
        for (TerrainCameraRenderers& set : m_CameraRenderers)
            set.treeRenderer->InvalidateTrees();
    if (m_PendingChangeFlags & kTerrainChangedHeightmap)
        for (TerrainCameraRenderers& set : m_CameraRenderers)
        {
            set.detailRenderer->ReleaseAll();
            set.terrainRenderer->ResetTree();
        }
    // Runs on every flush whatever the flags; SplatMaterials itself skips an update that would
    // change nothing.
    if (m_SplatMaterials != nullptr)
        m_SplatMaterials->UpdateMaterials();
    m_PendingChangeFlags = 0;
    return data;
}

Vector4f Terrain::GetLightmapScaleOffset(int slot) const
{
    if ((slot & 1) == 0)
        return m_LightmapTilingOffset;
    const Vector4f& s = m_LightmapTilingOffsetDynamic;
    const Vector4f& d = m_DynamicUVST;
    // Applies d first, then s: s.xy * (uv * d.xy + d.zw) + s.zw. With s.x 0.5, s.z 0.25, d.x 0.5
    // and d.z 0.5, the scale is 0.25 and the offset 0.25 + 0.5 * 0.5 = 0.5. With d at its default
    // the result is s.
    return Vector4f(s.x * d.x, s.y * d.y, s.z + s.x * d.z, s.w + s.y * d.w);
}

void Terrain::SetLightmapScaleOffset(int slot, const Vector4f& scaleOffset)
{
    Vector4f& stored = (slot & 1) == 0 ? m_LightmapTilingOffset : m_LightmapTilingOffsetDynamic;
    if (SameScaleOffset(stored, scaleOffset))
        return;
    stored = scaleOffset;
    for (TerrainCameraRenderers& set : m_CameraRenderers)
    {
        // Pushes the value from the getter, not the argument, so that slot 1 includes
        // m_DynamicUVST.
        set.terrainRenderer->SetLightmapScaleOffset(slot, GetLightmapScaleOffset(slot));
        set.detailRenderer->SetLightmapScaleOffset(slot, GetLightmapScaleOffset(slot));
    }
}

int Terrain::GetLightmapIndex(int slot) const
{
    const uint16_t stored = StoredLightmapIndex(slot);
    return stored == kNoLightmap ? -1 : int(stored);
}

// Only the lowest bit of slot counts, here and in the other lightmap methods: even means static,
// odd means dynamic.
uint16_t Terrain::StoredLightmapIndex(int slot) const
{
    return (slot & 1) == 0 ? m_LightmapIndex : m_LightmapIndexDynamic;
}

void Terrain::SetLightmapIndex(int value, int slot)
{
    // Starts as none, so -1 and every value outside 0 to 65535 end up as none; of these only -1 is
    // silent. 65535 equals kNoLightmap and therefore also reads back as -1.
    uint16_t stored = kNoLightmap;
    if (value >= 0 && value <= 65535)
        stored = uint16_t(value);
    else if (value != -1)
        ErrorStringMsg("Lightmap index must be less than %d", 65535);
    uint16_t& field = (slot & 1) == 0 ? m_LightmapIndex : m_LightmapIndexDynamic;
    if (field == stored)
        return;
    field = stored;
    PushLightmapSettings();
}

void Terrain::PushLightmapSettings()
{
    for (TerrainCameraRenderers& set : m_CameraRenderers)
        for (int slot = 0; slot < 2; ++slot)
        {
            set.terrainRenderer->SetLightmapIndex(slot, GetLightmapIndex(slot));
            set.detailRenderer->SetLightmapIndex(slot, StoredLightmapIndex(slot));
        }
}

void Terrain::ShiftLightmapIndex(int offset)
{
    // Going through the setter keeps the range check and the push: index 2 with offset 3 is stored
    // as 5.
    SetLightmapIndex(offset + GetLightmapIndex(0), 0);
}

void Terrain::RegisterClass()
{
    // The base class record has to exist before this class names it as its parent; the test avoids
    // registering it twice.
    if (Object::GetClassRecord(kBehaviourClassID) == nullptr)
        Behaviour::RegisterClass();
    Object::RegisterClass(kTerrainClassID, kBehaviourClassID, "Terrain", sizeof(Terrain), &Object::ProduceHelper<Terrain>, false);
}

void Terrain::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kTerrainClassID, &Terrain::RegisterClass, &NothingToDo, nullptr, &NothingToDo);
}
