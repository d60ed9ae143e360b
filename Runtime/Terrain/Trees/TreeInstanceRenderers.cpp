/*
 * Draws single tree instances as intermediate renderers: as a plain mesh, as a mesh of an LOD, or
 * as a billboard. A constructor places the instance and, for the mesh kinds, links it into its
 * mesh's list of intermediate renderers; a billboard gets its material and mesh later through
 * SetBatchMaterialAndMesh. Billboards share a draw record that holds size, rotation, wind value
 * and mesh and points back to its renderer, so a batch can get from record to renderer. Render
 * draws one instance, while RenderDynamicBatch hands mesh trees to the common property batching
 * and gathers billboards into runs of the billboard batch manager.
 */
#include "Runtime/Terrain/Trees/TreeInstanceRenderers.h"

#include <algorithm>

#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/GraphicsHelpers.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/BillboardBatchManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"

LegacyTreeInstanceRenderer::LegacyTreeInstanceRenderer(TreeRenderer& owner, int instance, Mesh* mesh, const std::vector<Material*>& materials,
                                                       const Matrix4x4f& matrix, const AABB& localBounds, int layer)
    : TreeIntermediateRenderer(owner, instance, kLegacy),
      m_Mesh(mesh),
      m_Materials(materials)
{
    if (mesh != nullptr)
        mesh->GetIntermediateRenderers().Add(m_MeshNode);
    // Shadows are fixed here, cast mode 1 and receiving on, where an LOD tree takes both from its
    // source renderer.
    Initialize(matrix, localBounds, PPtr<Material>(materials.empty() ? nullptr : materials.front()), layer, 1, true);
    UseProperties();
}

LegacyTreeInstanceRenderer::~LegacyTreeInstanceRenderer() = default;

bool LegacyTreeInstanceRenderer::Render(int subsetIndex, const ChannelAssigns& channels)
{
    if (m_Mesh == nullptr)
        return false;
    // The properties have to be on the device before the draw that uses them.
    ApplyCustomProperties();
    DrawMeshRaw(channels, *m_Mesh, subsetIndex, nullptr);
    return true;
}

void LegacyTreeInstanceRenderer::RenderDynamicBatch(const MeshBatch& batch, const ChannelAssigns& channels)
{
    RenderMeshBatchByProperties(batch, channels);
}

PPtr<Material> LegacyTreeInstanceRenderer::GetMaterial(int index) const
{
    // The sign is tested before the cast to size_t; an index outside the list gives a null
    // pointer, not an error.
    return PPtr<Material>(index >= 0 && size_t(index) < m_Materials.size() ? m_Materials[size_t(index)] : nullptr);
}

bool LegacyTreeInstanceRenderer::GetRendererMeshInfo(RendererMeshInfo& info) const
{
    // Reset first, so the caller gets default values with a null mesh even when the result is
    // false.
    info = RendererMeshInfo();
    info.mesh = m_Mesh;
    return m_Mesh != nullptr;
}

namespace
{
// Only the first material decides: wind qualities 0 and 3 count as without wind. No material, a
// null one or one lacking the property count the same.
bool WithoutWind(const std::vector<Material*>& materials)
{
    static const FastPropertyName windQuality("_WindQuality");
    Material* first = materials.empty() ? nullptr : materials.front();
    return first == nullptr || !first->HasProperty(windQuality) || first->GetFloat(windQuality) == 0.0f;
}
} // namespace

LODTreeInstanceRenderer::LODTreeInstanceRenderer(TreeRenderer& owner, int instance, Mesh* mesh, const std::vector<Material*>& materials,
                                                 const Matrix4x4f& matrix, int layer, int windRecord, const BaseRenderer& source)
    : TreeIntermediateRenderer(owner, instance, kLOD),
      m_Mesh(mesh),
      m_Materials(materials),
      m_WindRecord(windRecord),
      m_NoWind(WithoutWind(materials))
{
    if (mesh != nullptr)
        mesh->GetIntermediateRenderers().Add(m_MeshNode);
    // The box comes from the mesh itself, not from the caller as for the legacy kind; without a
    // mesh it is empty at the origin.
    const AABB bounds = mesh != nullptr ? mesh->GetBounds() : AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    Initialize(matrix, bounds, PPtr<Material>(materials.empty() ? nullptr : materials.front()), layer, source.GetCastShadows(),
               source.GetReceiveShadows());
    // Probe usage is not among Initialize's arguments, so it is copied from the source renderer
    // separately.
    m_ReflectionProbeUsage = source.GetReflectionProbeUsage();
    m_LightProbeUsage = source.GetLightProbeUsage();
}

// This body runs before the base class destructor, which therefore finds no block to deal with.
LODTreeInstanceRenderer::~LODTreeInstanceRenderer()
{
    // The wind block belongs to the tree renderer's record.
    m_CustomProperties = nullptr;
}

bool LODTreeInstanceRenderer::Render(int subsetIndex, const ChannelAssigns& channels)
{
    if (m_Mesh == nullptr)
        return false;
    ApplyCustomProperties();
    DrawMeshRaw(channels, *m_Mesh, subsetIndex, nullptr);
    return true;
}

