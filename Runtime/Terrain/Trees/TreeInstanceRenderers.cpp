#include "Runtime/Terrain/Trees/TreeInstanceRenderers.h"

#include "Runtime/GraphicsDevice/GraphicsHelpers.h"
#include "Runtime/Meshes/Mesh.h"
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
