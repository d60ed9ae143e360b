/*
 * Packs draws, batching, skinning and render target changes into commands for Send, replacing the
 * caller's objects with the client's proxies and surface records. SetRenderTargets remembers the
 * bound surfaces, which BeforeDrawCall then marks with usage 2 while frame statistics run. A later
 * SetRenderTargets raises a nonzero usage to 3 when the surface leaves its slot. ImmediateEnd
 * calls BeforeDrawCall itself, whereas DrawBuffers and DrawProcedural do not.
 */
#include "Runtime/GraphicsDevice/Threaded/GfxDeviceClient.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GraphicsDevice/Threaded/ThreadedDynamicVBO.h"

// Draws and where they draw to: buffer and procedural draws, immediate mode, the dynamic vertex
// buffer, dynamic batching, geometry jobs, GPU skinning, the render targets with their resolves,
// and the statistics the draws add. While frame statistics run, the client notes which bound
// surfaces were cleared, drawn into and unbound.

void GfxDeviceClient::DrawBuffers(IndexBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                                  const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                                  const ChannelAssigns& channels)
{
    // Keeps the loop below within the stream limit. Zero streams and zero ranges are accepted and
    // sent.
    if (streamCount < 0 || streamCount > kGfxMaxDrawStreams || rangeCount < 0)
    {
        ErrorStringMsg("DrawBuffers with %d vertex streams and %d ranges is not drawn", streamCount, rangeCount);
        return;
    }
    GfxDrawBuffersCall call;
    call.indexBuffer = static_cast<ThreadedIndexBuffer*>(indexBuffer);
    for (int i = 0; i < streamCount; ++i)
        call.streams[i] = GfxCmdDrawStream{AsProxy(streams[i].buffer), streams[i].stride, 0};
    // The loop fills just the first streamCount entries, so whoever reads the call must go by this
    // count.
    call.streamCount = streamCount;
    call.ranges = ranges;
    call.rangeCount = rangeCount;
    call.declaration = static_cast<ThreadedVertexDeclaration*>(declaration);
    call.channels = channels;
    Send<kGfxCmd_DrawBuffers>(call);
}

void GfxDeviceClient::DrawProcedural(GfxPrimitiveType topology, int vertexCount, int instanceCount)
{
    Send<kGfxCmd_DrawProcedural>(GfxCmdDrawProcedural{int32_t(topology), vertexCount, instanceCount});
}

void GfxDeviceClient::BeforeDrawCall()
{
    // Surface usage is tracked only inside frame statistics; outside them a draw leaves the marks
    // alone.
    if (m_Stats.insideFrameStats)
        MarkBoundSurfaces(2);
}

void GfxDeviceClient::MarkBoundSurfaces(int usage)
{
    // With two colour targets, slots 0 and 1 are marked and then the depth surface; empty slots
    // are skipped. The new usage overwrites whatever was noted before.
    for (int i = 0; i < m_ColorTargetCount && i < 8; ++i)
    {
        if (m_ColorTargets[i] != nullptr)
            m_ColorTargets[i]->usage = usage;
    }
    if (m_DepthTarget != nullptr)
        m_DepthTarget->usage = usage;
}

// ---- Immediate mode ----

void GfxDeviceClient::ImmediateBegin(GfxPrimitiveType type, const ChannelAssigns* channels)
{
    Send<kGfxCmd_ImmediateBegin>(GfxImmediateBeginCall{int32_t(type), channels});
}

void GfxDeviceClient::ImmediateVertex(float x, float y, float z)
{
    Send<kGfxCmd_ImmediateVertex>(GfxCmdVector3{x, y, z});
}

void GfxDeviceClient::ImmediateNormal(float x, float y, float z)
{
    Send<kGfxCmd_ImmediateNormal>(GfxCmdVector3{x, y, z});
}

void GfxDeviceClient::ImmediateColor(float r, float g, float b, float a)
{
    Send<kGfxCmd_ImmediateColor>(GfxCmdColor{{r, g, b, a}});
}

void GfxDeviceClient::ImmediateTexCoordAll(float s, float t, float r)
{
    Send<kGfxCmd_ImmediateTexCoordAll>(GfxCmdVector3{s, t, r});
}

void GfxDeviceClient::ImmediateTexCoord(int unit, float s, float t, float r)
{
    Send<kGfxCmd_ImmediateTexCoord>(GfxCmdImmediateTexCoord{unit, s, t, r});
}

void GfxDeviceClient::ImmediateEnd()
{
    // The surfaces are marked once for the whole primitive run, when it is closed, and not for
    // each vertex.
    BeforeDrawCall();
    Send<kGfxCmd_ImmediateEnd>();
}

