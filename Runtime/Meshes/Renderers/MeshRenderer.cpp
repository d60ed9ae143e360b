/*
 * Turns the mesh reference into a raw cached pointer, then draws, measures and reports from that
 * pointer alone. Loading and SetSharedMesh both end in UpdateCachedMesh, which moves the
 * renderer's user node from the old mesh's list to the new one's. The messages registered in
 * InitializeClass then mark the matrix and bounds dirty after a mesh edit, or drop the pointer
 * when the mesh is deleted. The base calls UpdateLocalAABB later, when the bounds are needed and
 * still marked dirty.
 */
#include "Runtime/Meshes/Renderers/MeshRenderer.h"

#include <algorithm>
#include <limits>

#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/GraphicsHelpers.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialization/TransferSlots.h"
#include "Runtime/Shaders/Material.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(MeshRenderer)

MeshRenderer::MeshRenderer(MemLabelId label) : Renderer(kRendererMesh, label),
                                               m_MeshUser(this) {}

MeshRenderer::~MeshRenderer() = default;

void MeshRenderer::CleanupBeforeDestroy()
{
    // Unlinked before the base clean-up, so a later edit or deletion of the mesh can't send a
    // message to a dying renderer.
    m_MeshUser.Unlink();
    m_CachedMesh = nullptr;
    Renderer::CleanupBeforeDestroy();
}

void MeshRenderer::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Renderer::AwakeAfterLoad(mode);
    UpdateCachedMesh();
}

void MeshRenderer::SetSharedMesh(PPtr<Mesh> mesh)
{
    m_Mesh = mesh;
    UpdateCachedMesh();
}

void MeshRenderer::UpdateCachedMesh()
{
    Mesh* mesh = m_Mesh;
    if (mesh == m_CachedMesh)
        return;
    // On load the cached pointer is still null, so the first mesh keeps the mapping that was
    // loaded with the renderer. Going from one mesh to another, or to none, drops it, since its
    // entries number the old mesh's sub-meshes.
    if (m_CachedMesh != nullptr)
        ClearSubsetIndices();
    m_CachedMesh = mesh;
    // Dropping the mapping moves placement from the batch root to the game object's transform, so
    // the matrix must be recomputed as well as the bounds.
    m_TransformDirty = true;
    SetTransformInfoDirty();
    m_MeshUser.Unlink();
    if (mesh != nullptr)
        mesh->AddObjectUser(m_MeshUser);
}

void MeshRenderer::UpdateLocalAABB()
{
    const AABB zero(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    if (m_CachedMesh == nullptr)
    {
        m_LocalAABB = zero;
        return;
    }
    const int slots = GetMaterialCount();
    if (GetSubsetIndices().empty() || slots == 0)
    {
        m_LocalAABB = m_CachedMesh->GetBounds();
        return;
    }
    // Statically batched: the box around the combined mesh's sub-meshes this renderer draws.
    const float infinity = std::numeric_limits<float>::infinity();
    // The box starts inside out, so the first valid sub-mesh replaces both corners. If every slot
    // is skipped, low.x stays above high.x and the zero box is chosen at the end.
    Vector3f low(infinity, infinity, infinity);
    Vector3f high(-infinity, -infinity, -infinity);
    for (int slot = 0; slot < slots; ++slot)
    {
        const int subMesh = GetSubsetIndex(slot);
        if (subMesh < 0 || subMesh >= m_CachedMesh->GetSubMeshCount())
            continue;
        const AABB& bounds = m_CachedMesh->GetSubMeshRecord(subMesh).localAABB;
        low = Vector3f(std::min(low.x, bounds.GetMin().x), std::min(low.y, bounds.GetMin().y), std::min(low.z, bounds.GetMin().z));
        high = Vector3f(std::max(high.x, bounds.GetMax().x), std::max(high.y, bounds.GetMax().y), std::max(high.z, bounds.GetMax().z));
    }
    // Corners become centre and half size: x ranges -1..3 and 2..6 merge to -1..6, giving centre
    // 2.5 and extent 3.5.
    m_LocalAABB = low.x <= high.x ? AABB((high + low) * 0.5f, (high - low) * 0.5f) : zero;
}

bool MeshRenderer::Render(int subMeshIndex, const ChannelAssigns& channels)
{
    if (m_CachedMesh == nullptr)
        return false;
    ApplyCustomProperties();
    DrawMeshRaw(channels, *m_CachedMesh, subMeshIndex, GetAdditionalVertexStreamsMesh());
    return true;
}

void MeshRenderer::RenderDynamicBatch(const MeshBatch& batch, const ChannelAssigns& channels)
{
    RenderMeshBatchByProperties(batch, channels);
}

uint32_t MeshRenderer::GetStaticBatchMeshID() const
{
    return m_CachedMesh != nullptr && !GetSubsetIndices().empty() ? uint32_t(m_CachedMesh->GetInstanceID()) : 0;
}

bool MeshRenderer::GetRendererMeshInfo(RendererMeshInfo& info) const
{
    // The record is reset and filled even when the result is false; the mesh is then null and the
    // batch ID 0.
    info = RendererMeshInfo();
    info.mesh = m_CachedMesh;
    info.staticBatchID = GetStaticBatchMeshID();
    info.additionalStreams = GetAdditionalVertexStreamsMesh();
    return m_CachedMesh != nullptr;
}

void MeshRenderer::OnMeshChangedMessage(Object* receiver, int, MessageArgument&)
{
    static_cast<MeshRenderer*>(receiver)->TransformChanged();
}

void MeshRenderer::OnMeshDeletedMessage(Object* receiver, int, MessageArgument&)
{
    // m_Mesh and the sub-mesh mapping stay as they are. The next UpdateCachedMesh compares against
    // null and so resolves the reference afresh.
    static_cast<MeshRenderer*>(receiver)->m_CachedMesh = nullptr;
}

void MeshRenderer::RegisterClass()
{
    // The base's number is higher, so its own registration would come too late for the record.
    Renderer::RegisterClass();
    Object::RegisterClass(kMeshRendererClassID, kRendererClassID, "MeshRenderer", sizeof(MeshRenderer),
                          &Object::ProduceHelper<MeshRenderer>, false);
}

void MeshRenderer::InitializeClass()
{
    RegisterMessageCallback(kMeshRendererClassID, kDidModifyMeshBounds, &MeshRenderer::OnMeshChangedMessage, kDidModifyMeshBounds.parameterType);
    RegisterMessageCallback(kMeshRendererClassID, kDidModifyMesh, &MeshRenderer::OnMeshChangedMessage, kDidModifyMesh.parameterType);
    RegisterMessageCallback(kMeshRendererClassID, kDidModifyMeshDelete, &MeshRenderer::OnMeshDeletedMessage,
                            kDidModifyMeshDelete.parameterType);
    FilterMeshAccess access;
    // The casts are unchecked, so both functions must be given a component that really is a
    // MeshRenderer.
    access.getSharedMesh = [](Component& renderer) { return static_cast<MeshRenderer&>(renderer).GetSharedMesh(); };
    access.setSharedMesh = [](Component& renderer, PPtr<Mesh> mesh) { static_cast<MeshRenderer&>(renderer).SetSharedMesh(mesh); };
    SetMeshRendererMeshAccess(access);
}

void MeshRenderer::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kMeshRendererClassID, &MeshRenderer::RegisterClass, &MeshRenderer::InitializeClass,
                                   nullptr, nullptr);
}
