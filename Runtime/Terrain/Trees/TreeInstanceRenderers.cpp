#include "Runtime/Terrain/Trees/TreeInstanceRenderers.h"

#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/GraphicsHelpers.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/BillboardBatchManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"

LegacyTreeInstanceRenderer::LegacyTreeInstanceRenderer(TreeRenderer& owner, int instance, Mesh* mesh, const std::vector<Material*>& materials,
                                                       const Matrix4x4f& matrix, const AABB& localBounds, int layer)
    : TreeIntermediateRenderer(owner, instance, kLegacy), m_Mesh(mesh), m_Materials(materials)
{
    if (mesh != nullptr)
        mesh->GetIntermediateRenderers().Add(m_MeshNode);
    Initialize(matrix, localBounds, PPtr<Material>(materials.empty() ? nullptr : materials.front()), layer, 1, true);
    UseProperties();
}

LegacyTreeInstanceRenderer::~LegacyTreeInstanceRenderer() = default;

bool LegacyTreeInstanceRenderer::Render(int subsetIndex, const ChannelAssigns& channels)
{
    if (m_Mesh == nullptr)
        return false;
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
    return PPtr<Material>(index >= 0 && size_t(index) < m_Materials.size() ? m_Materials[size_t(index)] : nullptr);
}

bool LegacyTreeInstanceRenderer::GetRendererMeshInfo(RendererMeshInfo& info) const
{
    info = RendererMeshInfo();
    info.mesh = m_Mesh;
    return m_Mesh != nullptr;
}

namespace
{
bool WithoutWind(const std::vector<Material*>& materials)
{
    static const FastPropertyName windQuality("_WindQuality");
    Material* first = materials.empty() ? nullptr : materials.front();
    return first == nullptr || !first->HasProperty(windQuality) || first->GetFloat(windQuality) == 0.0f;
}
} // namespace

LODTreeInstanceRenderer::LODTreeInstanceRenderer(TreeRenderer& owner, int instance, Mesh* mesh, const std::vector<Material*>& materials,
                                                 const Matrix4x4f& matrix, int layer, int windRecord, const BaseRenderer& source)
    : TreeIntermediateRenderer(owner, instance, kLOD), m_Mesh(mesh), m_Materials(materials), m_WindRecord(windRecord),
      m_NoWind(WithoutWind(materials))
{
    if (mesh != nullptr)
        mesh->GetIntermediateRenderers().Add(m_MeshNode);
    const AABB bounds = mesh != nullptr ? mesh->GetBounds() : AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    Initialize(matrix, bounds, PPtr<Material>(materials.empty() ? nullptr : materials.front()), layer, source.GetCastShadows(),
               source.GetReceiveShadows());
    m_ReflectionProbeUsage = source.GetReflectionProbeUsage();
    m_LightProbeUsage = source.GetLightProbeUsage();
}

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

BillboardTreeInstanceRenderer::BillboardTreeInstanceRenderer(TreeRenderer& owner, int instance, int32_t assetID, const Vector3f& position,
                                                             const AABB& localBounds, float width, float height, float rotation, int layer,
                                                             int windRecord)
    : TreeIntermediateRenderer(owner, instance, kBillboard),
      m_AssetID(assetID),
      m_Width(width),
      m_Height(height),
      m_Rotation(rotation),
      m_WindRecord(windRecord)
{
    Matrix4x4f matrix;
    matrix.SetTranslate(position);
    Initialize(matrix, localBounds, PPtr<Material>(), layer, 0, false);
}

BillboardTreeInstanceRenderer::~BillboardTreeInstanceRenderer()
{
    // The wind block belongs to the tree renderer's record.
    m_CustomProperties = nullptr;
}

void BillboardTreeInstanceRenderer::SetBatchMaterialAndMesh(Material* material, Mesh* mesh)
{
    m_Material = PPtr<Material>(material);
    m_NoWind = WithoutWind({material});
    if (mesh == m_Mesh)
        return;
    m_MeshNode.Unlink();
    m_Mesh = mesh;
    if (mesh != nullptr)
        mesh->GetIntermediateRenderers().Add(m_MeshNode);
}

