/*
 * Queued draws are issued late: they run with whatever the device holds at the flush, not when
 * they were added. Add either queues a draw or flushes the queue and draws on the spot, so draws
 * keep the order in which they were added. A caller must therefore flush before it changes the
 * pass, the stencil or other device state that queued draws depend on.
 */
#include "Runtime/Cameras/RenderLoops/BatchRenderer.h"

#include "Runtime/GraphicsDevice/BuiltinShaderParams.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/Meshes/BaseRenderer.h"
#include "Runtime/Player/BuildSettings.h"

namespace
{
enum
{
    kReservedInstances = 128
};

bool DynamicBatchingBuildSetting()
{
    const BuildSettings* settings = GetBuildSettings();
    // Without build settings, dynamic batching counts as enabled.
    return settings == nullptr || settings->enableDynamicBatching;
}
} // namespace

BatchRenderer::BatchRenderer()
    : m_BuiltinParams(&GetGfxDevice().GetBuiltinParamValues()),
      m_Device(&GetGfxDevice()),
      m_Instances(kMemDynamicArray)
{
    m_Instances.reserve(kReservedInstances);
}

void BatchRenderer::Add(BaseRenderer& renderer, const Matrix4x4f& world, uint32_t transformType, int subsetIndex,
                        const ChannelAssigns& channels)
{
    if (!m_Properties.GetEntries().empty())
        ApplyProperties();

    IBatchRenderer* batchRenderer = nullptr;
    if ((channels.sourceMap & (1u << kShaderChannelVertex)) != 0 && renderer.CanDynamicBatch())
        batchRenderer = renderer.GetBatchRenderer();
    const int kind = renderer.GetRendererKind();
    // Passes are compared by address, so setting the same pass again under other device state does
    // not end the batch here. With one pass and batchable kinds 1, 1, 2, the third draw flushes a
    // batch of two and starts its own.
    if (&channels != m_CurrentPass || kind != m_CurrentRendererKind || batchRenderer == nullptr)
    {
        Flush();
        m_CurrentPass = &channels;
        m_CurrentRendererKind = kind;
    }
    if (batchRenderer == nullptr)
    {
        m_Device->SetWorldMatrixAndType(world, transformType);
        renderer.Render(subsetIndex, channels);
        return;
    }
    if (m_Instances.empty())
        m_FirstRenderer = &renderer;
    m_Instances.push_back(BatchInstance{world, batchRenderer, subsetIndex, transformType});
}

void BatchRenderer::Flush()
{
    if (m_Instances.empty())
        return;
    if (m_Instances.size() == 1)
    {
        const BatchInstance& instance = m_Instances[0];
        m_Device->SetWorldMatrixAndType(instance.world, instance.transformType);
        m_FirstRenderer->Render(instance.subMeshIndex, *m_CurrentPass);
    }
    else
    {
        // Both the loop's switch and the build setting must allow merging; either one turns it off
        // for the whole batch.
        const uint32_t allow = m_AllowDynamicBatching && DynamicBatchingBuildSetting() ? 1u : 0u;
        const MeshBatch batch = {m_Instances.data(), uint32_t(m_Instances.size()), allow};
        m_FirstRenderer->RenderDynamicBatch(batch, *m_CurrentPass);
    }
    // The current pass and kind are kept, so a matching draw added next starts a new queue without
    // another flush.
    m_Instances.clear();
    m_FirstRenderer = nullptr;
}

void BatchRenderer::DrawImmediate(BaseRenderer& renderer, const Matrix4x4f& world, uint32_t transformType,
                                  int subsetIndex, const ChannelAssigns& channels)
{
    if (!m_Properties.GetEntries().empty())
        ApplyProperties();
    m_Device->SetWorldMatrixAndType(world, transformType);
    renderer.Render(subsetIndex, channels);
}

void BatchRenderer::ApplyProperties()
{
    m_Device->SetShaderPropertyBlock(m_Properties.GetEntries().data(), m_Properties.GetEntries().size(),
                                     m_Properties.GetValues().data(), m_Properties.GetValues().size());
    m_Properties.Clear();
}
