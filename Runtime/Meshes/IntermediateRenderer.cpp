/*
 * Manages the life of one-frame renderers: AddIntermediateRendererToList picks the camera's or the
 * scene's list, Add records a node and bounds for culling, and Clear deletes the renderers after
 * use. Ownership passes to the list on adding, so the node array holds the pointers that Clear
 * frees.
 */
#include "Runtime/Meshes/IntermediateRenderer.h"

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/Meshes/RendererServices.h"
#include "Runtime/Shaders/ShaderPropertyBlock.h"

void IntermediateRenderer::DestroyProperties()
{
    ZOLVA_DELETE(m_Properties, kMemRenderer);
}

ShaderPropertyBlock& IntermediateRenderer::GetProperties()
{
    if (m_Properties == nullptr)
        m_Properties = ZOLVA_NEW(ShaderPropertyBlock, kMemRenderer)();
    return *m_Properties;
}

// Registered with the mesh node in the constructor, which passes the renderer itself as the
// untyped pointer; other kinds are ignored.
void IntermediateRenderer::MeshListCallback(void* renderer, int kind)
{
    auto* self = static_cast<IntermediateRenderer*>(renderer);
    if (kind == 0)
        self->OnMeshDeleted();
    else if (kind == 1)
        self->OnMeshBoundsChanged();
}

void IntermediateRenderers::Add(IntermediateRenderer& renderer)
{
    // Both arrays grow together, so index i means the same renderer in each. The layer and bounds
    // are copies taken now; changing the renderer later does not update them.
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
    // A full frame of renderers is far out of cache by now; fetching a few ahead lets their
    // lines arrive together instead of one miss after another.
    constexpr size_t kPrefetchDistance = 8;
    const size_t count = m_Nodes.size();
    for (size_t i = first; i < count && i < first + kPrefetchDistance; ++i)
        static_cast<IntermediateRenderer*>(m_Nodes[i].renderer)->PrefetchForDestruction();
    for (size_t i = first; i < count; ++i)
    {
        // With 20 renderers the loop above fetches 0 to 7, deleting 0 then fetches 8, and deleting
        // 11 fetches the last, 19.
        if (i + kPrefetchDistance < count)
            static_cast<IntermediateRenderer*>(m_Nodes[i + kPrefetchDistance].renderer)->PrefetchForDestruction();
        delete static_cast<IntermediateRenderer*>(m_Nodes[i].renderer);
    }
    // The nodes still point at deleted renderers until this shrinks the array.
    m_Nodes.resize(first);
    m_Bounds.resize(first);
}

bool AddIntermediateRendererToList(IntermediateRenderer& renderer, Camera* camera)
{
    const RendererServices& services = GetRendererServices();
    IntermediateRenderers* list =
        camera != nullptr ? services.cameraIntermediateRenderers(*camera) : services.sceneIntermediateRenderers();
    if (list == nullptr)
    {
        delete &renderer;
        return false;
    }
    list->Add(renderer);
    return true;
}
