/*
 * Turns the detail patches of a terrain into draws for one camera, keeping a map of patch records
 * per render mode. Render advances the frame counter, picks the patches near the camera and passes
 * each to VisitPatch, which fetches the record through GetPatch and sets its visible flag. Flagged
 * patches are then queued with the wind and billboard values of their mode. With collectPatches,
 * records whose stamp is older than the frame counter are erased at the end. All erasing goes
 * through ErasePatches, so a mesh is destroyed along with its record and built again on the next
 * visit.
 */
#include "Runtime/Terrain/DetailRenderer.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Math/Intersection.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Plane.h"
#include "Runtime/GraphicsDevice/DeviceViewUtilities.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshIntermediateRenderer.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertyBlock.h"
#include "Runtime/Terrain/SplatMaterials.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainRenderer.h"

namespace
{
// Indexed by render mode: the constructor puts the material of entry i into m_Materials[i], so the
// order here has to follow the mode values.
const char* const kDetailShaderNames[kDetailRenderModeCount] = {"Hidden/TerrainEngine/Details/BillboardWavingDoublePass",
                                                                "Hidden/TerrainEngine/Details/Vertexlit",
                                                                "Hidden/TerrainEngine/Details/WavingDoublePass"};

// The properties the detail shaders read, interned on first use.
struct DetailProperties
{
    FastPropertyName cutoff{"_Cutoff"};
    FastPropertyName mainTex{"_MainTex"};
    FastPropertyName maxDistanceSqr{"_maxDistanceSqr"};
    FastPropertyName cameraPosition{"_CameraPosition"};
    FastPropertyName waveAndDistance{"_WaveAndDistance"};
    FastPropertyName wavingTint{"_WavingTint"};
    FastPropertyName cameraRight{"_CameraRight"};
    FastPropertyName cameraUp{"_CameraUp"};
};

// The function-local static delays the interning until the first call instead of running it during
// static initialisation.
const DetailProperties& Properties()
{
    static const DetailProperties properties;
    return properties;
}

// Vectors shorter than 0.00001 become zero, which avoids a division by zero. Render relies on this
// when the camera looks straight up or down.
Vector3f NormalizedOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length < 0.00001f ? Vector3f(0.0f, 0.0f, 0.0f) : v / length;
}

void DestroyPatchMesh(DetailRenderer::Patch& patch)
{
    if (patch.mesh != nullptr)
        DestroySingleObject(patch.mesh);
    patch.mesh = nullptr;
}
} // namespace

DetailRenderer::DetailRenderer(InstanceID terrainData, const Vector3f& terrainPosition)
    : m_TerrainData(terrainData),
      m_TerrainPosition(terrainPosition)
{
    bool fellBack = false;
    // A mode whose own shader is missing gets Diffuse instead. The flag gathers such misses so
    // that one error is logged after the loop, however many modes fell back.
    for (int mode = 0; mode < kDetailRenderModeCount; ++mode)
    {
        Shader* shader = FindTerrainShader(kDetailShaderNames[mode]);
        if (shader == nullptr)
        {
            shader = FindTerrainShader("Diffuse");
            fellBack = true;
        }
        m_Materials[mode] = Material::CreateMaterialFromShader(shader, Object::kHideAndDontSave);
        if (m_Materials[mode] != nullptr)
            m_Materials[mode]->SetFloat(Properties().cutoff, 0.375f);
    }
    if (fellBack)
        ErrorString("Unable to find shaders used for the terrain engine. Please include Nature/Terrain/Diffuse shader in Graphics settings.");
}

DetailRenderer::~DetailRenderer()
{
    // Taken by reference so that the null is written back into m_Materials and not into a copy.
    for (Material*& material : m_Materials)
    {
        if (material != nullptr)
            DestroySingleObject(material);
        material = nullptr;
    }
    ReleaseAll();
}

TerrainData* DetailRenderer::GetTerrainData() const
{
    return PPtr<TerrainData>(m_TerrainData).Resolve();
}

// The reference stays valid while other patches are added, because std::map does not move its
// nodes; erasing this patch ends it.
DetailRenderer::Patch& DetailRenderer::GetPatch(int x, int z, int mode, float density)
{
    TerrainData* data = GetTerrainData();
    // Row by row numbering: with 16 patches per side, patch (3, 2) gets key 3 + 2 * 16 = 35. Keys
    // are unique as long as x stays below the patch count.
    const int key = x + z * (data != nullptr ? data->GetDetailDatabase().GetPatchCount() : 0);
    Patch& patch = m_Patches[mode][key];
    if (!patch.initialised)
    {
        patch.x = x;
        patch.z = z;
        // Density counts only here. A later call with another density returns the mesh already
        // built, until the record is erased.
        patch.mesh = data != nullptr ? data->GetDetailDatabase().BuildPatchMesh(x, z, mode, m_TerrainSize.x, m_TerrainSize.z, density) : nullptr;
        patch.empty = patch.mesh == nullptr;
        // Set even when no mesh came out, so a patch without one is not rebuilt on each visit.
        patch.initialised = true;
    }
    // The stamp that protects the patch from collection at the end of this frame's Render.
    patch.lastUsed = m_FrameCounter;
    return patch;
}

