/*
 * Holds the parts of the renderer record that need more than an inline accessor: lightmap
 * scale/offsets and indices, the transform refresh, and property blocks. The batch function at the
 * end uses the block comparison to cut a batch into runs, then applies one block and issues one
 * draw call for each run.
 */
#include "Runtime/Meshes/BaseRenderer.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GraphicsDevice/BatchedMeshDrawing.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/Shaders/ShaderPropertyBlock.h"

Vector4f BaseRenderer::s_DefaultLightmapST[2] = {Vector4f(1.0f, 1.0f, 0.0f, 0.0f), Vector4f(1.0f, 1.0f, 0.0f, 0.0f)};

// Called by the destructor only when m_OwnsLightmapST is set; the shared defaults and a pair
// supplied by the derived kind must never be freed here.
void BaseRenderer::FreeOwnLightmapST()
{
    FreeWithLabel(m_LightmapST, kMemRenderer);
}

void BaseRenderer::RefreshTransformInfo()
{
    // The flags are cleared after the virtual call, so an override can still see which of them was
    // set.
    UpdateTransformInfo();
    ClearTransformInfoDirty();
}

void BaseRenderer::SetLightmapST(int index, const Vector4f& scaleOffset)
{
    // Only the shared pair is replaced; storage supplied by the kind is written in place. Both
    // entries are copied because the caller sets just one and the other must keep reading as the
    // default.
    if (m_LightmapST == s_DefaultLightmapST)
    {
        auto* own = static_cast<Vector4f*>(AllocateWithLabel(sizeof(s_DefaultLightmapST), alignof(Vector4f), kMemRenderer,
                                                             kAllocateOptionNone, "", __LINE__));
        own[0] = s_DefaultLightmapST[0];
        own[1] = s_DefaultLightmapST[1];
        m_LightmapST = own;
        m_OwnsLightmapST = true;
    }
    m_LightmapST[index & 1] = scaleOffset;
}

void BaseRenderer::SetLightmapIndexInt(int value, int index)
{
    uint16_t& stored = m_LightmapIndex[index & 1];
    // The unsigned cast below turns other negatives into huge values: -2 becomes 4294967294 and is
    // rejected just as 70000 is.
    if (value == -1)
        stored = 0xFFFF;
    else if (uint32_t(value) < 65536u)
        stored = uint16_t(value);
    else
    {
        stored = 0xFFFF;
        ErrorStringMsg("Lightmap index must be less than %d", 65535);
    }
}

IBatchRenderer* BaseRenderer::GetBatchRenderer()
{
    return dynamic_cast<IBatchRenderer*>(this);
}

void BaseRenderer::ApplyCustomProperties() const
{
    if (m_CustomProperties == nullptr)
        return;
    const ShaderPropertyBlock& block = *m_CustomProperties;
    GetGfxDevice().SetShaderPropertyBlock(block.GetEntries().data(), block.GetEntries().size(), block.GetValues().data(),
                                          block.GetValues().size());
}

bool BaseRenderer::HasSamePropertiesAs(const BaseRenderer& other) const
{
    const ShaderPropertyBlock* mine = m_CustomProperties;
    const ShaderPropertyBlock* theirs = other.m_CustomProperties;
    if (mine == theirs)
        return true;
    if (mine == nullptr || theirs == nullptr)
        return (mine != nullptr ? mine : theirs)->GetEntries().empty();
    // Two different blocks are compared by hash alone, not entry by entry.
    return mine->GetHash() == theirs->GetHash();
}

void RenderMeshBatchByProperties(const MeshBatch& batch, const ChannelAssigns& channels)
{
    uint32_t start = 0;
    while (start < batch.instanceCount)
    {
        const auto* first = dynamic_cast<const BaseRenderer*>(batch.instances[start].renderer);
        // A run has at least one instance, so the loop always advances. Only neighbours are
        // joined: blocks A, A, B, A give runs of 2, 1 and 1. An instance that is not a
        // BaseRenderer is drawn alone, with no block applied.
        uint32_t end = start + 1;
        while (end < batch.instanceCount && first != nullptr)
        {
            const auto* next = dynamic_cast<const BaseRenderer*>(batch.instances[end].renderer);
            if (next == nullptr || !first->HasSamePropertiesAs(*next))
                break;
            ++end;
        }
        if (first != nullptr)
            first->ApplyCustomProperties();
        const MeshBatch run = {batch.instances + start, end - start, batch.allowDynamicBatching};
        RenderMeshBatch(GetGfxDevice(), run, channels);
        start = end;
    }
}