void LODTreeInstanceRenderer::RenderDynamicBatch(const MeshBatch& batch, const ChannelAssigns& channels)
{
    RenderMeshBatchByProperties(batch, channels);
}

PPtr<Material> LODTreeInstanceRenderer::GetMaterial(int index) const
{
    return PPtr<Material>(index >= 0 && size_t(index) < m_Materials.size() ? m_Materials[size_t(index)] : nullptr);
}

bool LODTreeInstanceRenderer::GetRendererMeshInfo(RendererMeshInfo& info) const
{
    info = RendererMeshInfo();
    info.mesh = m_Mesh;
    return m_Mesh != nullptr;
}

namespace
{
// A run of billboards reaches the device as one batch of 16-bit indices.
constexpr uint32_t kMaxBillboardRunVertices = 32000;
constexpr uint32_t kMaxBillboardRunIndices = 65535;

const FastPropertyName& InstanceDataName()
{
    static const FastPropertyName name("_InstanceData");
    return name;
}

void ApplyBlock(GfxDevice& device, const ShaderPropertyBlock& block)
{
    device.SetShaderPropertyBlock(block.GetEntries().data(), block.GetEntries().size(), block.GetValues().data(), block.GetValues().size());
}
} // namespace

// The record is held by address and written to again in the destructor, so it must stay in place
// and outlive this renderer. The matrix carries only the position; size and rotation reach the
// shader through the instance data. Shadows are neither cast nor received.
BillboardTreeInstanceRenderer::BillboardTreeInstanceRenderer(TreeRenderer& owner, int instance, BillboardTreeDrawRecord& record,
                                                             const Vector3f& position, const AABB& localBounds, int layer, int windRecord)
    : TreeIntermediateRenderer(owner, instance, kBillboard),
      m_Record(&record),
      m_WindRecord(windRecord)
{
    record.owner = this;
    Matrix4x4f matrix;
    matrix.SetTranslate(position);
    Initialize(matrix, localBounds, PPtr<Material>(), layer, 0, false);
}

BillboardTreeInstanceRenderer::~BillboardTreeInstanceRenderer()
{
    // The wind block belongs to the tree renderer's record.
    m_CustomProperties = nullptr;
    // Clears the back pointer, so the record does not keep the address of a destroyed renderer.
    m_Record->owner = nullptr;
}

void BillboardTreeInstanceRenderer::SetBatchMaterialAndMesh(Material* material, Mesh* mesh)
{
    m_Material = PPtr<Material>(material);
    m_NoWind = WithoutWind({material});
    // Returns early only when the link state agrees too. A record may already name the mesh while
    // this renderer's node is not in that mesh's list, and then the node still has to be added.
    if (mesh == m_Record->mesh && m_MeshNode.IsLinked() == (mesh != nullptr))
        return;
    m_MeshNode.Unlink();
    m_Record->mesh = mesh;
    if (mesh != nullptr)
        mesh->GetIntermediateRenderers().Add(m_MeshNode);
}

void BillboardTreeInstanceRenderer::ApplyProperties() const
{
    GfxDevice& device = GetGfxDevice();
    const BillboardBatchManager* manager = GetBillboardBatchManagerPtr();
    // The camera block is sent first and the renderer's own block after it. If both are the same
    // block it is sent once; without a manager only the own block remains.
    const ShaderPropertyBlock* camera = manager != nullptr ? &manager->GetCameraProperties() : nullptr;
    if (camera != nullptr)
        ApplyBlock(device, *camera);
    if (m_CustomProperties != nullptr && m_CustomProperties != camera)
        ApplyBlock(device, *m_CustomProperties);
}

void BillboardTreeInstanceRenderer::DrawSingle(const ChannelAssigns& channels) const
{
    // Callers check the mesh first, as it is dereferenced here. The order width, height, rotation,
    // wind value is the layout of the shader's vector.
    ShaderPropertyBlock instance;
    const float values[4] = {m_Record->width, m_Record->height, m_Record->rotation, m_Record->windValue};
    instance.AddVector(InstanceDataName(), values);
    ApplyBlock(GetGfxDevice(), instance);
    DrawMeshRaw(channels, *m_Record->mesh, 0, nullptr);
}

bool BillboardTreeInstanceRenderer::Render(int, const ChannelAssigns& channels)
{
    if (m_Record->mesh == nullptr)
        return false;
    ApplyProperties();
    DrawSingle(channels);
    return true;
}