// The predicate is a plain function pointer, so the lambdas passed in cannot capture; they get the
// renderer as an argument instead. The mesh goes first because the record holds a raw pointer that
// erasing would lose.
void DetailRenderer::ErasePatches(int mode, bool (*erase)(const DetailRenderer&, const Patch&))
{
    PatchMap& patches = m_Patches[mode];
    for (auto it = patches.begin(); it != patches.end();)
    {
        if (!erase(*this, it->second))
        {
            ++it;
            continue;
        }
        DestroyPatchMesh(it->second);
        it = patches.erase(it);
    }
}

void DetailRenderer::ReleaseAll()
{
    for (int mode = 0; mode < kDetailRenderModeCount; ++mode)
        ErasePatches(mode, [](const DetailRenderer&, const Patch&) { return true; });
}

// Drops the records of dirty patches without rebuilding them; the next GetPatch for each builds
// the new mesh.
void DetailRenderer::ReloadDirtyPatches()
{
    TerrainData* data = GetTerrainData();
    if (data == nullptr)
        return;
    for (int mode = 0; mode < kDetailRenderModeCount; ++mode)
        ErasePatches(mode, [](const DetailRenderer& renderer, const Patch& patch) {
            return renderer.GetTerrainData()->GetDetailDatabase().IsPatchDirty(patch.x, patch.z);
        });
}

void DetailRenderer::VisitPatch(DetailDatabase& details, int x, int z, bool inRange, const bool* modes, float density,
                                const Vector3f& relative, float distanceSquared, const Plane* planes)
{
    // Returning before GetPatch leaves the stamp old, so an existing record of a patch that has
    // become empty is collected.
    if (details.IsPatchEmpty(x, z))
        return;
    for (int mode = 0; mode < kDetailRenderModeCount; ++mode)
    {
        if (!modes[mode])
            continue;
        // Fetched before the range test, so a patch out of range gets its mesh built and its stamp
        // renewed too. This is how a Render without collectPatches builds the whole terrain's
        // patches ahead.
        Patch& patch = GetPatch(x, z, mode, density);
        patch.visible = false;
        if (!inRange || patch.mesh == nullptr)
            continue;
        const AABB& bounds = patch.mesh->GetBounds();
        // Mesh bounds are relative to the terrain, as is the camera position passed in, so the
        // distance test needs no offset. The frustum planes are in world space, hence the box
        // moved by the terrain position.
        patch.visible = SquaredDistanceToBox(relative, bounds) <= distanceSquared &&
                        IntersectAABBPlaneBounds(AABB(bounds.m_Center + m_TerrainPosition, bounds.m_Extent), planes, 6);
    }
}