DynamicVBO* GfxDeviceClient::CreateDynamicVBO()
{
    // The buffer is built with a reference to this client; creating it sends no command.
    return ZOLVA_NEW(ThreadedDynamicVBO, kMemGfxDevice)(*this);
}

// ---- Dynamic batching ----

void GfxDeviceClient::BeginDynamicBatching(const ChannelAssigns& channels, uint32_t channelMask, uint32_t stride,
                                           VertexDeclaration* declaration, int maxVertices, int maxIndices,
                                           GfxPrimitiveType topology)
{
    // Both limits are clamped to zero before they are widened, so a negative maximum cannot turn
    // into a huge unsigned one.
    GfxCmdBeginDynamicBatching record{};
    record.channels = channels;
    record.channelMask = channelMask;
    record.stride = stride;
    record.declaration = static_cast<ThreadedVertexDeclaration*>(declaration);
    record.maxVertices = uint64_t(std::max(maxVertices, 0));
    record.maxIndices = uint64_t(std::max(maxIndices, 0));
    record.topology = int32_t(topology);
    Send<kGfxCmd_BeginDynamicBatching>(record);
}

void GfxDeviceClient::DynamicBatchMesh(const Matrix4x4f& world, const BatchVertexSource& source, uint32_t firstVertex,
                                       uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount,
                                       uint32_t transformFlags)
{
    Send<kGfxCmd_DynamicBatchMesh>(
        GfxDynamicBatchMeshCall{world, source, firstVertex, vertexCount, indices, indexCount, transformFlags});
}

void GfxDeviceClient::EndDynamicBatching(uint32_t transformType)
{
    // The transform type is given once, when the batch is closed, while each mesh brings its own
    // transformFlags.
    Send<kGfxCmd_EndDynamicBatching>(GfxCmdInt{int32_t(transformType)});
}

void GfxDeviceClient::DynamicBatchSprite(const Matrix4x4f& world, const BatchSpriteVertex* vertices,
                                         uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount,
                                         ColorRGBA32 color)
{
    Send<kGfxCmd_DynamicBatchSprite>(GfxDynamicBatchSpriteCall{world, vertices, vertexCount, indices, indexCount, color});
}

void GfxDeviceClient::DynamicBatchBillboards(const BillboardBatchMember* const* members, int memberCount,
                                             const float* instances, int valueCount)
{
    // The instance values are a flat float array with a count of their own, so valueCount is
    // clamped independently of memberCount.
    Send<kGfxCmd_DynamicBatchBillboards>(
        GfxDynamicBatchBillboardsCall{members, std::max(memberCount, 0), instances, std::max(valueCount, 0)});
}

void GfxDeviceClient::AddBatchStats(int primitives, int vertices, int drawCalls)
{
    // The numbers travel as a command, like the draws they describe; m_Stats is not changed here.
    Send<kGfxCmd_AddBatchStats>(GfxCmdStats{primitives, vertices, drawCalls});
}

void GfxDeviceClient::AddDynamicBatchStats(int primitives, int vertices, int drawCalls)
{
    Send<kGfxCmd_AddDynamicBatchStats>(GfxCmdStats{primitives, vertices, drawCalls});
}

void GfxDeviceClient::IncrementSetPassCount()
{
    Send<kGfxCmd_IncrementSetPassCount>();
}

// ---- Geometry jobs ----

void GfxDeviceClient::ScheduleGeometryJobs(JobFunction function, const GeometryJobInstruction* instructions, int count)
{
    Send<kGfxCmd_ScheduleGeometryJobs>(GfxScheduleGeometryJobsCall{function, instructions, std::max(count, 0)});
}

// The fences are the client's; the real device, which runs the jobs, ends them by slot.
void GfxDeviceClient::EndGeometryJob(uint32_t fence)
{
    // The client's fence is released first; if that is refused, the real device is not told to end
    // anything.
    if (!ReleaseGeometryJobFence(fence))
        return;
    // Only the index bits of the fence are sent, since the real device knows the job by its slot.
    Send<kGfxCmd_EndGeometryJob>(GfxCmdInt{int32_t(fence & HandleManager::kIndexMask)});
}

void GfxDeviceClient::EndGeometryJobs()
{
    // The base class call comes first and runs even when the check below returns. Either queueing
    // or a real device is enough for the command to be sent.
    GfxDevice::EndGeometryJobs();
    if (!Queues() && m_RealDevice == nullptr)
        return;
    Send<kGfxCmd_EndGeometryJobs>();
}

// ---- GPU skinning ----

