#pragma once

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
        const Matrix4x4f& matrix;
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
    void Initialize(const Placement& placement, TerrainRenderer* terrain, QuadTreeNode* node, PPtr<Material> material)
    {
        FixTransformInfo(placement.matrix, node->localBounds, material, placement.layer, placement.castShadows, true);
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