void DetailRenderer::Render(Camera& camera, int layer, bool collectPatches, float distance, float density)
{
    TerrainData* data = GetTerrainData();
    if (data == nullptr)
        return;
    DetailDatabase& details = data->GetDetailDatabase();
    density = std::clamp(density, 0.0f, 1.0f);
    if (IsPlayMode())
    {
        // Wind moves on in play mode only. A step of 0.02 s at strength 0.5 adds 0.02 * 0.5 * 0.05
        // = 0.0005.
        if (TimeManager* time = GetTimeManager())
            m_WindTime += time->GetDeltaTime() * details.GetWavingGrassStrength() * 0.05f;
    }
    // Has to precede the visits: GetPatch stamps with this value and the collection at the end
    // compares against it.
    ++m_FrameCounter;
    // GetPatch passes this size to the mesh builder, so it is refreshed before any patch is
    // visited.
    m_TerrainSize = data->GetHeightmap().GetSize();
    const int patchCount = details.GetPatchCount();
    if (patchCount == 0)
        return;
    details.UpdateAtlasIfDirty();
    const DetailProperties& names = Properties();
    for (Material* material : m_Materials)
    {
        if (material != nullptr && material->HasProperty(names.mainTex))
            material->SetTexture(names.mainTex, details.GetAtlas());
    }

    const Vector3f relative = camera.GetPosition() - m_TerrainPosition;
    const float count = float(patchCount);
    // Camera position in patch units, rounded to the nearest. With 16 patches over 500 units and
    // the camera at 100, 3.2 gives 3; a distance of 80 spans 2.56 patches, so the radius is 3 + 1
    // = 4.
    const int centreX = int(std::floor(count * relative.x / m_TerrainSize.x + 0.5f));
    const int centreZ = int(std::floor(count * relative.z / m_TerrainSize.z + 0.5f));
    const int radiusX = int(std::ceil(count * distance / m_TerrainSize.x)) + 1;
    const int radiusZ = int(std::ceil(count * distance / m_TerrainSize.z)) + 1;
    // Clamping turns -1 to 7 into 0 to 7 in that example. A camera far outside still selects the
    // border patches, which the distance test in VisitPatch then rejects.
    const int xa = std::clamp(centreX - radiusX, 0, patchCount - 1), xb = std::clamp(centreX + radiusX, 0, patchCount - 1);
    const int za = std::clamp(centreZ - radiusZ, 0, patchCount - 1), zb = std::clamp(centreZ + radiusZ, 0, patchCount - 1);
    const float distanceSquared = distance * distance;
    Plane planes[6];
    ExtractProjectionPlanes(camera.GetWorldToClipMatrix(), planes);

    bool modes[kDetailRenderModeCount] = {true, true, true};
    Shader* billboardShader = m_Materials[kDetailBillboard] != nullptr ? m_Materials[kDetailBillboard]->GetShader() : nullptr;
    // Without a supported billboard shader that mode is skipped in VisitPatch, so no meshes are
    // built for it.
    modes[kDetailBillboard] = billboardShader != nullptr && billboardShader->IsSupported();
    for (int z = collectPatches ? za : 0; z <= (collectPatches ? zb : patchCount - 1); ++z)
        for (int x = collectPatches ? xa : 0; x <= (collectPatches ? xb : patchCount - 1); ++x)
            VisitPatch(details, x, z, x >= xa && x <= xb && z >= za && z <= zb, modes, density, relative, distanceSquared, planes);

    // The camera's up with its forward part removed, and its right.
    Transform& transform = *camera.GetGameObject().GetTransform();
    // World up is taken into camera space, loses its depth part and goes back, giving the upward
    // direction in the view plane. Pitched by 30 degrees, (0, 0.866, ±0.5) becomes (0, 0.866, 0)
    // and is normalised to length 1.
    Vector3f localUp = transform.InverseTransformDirection(Vector3f(0.0f, 1.0f, 0.0f));
    localUp.z = 0.0f;
    const Vector3f up = NormalizedOrZero(transform.TransformDirection(localUp));
    // Backward crossed with up: for a camera looking along +z, (0, 0, -1) x (0, 1, 0) gives (1, 0,
    // 0). A zero up makes this zero as well.
    const Vector3f right = NormalizedOrZero(Cross(transform.TransformDirection(Vector3f(0.0f, 0.0f, -1.0f)), up));

    Matrix4x4f matrix;
    matrix.SetTranslate(m_TerrainPosition);
    for (int mode = 0; mode < kDetailRenderModeCount; ++mode)
    {
        ShaderPropertyBlock block;
        const float cameraPosition[4] = {relative.x, relative.y, relative.z, 1.0f / distanceSquared};
        // Wind time, speed, amount and the squared distance share one vector. The lit mesh mode
        // gets amount 0.
        const float wave[4] = {m_WindTime, details.GetWavingGrassSpeed() * 0.4f,
                               mode == kDetailMeshLit ? 0.0f : details.GetWavingGrassAmount() * 6.0f, distanceSquared};
        const float rightVector[4] = {right.x, right.y, right.z, 0.0f};
        const float upVector[4] = {up.x, up.y, up.z, 0.0f};
        block.AddFloat(names.maxDistanceSqr, distanceSquared);
        block.AddVector(names.cameraPosition, cameraPosition);
        block.AddVector(names.waveAndDistance, wave);
        block.AddColor(names.wavingTint, details.GetWavingGrassTint());
        block.AddVector(names.cameraRight, rightVector);
        block.AddVector(names.cameraUp, upVector);
        for (auto& [key, patch] : m_Patches[mode])
        {
            if (!patch.visible || patch.mesh == nullptr)
                continue;
            MeshIntermediateRenderer* renderer =
                AddMeshIntermediateRenderer(matrix, patch.mesh, PPtr<Material>(m_Materials[mode]), layer, 0, true, 0, &camera);
            if (renderer == nullptr)
                continue;
            renderer->GetProperties() = block;
            renderer->UseProperties();
            for (int slot = 0; slot < 2; ++slot)
            {
                // 0xFFFF marks a slot without a lightmap and is passed on as -1. SetLightmapIndex
                // narrows to 16 bits, so an index of -1 given there arrives here as 0xFFFF.
                renderer->SetLightmapIndexInt(m_LightmapIndices[slot] == 0xFFFF ? -1 : int(m_LightmapIndices[slot]), slot);
                renderer->SetLightmapST(slot, m_LightmapScaleOffsets[slot]);
            }
        }
    }
    if (collectPatches)
    {
        for (int mode = 0; mode < kDetailRenderModeCount; ++mode)
            ErasePatches(mode, [](const DetailRenderer& renderer, const Patch& patch) { return patch.lastUsed < renderer.m_FrameCounter; });
    }
}