void BillboardTreeInstanceRenderer::RenderDynamicBatch(const MeshBatch& batch, const ChannelAssigns& channels)
{
    // Each pass of the outer loop starts at instance i and either draws that one alone or consumes
    // a whole run, so i always advances. The properties applied are those of the first billboard's
    // renderer and hold for its entire run.
    GfxDevice& device = GetGfxDevice();
    BillboardBatchManager* manager = GetBillboardBatchManagerPtr();
    // Every instance draws with the batch material of its asset, which only tree billboards use:
    // each names a tree billboard's draw record.
    const auto recordOf = [&](uint32_t i) { return static_cast<const BillboardTreeDrawRecord*>(batch.instances[i].renderer); };
    // Runs mostly repeat one asset's mesh: its sizes are read again only when it changes.
    const Mesh* sizedMesh = nullptr;
    uint32_t meshVertices = 0;
    uint32_t meshIndices = 0;
    const auto sizesOf = [&](const BillboardTreeDrawRecord& record) {
        // The cached mesh starts as null with both sizes 0, so a record without a mesh gets the
        // right sizes even on the first call.
        if (record.mesh == sizedMesh)
            return;
        sizedMesh = record.mesh;
        meshVertices = sizedMesh != nullptr ? sizedMesh->GetVertexCount() : 0;
        meshIndices = sizedMesh != nullptr ? sizedMesh->GetIndexCount() : 0;
    };
    const uint32_t count = batch.instanceCount;
    uint32_t i = 0;
    while (i < count)
    {
        const BillboardTreeDrawRecord& first = *recordOf(i);
        const BillboardTreeInstanceRenderer& owner = *first.owner;
        owner.ApplyProperties();
        // A run holds two or more billboards whose meshes fit one batch of the manager; alone, or
        // without such a batch, a billboard is drawn with its entry mesh.
        bool batched = false;
        if (batch.allowDynamicBatching && i + 1 < count && manager != nullptr)
        {
            sizesOf(first);
            // Copied because the next sizesOf call overwrites the shared sizes when the neighbour
            // has another mesh.
            const uint32_t firstVertices = meshVertices, firstIndices = meshIndices;
            sizesOf(*recordOf(i + 1));
            batched = firstVertices + meshVertices <= kMaxBillboardRunVertices && firstIndices + meshIndices <= kMaxBillboardRunIndices &&
                      manager->FindBatch(owner.m_Material, channels);
        }
        if (!batched)
        {
            if (first.mesh != nullptr)
            {
                // Only the single draw needs the world matrix; a run takes the position out of it
                // into the instance data.
                device.SetWorldMatrixAndType(batch.instances[i].world, batch.instances[i].transformType);
                owner.DrawSingle(channels);
            }
            // Also steps past a billboard without a mesh, which draws nothing.
            ++i;
            continue;
        }
        // Stretches of one mesh and asset are written into the run in place, as many as fit.
        uint32_t vertices = 0;
        uint32_t indices = 0;
        // Tells whether the run already holds a stretch; the first goes in untested, because the
        // pair check above has shown that it fits.
        bool taken = false;
        while (i < count)
        {
            const BillboardTreeDrawRecord* record = recordOf(i);
            sizesOf(*record);
            if (taken && (vertices + meshVertices > kMaxBillboardRunVertices || indices + meshIndices > kMaxBillboardRunIndices))
                break;
            // Meshes of 4 vertices and 6 indices allow 32000 / 4 = 8000 by vertices and 65535 / 6
            // = 10922 by indices. Of 10000 such billboards 8000 go into this run; the next pass
            // finds 32004 vertices too many and breaks, leaving 2000 for another run. A size of 0
            // skips its division, and the minimum of 1 matters because the loop below stops on ++k
            // == end.
            uint32_t fitting = count - i;
            if (meshVertices != 0)
                fitting = std::min(fitting, std::max(1u, (kMaxBillboardRunVertices - vertices) / meshVertices));
            if (meshIndices != 0)
                fitting = std::min(fitting, std::max(1u, (kMaxBillboardRunIndices - indices) / meshIndices));
            // Kept apart from the record pointer, which moves along the stretch, so later records
            // are compared with its start.
            const Mesh* const mesh = record->mesh;
            const int32_t asset = record->assetID;
            uint32_t slotWord = 0;
            BillboardInstance* const start = manager->ReserveInstances(asset, fitting, slotWord);
            BillboardInstance* out = start;
            const uint32_t end = i + fitting;
            uint32_t k = i;
            for (;;)
            {
                // As AddInstance: nothing of no size.
                if (start != nullptr && record->width > 0.0f && record->height > 0.0f)
                    *out++ = BillboardInstance{batch.instances[k].world.GetPosition(), slotWord, record->width, record->height,
                                               record->rotation, record->windValue};
                // The end is tested before the next record is read, so nothing beyond the batch's
                // instances is touched.
                if (++k == end)
                    break;
                record = recordOf(k);
                if (record->mesh != mesh || record->assetID != asset)
                    break;
            }
            // Commits what was written, which can be less than was reserved when the mesh or asset
            // changes early or a billboard has no size.
            if (start != nullptr)
                manager->CommitInstances(uint32_t(out - start));
            // Counts every instance passed, including those skipped for having no size, so the
            // totals can exceed what was written but never fall short of it.
            vertices += (k - i) * meshVertices;
            indices += (k - i) * meshIndices;
            i = k;
            taken = true;
        }
        // One draw for all stretches committed since the run began, even when they differ in mesh
        // or asset.
        manager->DrawRun();
    }
}
