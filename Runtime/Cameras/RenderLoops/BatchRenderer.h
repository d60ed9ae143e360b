#pragma once

#include <cstdint>

#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/GraphicsDevice/BatchedMeshDrawing.h"
#include "Runtime/Shaders/ShaderPropertyBlock.h"

class BaseRenderer;
class GfxDevice;
struct BuiltinShaderParamValues;
struct ChannelAssigns;

// Groups consecutive draws of one applied pass and one renderer kind and hands them to the renderer
// kind as one batch; draws that cannot batch go to their renderer at once. It also carries the
// per-object shader parameters written since the last draw, applied to the device before the next
// one. Lives on the stack of one loop call, on the main thread; the caller flushes before it goes.
class BatchRenderer
{
public:
    // Takes the current graphics device, which must outlive the batch renderer.
    BatchRenderer();
    BatchRenderer(const BatchRenderer&) = delete;
    BatchRenderer& operator=(const BatchRenderer&) = delete;

    // Queues one draw of the renderer's subset with the pass's channels (borrowed until the next
    // flush). Pending properties are applied first. A pass without the position channel, or a
    // renderer that cannot batch, is drawn at once after the pending batch.
    void Add(BaseRenderer& renderer, const Matrix4x4f& world, uint32_t transformType, int subsetIndex,
             const ChannelAssigns& channels);
    // Draws the pending batch: one draw alone through BaseRenderer::Render, several through the
    // first renderer's RenderDynamicBatch.
    void Flush();
    // Draws at once, bypassing the pending batch, which the caller has flushed.
    void DrawImmediate(BaseRenderer& renderer, const Matrix4x4f& world, uint32_t transformType, int subsetIndex,
                       const ChannelAssigns& channels);
    // Hands the property block to the device and empties it.
    void ApplyProperties();
    // Room for a batch of this many draws: a loop that knows how many it may batch saves the
    // array's growth, which in scenes of many sprites copied it over several times a frame.
    void Reserve(size_t instances) { m_Instances.reserve(instances); }

    bool HasPendingInstances() const { return !m_Instances.empty(); }
    // Per-object values go here and into the device's built-in storage (PerObjectShaderParams.h).
    ShaderPropertyBlock& GetProperties() { return m_Properties; }
    BuiltinShaderParamValues& GetBuiltinParams() { return *m_BuiltinParams; }
    GfxDevice& GetDevice() { return *m_Device; }
    // Off: batches of several draws still reach RenderDynamicBatch, marked not to merge.
    void SetAllowDynamicBatching(bool allow) { m_AllowDynamicBatching = allow; }

private:
    ShaderPropertyBlock m_Properties;
    BuiltinShaderParamValues* m_BuiltinParams;
    GfxDevice* m_Device;
    dynamic_array<BatchInstance> m_Instances;
    // The renderer of the first pending instance: the one that draws the batch.
    BaseRenderer* m_FirstRenderer = nullptr;
    const ChannelAssigns* m_CurrentPass = nullptr;
    int m_CurrentRendererKind = -1;
    bool m_AllowDynamicBatching = true;
};