void GfxDeviceClient::SkinOnGPU(const VertexStreamSource& source, VertexBuffer* destination, GPUSkinPoseBuffer* pose,
                                const VertexStreamSource& boneWeights, int vertexCount, int bonesPerVertex,
                                uint32_t channelMask, bool flushNow)
{
    // Two streams are read, the source vertices and the bone weights, each with its own stride;
    // the destination is passed without one.
    GfxCmdSkinOnGPU record{};
    record.source = AsProxy(source.buffer);
    record.sourceStride = source.stride;
    record.boneWeightsStride = boneWeights.stride;
    record.boneWeights = AsProxy(boneWeights.buffer);
    record.pose = static_cast<ThreadedGPUSkinPoseBuffer*>(pose);
    record.destination = AsProxy(destination);
    record.vertexCount = vertexCount;
    record.bonesPerVertex = bonesPerVertex;
    record.channelMask = channelMask;
    record.flushNow = flushNow ? 1 : 0;
    Send<kGfxCmd_SkinOnGPU>(record);
}

// ---- Render targets ----

void GfxDeviceClient::SetRenderTargets(const RenderTargetSetup& setup)
{
    // The count is forced into the eight slots: 10 becomes 8 and -1 becomes 0.
    const int count = std::clamp(int(setup.colorCount), 0, 8);
    // The setup is copied so that the caller's surfaces can be swapped for client records without
    // touching the caller's struct. Slots from count upwards are nulled whatever the setup holds
    // there: with count 1, slot 0 is filled and slots 1 to 7 are null.
    RenderTargetSetup wire = setup;
    for (int i = 0; i < 8; ++i)
        wire.color[i] = i < count ? Record(setup.color[i]) : nullptr;
    wire.depth = Record(setup.depth);
    // This has to run before the members below are overwritten, because it compares the old
    // bindings with the new. The comparison goes slot by slot, so a surface moving from slot 0 to
    // slot 1 is marked too. A surface whose usage is still 0 stays at 0.
    if (m_Stats.insideFrameStats)
    {
        for (int i = 0; i < m_ColorTargetCount && i < 8; ++i)
        {
            ClientRenderSurface* bound = m_ColorTargets[i];
            if (bound != nullptr && bound->usage != 0 && (i >= count || wire.color[i] != bound))
                bound->usage = 3;
        }
        if (m_DepthTarget != nullptr && m_DepthTarget->usage != 0 && wire.depth != m_DepthTarget)
            m_DepthTarget->usage = 3;
    }
    // All eight slots are rewritten, so no surface from a wider earlier setup remains behind.
    for (int i = 0; i < 8; ++i)
        m_ColorTargets[i] = static_cast<ClientRenderSurface*>(wire.color[i]);
    m_DepthTarget = static_cast<ClientRenderSurface*>(wire.depth);
    m_ColorTargetCount = count;
    m_ActiveCubeFace = setup.cubeFace;
    ClientRenderSurface* first = m_ColorTargets[0];
    // Only the first colour surface is compared with depth, and a back buffer is exempt. A
    // 1024x1024 colour surface with a 512x512 depth surface logs the error, but the targets are
    // already stored and the command is still sent.
    if (first != nullptr && !first->backBuffer && m_DepthTarget != nullptr &&
        (first->width != m_DepthTarget->width || first->height != m_DepthTarget->height))
        ErrorString("Dimensions of color surface does not match dimensions of depth surface");
    Send<kGfxCmd_SetRenderTargets>(wire);
}

RenderSurfaceBase* GfxDeviceClient::GetActiveRenderColorSurface(int index) const
{
    // Callers get back their own kind of surface rather than the client's record. An index outside
    // 0 to 7 gives null.
    return index >= 0 && index < 8 ? CallerSurface(m_ColorTargets[index]) : nullptr;
}

void GfxDeviceClient::ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination)
{
    Send<kGfxCmd_ResolveColorSurface>(GfxCmdSurfacePair{Record(source), Record(destination)});
}

void GfxDeviceClient::ResolveDepthIntoTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    Send<kGfxCmd_ResolveDepthIntoTexture>(GfxCmdSurfacePair{Record(color), Record(depth)});
}

void GfxDeviceClient::SetSurfaceFlags(RenderSurfaceBase* surface, int setBits, int keepMask)
{
    // The bits to set and the mask to keep are sent separately; they are not combined or applied
    // to the record here.
    Send<kGfxCmd_SetSurfaceFlags>(GfxCmdSetSurfaceFlags{Record(surface), setBits, keepMask});
}

void GfxDeviceClient::GrabIntoRenderTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth, int x, int y, int width,
                                            int height)
{
    Send<kGfxCmd_GrabIntoRenderTexture>(GfxCmdGrabIntoRenderTexture{Record(color), Record(depth), x, y, width, height});
}
