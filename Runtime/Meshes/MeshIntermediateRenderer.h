#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/GraphicsDevice/BatchedMeshDrawing.h"
#include "Runtime/Meshes/IntermediateRenderer.h"

// An intermediate renderer that draws one sub-mesh of a mesh; it joins the mesh's list of
// intermediate renderers so that a destroyed mesh leaves it drawing nothing. Its memory comes
// from a pool (one block per renderer) that the runtime start-up creates.
class MeshIntermediateRenderer : public IntermediateRenderer, public IBatchRenderer
{
public:
    MeshIntermediateRenderer() = default;
    ~MeshIntermediateRenderer() override = default;

    // The block goes back to the pool it came from.
    static void operator delete(void* block);

    // A null mesh keeps the sub-mesh index as given; with a mesh an index outside it becomes 0.
    void Initialize(const Matrix4x4f& matrix, Mesh* mesh, const AABB& localBounds, PPtr<Material> material, int layer,
                    uint8_t castShadows, bool receiveShadows, int subMeshIndex);

    // Draws the stored sub-mesh whatever the subset asked for; nothing without a mesh.
    bool Render(int subsetIndex, const ChannelAssigns& channels) override;
    bool CanDynamicBatch() const override { return m_Mesh != nullptr; }
    void RenderDynamicBatch(const MeshBatch& batch, const ChannelAssigns& channels) override;
    int GetSubsetIndex(int) const override { return m_SubMeshIndex; }
    Mesh* GetMesh() const override { return m_Mesh; }
    void OnMeshDeleted() override { m_Mesh = nullptr; }

    bool GetRendererMeshInfo(RendererMeshInfo& info) const override;
    // Final, so that Initialize marks the renderer visible without a virtual call.
    void RendererBecameVisible() final { BaseRenderer::RendererBecameVisible(); }

protected:
    Mesh* m_Mesh = nullptr;
    int32_t m_SubMeshIndex = 0;
};

// The same with an explicit order among transparent draws at equal distance.
class MeshIntermediateRendererWithDistanceSortingOrder : public MeshIntermediateRenderer
{
public:
    explicit MeshIntermediateRendererWithDistanceSortingOrder(uint16_t order) : m_DistanceSortingOrder(order) {}

    static void operator delete(void* block);

    uint16_t GetDistanceSortingOrder() const override { return m_DistanceSortingOrder; }

private:
    uint16_t m_DistanceSortingOrder;
};

// Creates a renderer of one draw of the mesh (or of nothing, with a null mesh and zero bounds)
// and adds it to the camera's list, or to the scene's without a camera; the list owns it. Null
// when the pool has no block or there is no list to add it to.
MeshIntermediateRenderer* AddMeshIntermediateRenderer(const Matrix4x4f& matrix, Mesh* mesh, PPtr<Material> material,
                                                      int layer, uint8_t castShadows, bool receiveShadows,
                                                      int subMeshIndex, Camera* camera);
// The same with the caller's bounds and a distance-sorting order.
MeshIntermediateRendererWithDistanceSortingOrder*
AddMeshIntermediateRendererWithSortingOrder(const Matrix4x4f& matrix, Mesh* mesh, uint16_t distanceSortingOrder,
                                            const AABB& localBounds, PPtr<Material> material, int layer,
                                            uint8_t castShadows, bool receiveShadows, int subMeshIndex, Camera* camera);
