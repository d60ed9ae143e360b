/*
 * Draws a terrain patch from vertex and index buffers that are kept on its quad-tree node, and
 * rebuilds them only when the node's flags or a missing buffer call for it. The renderers
 * themselves live for a short time and take their memory from one shared pool, which the runtime's
 * initialisation callbacks create and destroy.
 */
#include "Runtime/Terrain/QuadTreeNodeRenderer.h"

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Memory/MemoryPool.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/Meshes/VertexData/VertexFormat.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Terrain/TerrainRenderer.h"

namespace
{
MemoryPool* s_Pool = nullptr;
RuntimeInitCallbacks::Registration s_PoolInit(&QuadTreeNodeRenderer::CreatePool, &QuadTreeNodeRenderer::DestroyPool, 0);
} // namespace

void QuadTreeNodeRenderer::CreatePool(void*)
{
    s_Pool = ZOLVA_NEW(MemoryPool, kMemPoolAlloc)(false, "QuadTreeNodeRenderer", int(sizeof(QuadTreeNodeRenderer)), 7200);
}

void QuadTreeNodeRenderer::DestroyPool(void*)
{
    ZOLVA_DELETE(s_Pool, kMemPoolAlloc);
    s_Pool = nullptr;
}

void* QuadTreeNodeRenderer::operator new(size_t size) noexcept
{
    // Also null before the pool is created and after it is destroyed, so a caller has to check the
    // result of new.
    return s_Pool != nullptr ? s_Pool->Allocate(size) : nullptr;
}

void QuadTreeNodeRenderer::operator delete(void* block)
{
    // Needs the pool, so renderers must be deleted before DestroyPool runs.
    s_Pool->Deallocate(block);
}

void QuadTreeNodeRenderer::Initialize(TerrainRenderer* terrain, QuadTreeNode* node, int reflectionProbeUsage, Transform* probeAnchor)
{
    m_Terrain = terrain;
    m_Node = node;
    m_ReflectionProbeUsage = reflectionProbeUsage;
    m_ProbeAnchor = PPtr<Transform>(probeAnchor);
}

bool QuadTreeNodeRenderer::Render(int, const ChannelAssigns& channels)
{
    if (m_Terrain == nullptr || m_Node == nullptr)
        return false;
    ApplyCustomProperties();
    QuadTreeNode& node = *m_Node;
    if ((node.flags & QuadTreeNode::kVerticesDirty) != 0 || node.vertexBuffer == nullptr)
    {
        // The outdated buffer goes back to the terrain before the new one is asked for;
        // overwriting the pointer first would lose it.
        if (node.vertexBuffer != nullptr)
            m_Terrain->ReturnVertexBuffer(node.vertexBuffer);
        int stride = 0, vertexCount = 0;
        node.vertexBuffer = m_Terrain->BuildPatchVertices(node.x, node.z, node.level, stride, vertexCount);
        node.vertexStride = stride;
        node.drawRange.firstVertex = 0;
        node.drawRange.vertexCount = uint32_t(vertexCount);
        // The bit is cleared even if no buffer came back; the null test above then makes the next
        // draw try again.
        node.flags &= uint8_t(~QuadTreeNode::kVerticesDirty);
    }
    if ((node.flags & QuadTreeNode::kIndicesDirty) != 0 || node.indexBuffer == nullptr)
    {
        uint32_t indexCount = 0;
        // Chosen by the node's edge mask alone. Unlike the vertex buffer, the previous one is not
        // handed back here.
        node.indexBuffer = m_Terrain->GetIndexBuffer(node.edgeMask, indexCount);
        node.drawRange.indexCount = indexCount;
        node.drawRange.firstIndexByte = 0;
        node.drawRange.baseVertex = 0;
        node.flags &= uint8_t(~QuadTreeNode::kIndicesDirty);
    }
    // A device without buffers has nothing to draw from.
    if (node.vertexBuffer == nullptr || node.indexBuffer == nullptr)
        return false;
    VertexFormat* format = m_Terrain->GetVertexFormat();
    // Without a vertex format the draw still goes ahead, with a null declaration.
    VertexDeclaration* declaration = format != nullptr ? format->GetVertexDeclaration(channels.sourceMap) : nullptr;
    const VertexStreamSource stream{node.vertexBuffer, uint32_t(node.vertexStride)};
    GetGfxDevice().DrawBuffers(node.indexBuffer, &stream, 1, &node.drawRange, 1, declaration, channels);
    return true;
}
