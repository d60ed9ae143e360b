#pragma once

#include <cmath>
#include <cstddef>

#include "Runtime/Meshes/IntermediateRenderer.h"
#include "Runtime/Terrain/TerrainRenderer.h"

class Transform;

// Draws one terrain patch with one material for one frame. Made by the TerrainRenderer in a
// culling pass from the "QuadTreeNodeRenderer" pool and destroyed (back into the pool) by the
// camera's intermediate-renderer list after rendering. It borrows the quad tree and the node and
// never owns the buffers it draws. Main thread.
class QuadTreeNodeRenderer final : public IntermediateRenderer
{
public:
    // What every patch renderer of one terrain's pass shares.
    struct Placement
    {
        // A translation by the terrain's position.
        const Matrix4x4f& matrix;
        const Vector3f& translation;
        int layer;
        uint8_t castShadows;
        int reflectionProbeUsage;
        Transform* probeAnchor;
        // Static then dynamic.
        const int16_t* lightmapIndices;
        const Vector4f* lightmapScaleOffsets;
    };

    QuadTreeNodeRenderer() = default;

    using IntermediateRenderer::Initialize;
    void Initialize(TerrainRenderer* terrain, QuadTreeNode* node, int reflectionProbeUsage, Transform* probeAnchor);
    // Both initialisations and both lightmap slots, in that order, for a node drawn with material
    // (receiving shadows).
    __attribute__((always_inline)) void Initialize(const Placement& placement, TerrainRenderer* terrain, QuadTreeNode* node,
                                                   PPtr<Material> material)
    {
        FixTransformInfo(placement.matrix, node->localBounds, Translated(node->localBounds, placement.translation), material,
                         placement.layer, placement.castShadows, true);
        RendererBecameVisible();
        ClearTransformInfoDirty();
        Initialize(terrain, node, placement.reflectionProbeUsage, placement.probeAnchor);
        for (int slot = 0; slot < 2; ++slot)
        {
            SetLightmapIndexInt(placement.lightmapIndices[slot], slot);
            // The shared defaults hold until a slot differs from them.
            if (!(GetLightmapST(slot) == placement.lightmapScaleOffsets[slot]))
                SetLightmapST(slot, placement.lightmapScaleOffsets[slot]);
        }
    }
    // The bounds TransformAABB gives for a translation matrix: its products and sums, in its order,
    // with the matrix's ones and zeros (a zero times a negative value, say, is a negative zero).
    static AABB Translated(const AABB& bounds, const Vector3f& translation)
    {
        const Vector3f& c = bounds.m_Center;
        const Vector3f& e = bounds.m_Extent;
        const Vector3f center(c.x * 1.0f + c.y * 0.0f + c.z * 0.0f + translation.x, c.x * 0.0f + c.y * 1.0f + c.z * 0.0f + translation.y,
                              c.x * 0.0f + c.y * 0.0f + c.z * 1.0f + translation.z);
        const Vector3f extent(std::fabs(e.x * 1.0f) + std::fabs(e.y * 0.0f) + std::fabs(e.z * 0.0f),
                              std::fabs(e.x * 0.0f) + std::fabs(e.y * 1.0f) + std::fabs(e.z * 0.0f),
                              std::fabs(e.x * 0.0f) + std::fabs(e.y * 0.0f) + std::fabs(e.z * 1.0f));
        return AABB(center, extent);
    }
    // Final, so that the initialisation marks the renderer visible without a virtual call.
    void RendererBecameVisible() final { BaseRenderer::RendererBecameVisible(); }

    // Brings the node's vertex and index buffers up to date when its dirty bits ask for it, then
    // draws them; nothing without a node.
    bool Render(int subsetIndex, const ChannelAssigns& channels) override;
    // The patch has no mesh to forget.
    void OnMeshDeleted() override {}

    // Blocks of the renderer pool; null (the new-expression then constructs nothing) when the
    // pool is exhausted.
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* block);

    // The pool's start-up and clean-up, run by the runtime's initialisation callbacks.
    static void CreatePool(void*);
    static void DestroyPool(void*);

private:
    TerrainRenderer* m_Terrain = nullptr;
    QuadTreeNode* m_Node = nullptr;
};
