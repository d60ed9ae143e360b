#include "Runtime/Meshes/IntermediateRenderer.h"

#include "Runtime/CoreServices/Math/Intersection.h"
#include "Runtime/Meshes/RendererServices.h"

IntermediateRenderer::IntermediateRenderer()
    : BaseRenderer(kRendererIntermediate), m_MeshNode(this, &IntermediateRenderer::MeshListCallback)
{
}

IntermediateRenderer::~IntermediateRenderer()
{
    m_VisibleInScene = false;
}

void IntermediateRenderer::MeshListCallback(void* renderer, int kind)
{
    auto* self = static_cast<IntermediateRenderer*>(renderer);
    if (kind == 0)
        self->OnMeshDeleted();
    else if (kind == 1)
        self->OnMeshBoundsChanged();
}

void IntermediateRenderer::Initialize(const Matrix4x4f& matrix, const AABB& localBounds, PPtr<Material> material,
                                      int layer, uint8_t castShadows, bool receiveShadows)
{
    m_Material = material;
    m_Layer = layer < 32 ? layer : 0;
    m_CastShadows = castShadows;
    m_ReceiveShadows = receiveShadows;
    m_WorldMatrix = matrix;
    ClassifyFixedMatrixScaleLater();
    m_LocalAABB = localBounds;
    TransformAABB(localBounds, matrix, m_WorldAABB);
    RendererBecameVisible();
    ClearTransformInfoDirty();
}

void IntermediateRenderers::Add(IntermediateRenderer& renderer)
{
    m_Nodes.push_back(SceneNode(&renderer, renderer.GetLayer()));
    AABB bounds;
    renderer.GetWorldAABB(bounds);
    m_Bounds.push_back(bounds);
}

void IntermediateRenderers::Clear(size_t first)
{
    // Lengthening the arrays would hand culling nodes that were never filled.
    if (first >= m_Nodes.size())
        return;
    for (size_t i = first; i < m_Nodes.size(); ++i)
        delete static_cast<IntermediateRenderer*>(m_Nodes[i].renderer);
    m_Nodes.resize(first);
    m_Bounds.resize(first);
}

bool AddIntermediateRendererToList(IntermediateRenderer& renderer, Camera* camera)
{
    const RendererServices* services = GetRendererServices();
    IntermediateRenderers* list = nullptr;
    if (services != nullptr)
    {
        if (camera != nullptr && services->cameraIntermediateRenderers != nullptr)
            list = services->cameraIntermediateRenderers(*camera);
        else if (camera == nullptr && services->sceneIntermediateRenderers != nullptr)
            list = services->sceneIntermediateRenderers();
    }
    if (list == nullptr)
    {
        delete &renderer;
        return false;
    }
    list->Add(renderer);
    return true;
}