void BillboardTreeInstanceRenderer::ApplyProperties() const
{
    GfxDevice& device = GetGfxDevice();
    const BillboardBatchManager* manager = GetBillboardBatchManagerPtr();
    const ShaderPropertyBlock* camera = manager != nullptr ? &manager->GetCameraProperties() : nullptr;
    if (camera != nullptr)
        ApplyBlock(device, *camera);
    if (m_CustomProperties != nullptr && m_CustomProperties != camera)
        ApplyBlock(device, *m_CustomProperties);
}

void BillboardTreeInstanceRenderer::DrawSingle(const ChannelAssigns& channels) const
{
    ShaderPropertyBlock instance;
    const float values[4] = {m_Width, m_Height, m_Rotation, m_WindValue};
    instance.AddVector(InstanceDataName(), values);
    ApplyBlock(GetGfxDevice(), instance);
    DrawMeshRaw(channels, *m_Mesh, 0, nullptr);
}

bool BillboardTreeInstanceRenderer::Render(int, const ChannelAssigns& channels)
{
    if (m_Mesh == nullptr)
        return false;
    ApplyProperties();
    DrawSingle(channels);
    return true;
}

void BillboardTreeInstanceRenderer::RenderDynamicBatch(const MeshBatch& batch, const ChannelAssigns& channels)
{
    GfxDevice& device = GetGfxDevice();
    // Every instance draws with the batch material of its asset, which only tree billboards use:
    // each names a BillboardTreeInstanceRenderer.
    const auto rendererOf = [&](uint32_t i) { return static_cast<const BillboardTreeInstanceRenderer*>(batch.instances[i].renderer); };
    const auto verticesOf = [](const BillboardTreeInstanceRenderer& r) { return r.m_Mesh != nullptr ? r.m_Mesh->GetVertexCount() : 0u; };
    const auto indicesOf = [](const BillboardTreeInstanceRenderer& r) { return r.m_Mesh != nullptr ? r.m_Mesh->GetIndexCount() : 0u; };
    BillboardBatchManager* manager = GetBillboardBatchManagerPtr();
    uint32_t i = 0;
    while (i < batch.instanceCount)
    {
        // The run from i: entries while their meshes' sizes stay within one batch.
        const uint32_t begin = i;
        uint32_t vertices = verticesOf(*rendererOf(i));
        uint32_t indices = indicesOf(*rendererOf(i));
        ++i;
        if (batch.allowDynamicBatching)
            while (i < batch.instanceCount && vertices + verticesOf(*rendererOf(i)) <= kMaxBillboardRunVertices &&
                   indices + indicesOf(*rendererOf(i)) <= kMaxBillboardRunIndices)
            {
                vertices += verticesOf(*rendererOf(i));
                indices += indicesOf(*rendererOf(i));
                ++i;
            }
        const BillboardTreeInstanceRenderer& first = *rendererOf(begin);
        first.ApplyProperties();
        if (i - begin > 1 && manager != nullptr && manager->FindBatch(first.m_Material, channels))
        {
            for (uint32_t k = begin; k < i; ++k)
            {
                const BillboardTreeInstanceRenderer& r = *rendererOf(k);
                if (r.m_Mesh != nullptr)
                    manager->AddInstance(r.m_AssetID, batch.instances[k].world.GetPosition(), r.m_Width, r.m_Height, r.m_Rotation,
                                         r.m_WindValue);
            }
            manager->DrawRun();
            continue;
        }
        for (uint32_t k = begin; k < i; ++k)
        {
            const BillboardTreeInstanceRenderer& r = *rendererOf(k);
            if (r.m_Mesh == nullptr)
                continue;
            device.SetWorldMatrixAndType(batch.instances[k].world, batch.instances[k].transformType);
            r.DrawSingle(channels);
        }
    }
}
