#pragma once

#include <cstddef>

#include "Runtime/Meshes/IntermediateRenderer.h"

class TerrainRenderer;
class Transform;
struct QuadTreeNode;

// Draws one terrain patch with one material for one frame. Made by the TerrainRenderer in a
// culling pass from the "QuadTreeNodeRenderer" pool and destroyed (back into the pool) by the
// camera's intermediate-renderer list after rendering. It borrows the quad tree and the node and
// never owns the buffers it draws. Main thread.
class QuadTreeNodeRenderer final : public IntermediateRenderer
{
public:
    QuadTreeNodeRenderer() = default;

    using IntermediateRenderer::Initialize;
    void Initialize(TerrainRenderer* terrain, QuadTreeNode* node, int reflectionProbeUsage, Transform* probeAnchor);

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
