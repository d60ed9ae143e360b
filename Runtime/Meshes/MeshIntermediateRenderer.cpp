/*
 * Creates pooled renderers that each draw one sub-mesh from a list of intermediate renderers. An
 * Add function takes a block, constructs the renderer in it, initialises it, which also links it
 * to its mesh, and then hands it to the list. Deleting a renderer runs its class's operator
 * delete, which returns the block to that class's pool. The pools exist only between start-up and
 * clean-up, so renderers have to be deleted before the clean-up runs.
 */
#include "Runtime/Meshes/MeshIntermediateRenderer.h"

#include <algorithm>
#include <new>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Memory/MemoryPool.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/GraphicsHelpers.h"
#include "Runtime/Meshes/Mesh.h"

namespace
{
// Both kinds take blocks of one size, so either pool could serve either kind.
constexpr int kBlockSize =
    int(std::max(sizeof(MeshIntermediateRenderer), sizeof(MeshIntermediateRendererWithDistanceSortingOrder)));
constexpr int kBubbleSize = 65536;

// Created and destroyed by the runtime start-up and clean-up; main thread only.
MemoryPool* s_MeshPool = nullptr;
MemoryPool* s_SortedMeshPool = nullptr;

void CreatePools(void*)
{
    s_MeshPool = ZOLVA_NEW(MemoryPool, kMemPoolAlloc)(false, "MeshIntermediateRenderer", kBlockSize, kBubbleSize,
                                                      kMemPoolAlloc, 16);
    s_SortedMeshPool = ZOLVA_NEW(MemoryPool, kMemPoolAlloc)(false, "MeshIntermediateRendererWithDistanceSortingOrder",
                                                            kBlockSize, kBubbleSize, kMemPoolAlloc, 16);
}

void DestroyPools(void*)
{
    ZOLVA_DELETE(s_MeshPool, kMemPoolAlloc);
    ZOLVA_DELETE(s_SortedMeshPool, kMemPoolAlloc);
    // With null pointers TakeBlock answers null after the clean-up instead of reaching into a
    // destroyed pool.
    s_MeshPool = s_SortedMeshPool = nullptr;
}

RuntimeInitCallbacks::Registration s_PoolsInit(CreatePools, DestroyPools, 0);

const AABB kZeroBounds(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));

// A block of the pool, or null (the pool has logged why) when it has none.
void* TakeBlock(MemoryPool* pool)
{
    return pool != nullptr ? pool->Allocate() : nullptr;
}

// A template, so that each Add function gets its own renderer type back without a cast.
template<class Renderer>
Renderer* AddToList(Renderer* renderer, Camera* camera)
{
    return AddIntermediateRendererToList(*renderer, camera) ? renderer : nullptr;
}
} // namespace

void MeshIntermediateRenderer::operator delete(void* block)
{
    // The destructor is virtual, so a delete through a base pointer still picks the operator
    // delete of the object's real class.
    s_MeshPool->Deallocate(block);
}

void MeshIntermediateRendererWithDistanceSortingOrder::operator delete(void* block)
{
    // Without this overload the class would inherit its base's operator delete and its blocks
    // would go to the wrong pool.
    s_SortedMeshPool->Deallocate(block);
}

void MeshIntermediateRenderer::Initialize(const Matrix4x4f& matrix, Mesh* mesh, const AABB& localBounds,
                                          PPtr<Material> material, int layer, uint8_t castShadows,
                                          bool receiveShadows, int subMeshIndex)
{
    m_Mesh = mesh;
    if (mesh != nullptr)
    {
        // This link is how the mesh finds the renderer when it is destroyed; without it m_Mesh
        // would dangle.
        mesh->GetIntermediateRenderers().Add(m_MeshNode);
        // With two sub-meshes, 1 stays 1, while 2 and -1 both become 0.
        if (subMeshIndex < 0 || subMeshIndex >= mesh->GetSubMeshCount())
            subMeshIndex = 0;
    }
    m_SubMeshIndex = subMeshIndex;
    FixTransformInfo(matrix, localBounds, material, layer, castShadows, receiveShadows);
    RendererBecameVisible();
    // Cleared last, so a dirty mark left by the calls above does not outlive the initialisation.
    ClearTransformInfoDirty();
}

bool MeshIntermediateRenderer::Render(int, const ChannelAssigns& channels)
{
    if (m_Mesh == nullptr)
        return false;
    // Applied before the draw call, which would otherwise go out without this renderer's own
    // properties.
    ApplyCustomProperties();
    DrawMeshRaw(channels, *m_Mesh, m_SubMeshIndex, nullptr);
    return true;
}

void MeshIntermediateRenderer::RenderDynamicBatch(const MeshBatch& batch, const ChannelAssigns& channels)
{
    RenderMeshBatchByProperties(batch, channels);
}

bool MeshIntermediateRenderer::GetRendererMeshInfo(RendererMeshInfo& info) const
{
    // Reset first, so the fields other than the mesh hold their defaults, also when the answer is
    // false.
    info = RendererMeshInfo();
    info.mesh = m_Mesh;
    return m_Mesh != nullptr;
}

MeshIntermediateRenderer* AddMeshIntermediateRenderer(const Matrix4x4f& matrix, Mesh* mesh, PPtr<Material> material,
                                                      int layer, uint8_t castShadows, bool receiveShadows,
                                                      int subMeshIndex, Camera* camera)
{
    // Taken before anything else: when the pool is exhausted, no renderer has joined the mesh's
    // list yet.
    void* block = TakeBlock(s_MeshPool);
    if (block == nullptr)
        return nullptr;
    // Default-initialised: every member has its initialiser, and value-initialisation would first
    // zero the whole block.
    auto* renderer = new (block) MeshIntermediateRenderer;
    renderer->Initialize(matrix, mesh, mesh != nullptr ? mesh->GetBounds() : kZeroBounds, material, layer, castShadows,
                         receiveShadows, subMeshIndex);
    // Added last, so the list receives a fully initialised renderer.
    return AddToList(renderer, camera);
}

MeshIntermediateRendererWithDistanceSortingOrder*
AddMeshIntermediateRendererWithSortingOrder(const Matrix4x4f& matrix, Mesh* mesh, uint16_t distanceSortingOrder,
                                            const AABB& localBounds, PPtr<Material> material, int layer,
                                            uint8_t castShadows, bool receiveShadows, int subMeshIndex, Camera* camera)
{
    void* block = TakeBlock(s_SortedMeshPool);
    if (block == nullptr)
        return nullptr;
    // The order is fixed at construction, before the list sees the renderer; the class has no
    // setter for it.
    auto* renderer = new (block) MeshIntermediateRendererWithDistanceSortingOrder(distanceSortingOrder);
    renderer->Initialize(matrix, mesh, localBounds, material, layer, castShadows, receiveShadows, subMeshIndex);
    return AddToList(renderer, camera);
}
