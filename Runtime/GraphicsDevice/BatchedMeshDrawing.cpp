/*
 * Draws a list of mesh instances in order, cutting it into consecutive runs that can share a draw.
 * For each run, the first instance decides the path: a static batch drawn from shared buffers, a
 * dynamic batch whose geometry is handed to the device mesh by mesh, or plain single draws. Later
 * instances join while they match the first and the totals stay within the limits; the first
 * mismatch starts the next run. Instances are resolved again when drawn, so renderers must give
 * the same answers throughout one call.
 */
#include "Runtime/GraphicsDevice/BatchedMeshDrawing.h"

#include <algorithm>
#include <bit>
#include <vector>

#include "Runtime/GraphicsDevice/GfxDevice.h"

namespace
{
// Colour and texture-coordinate channels are batched as one contiguous run: fill the gaps
// between the lowest and highest requested one.
uint32_t BatchedChannelMask(uint32_t sourceMap)
{
    // With no extra bits the function must return early: countr_zero(0) is 32, and shifting a
    // 32-bit value by that much is undefined.
    const uint32_t extra = sourceMap & kBatchChannelExtraMask;
    if (extra == 0)
        return sourceMap;
    const int low = std::countr_zero(extra);
    const int high = 31 - std::countl_zero(extra);
    // Sets bits low to high inclusive. With low 3 and high 6 this is 127 & ~7 = 120, bits 3 to 6.
    // For high 31, 2u << 31 wraps to 0 and subtracting 1 gives all ones, so the top bit works too.
    const uint32_t run = ((2u << high) - 1) & ~((1u << low) - 1);
    return sourceMap | run;
}

// A sub-mesh's indices as a batch counts them: strips need up to three for joins.
uint32_t BatchIndexCount(const DrawBuffersRange& subMesh)
{
    return subMesh.indexCount + (subMesh.topology == kPrimitiveTriangleStrip ? 3 : 0);
}

// What one instance resolves to. The range here serves for matching and counting; the non-batched
// and static draws fetch their own through GetSubMeshDrawRange.
struct InstanceMesh
{
    RendererMeshInfo info;
    MeshBuffers buffers;
    int subMesh = 0;
    DrawBuffersRange range;
};

// Returns false for an instance without a renderer, mesh info, mesh or vertex buffers. The output
// may then be partly filled, so callers must not read it.
bool ResolveInstance(const BatchInstance& instance, uint32_t channelMask, InstanceMesh& out)
{
    if (instance.renderer == nullptr || !instance.renderer->GetRendererMeshInfo(out.info) || out.info.mesh == nullptr)
        return false;
    if (!out.info.mesh->GetVertexBufferData(out.buffers, channelMask, out.info.additionalStreams))
        return false;
    out.subMesh = ClampSubMeshIndex(*out.info.mesh, instance.subMeshIndex + out.info.subMeshOffset);
    out.range = out.info.mesh->GetSubMesh(out.subMesh);
    return true;
}

// Compares format and dimension for the channels in the mask; a difference in another channel does
// not matter here.
bool SameFormats(const VertexChannelsLayout& a, const VertexChannelsLayout& b, uint32_t channels)
{
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        if (!(channels & (1u << channel)))
            continue;
        if (a.channels[channel].format != b.channels[channel].format ||
            a.channels[channel].dimension != b.channels[channel].dimension)
            return false;
    }
    return true;
}

// Sets each instance's own matrix before its draw. Instances that do not resolve are skipped
// without stopping the rest.
void DrawOneByOne(GfxDevice& device, const BatchInstance* instances, uint32_t count, uint32_t channelMask,
                  const ChannelAssigns& channels)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        InstanceMesh mesh;
        if (!ResolveInstance(instances[i], channelMask, mesh))
            continue;
        device.SetWorldMatrixAndType(instances[i].world, instances[i].transformType);
        const DrawBuffersRange range = mesh.info.mesh->GetSubMeshDrawRange(mesh.subMesh, false);
        device.DrawBuffers(mesh.buffers.indexBuffer, mesh.buffers.streams, mesh.buffers.streamCount, &range, 1,
                           mesh.buffers.declaration, channels);
    }
}
}

// With 3 sub-meshes, index 5 becomes 2 and -1 becomes 0. A count of zero is handled first, because
// std::clamp needs its lower bound not to exceed the upper.
int ClampSubMeshIndex(const IBatchMesh& mesh, int index)
{
    const int count = mesh.GetSubMeshCount();
    if (count <= 0)
        return 0;
    return std::clamp(index, 0, count - 1);
}

// Two limits apply: the vertex count alone, and vertices times channels. 4 channels and 100
// vertices count as 400 against the second, so a mesh with more channels may have fewer vertices.
bool CanDynamicBatch(const IBatchMesh& mesh, uint32_t channelMask, int vertexCount)
{
    BatchVertexSource source;
    if (!mesh.GetVertexStreamInfo(source) || vertexCount > kMaxDynamicBatchSubMeshVertices)
        return false;
    return std::popcount(channelMask) * vertexCount <= kMaxDynamicBatchChannelVertices;
}

// Draws the run in one call under the first instance's matrix; the other matrices are not read.
// The caller passes at least one instance, and all of them must have resolved already, since the
// renderers are used here without a check.
void DrawStaticBatch(GfxDevice& device, IBatchMesh& mesh, const MeshBuffers& buffers, const BatchInstance* instances,
                     int count, const ChannelAssigns& channels)
{
    device.SetWorldMatrixAndType(instances[0].world, 0);
    std::vector<DrawBuffersRange> ranges(size_t(std::max(count, 0)));
    int primitives = 0;
    int vertices = 0;
    for (int i = 0; i < count; ++i)
    {
        RendererMeshInfo info;
        instances[i].renderer->GetRendererMeshInfo(info);
        const int subMesh = ClampSubMeshIndex(mesh, instances[i].subMeshIndex + info.subMeshOffset);
        ranges[size_t(i)] = mesh.GetSubMeshDrawRange(subMesh, false);
        primitives += GetPrimitiveCount(int(ranges[size_t(i)].indexCount), int(ranges[size_t(i)].topology));
        vertices += int(ranges[size_t(i)].vertexCount);
    }
    device.DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, ranges.data(), count,
                       buffers.declaration, channels);
    device.AddBatchStats(primitives, vertices, count);
}

void RenderMeshBatch(GfxDevice& device, const MeshBatch& batch, const ChannelAssigns& channels)
{
    // The plain mask m selects the buffers to bind, while the gap-filled one decides dynamic
    // batching limits and contents.
    const uint32_t m = channels.sourceMap;
    const uint32_t batched = BatchedChannelMask(m);
    const uint32_t extra = batched & kBatchChannelExtraMask;
    const uint32_t count = batch.instanceCount;
    const BatchInstance* instances = batch.instances;

    // The current run is [p, q). Each path through the loop moves p forward, either by one or to
    // q.
    uint32_t p = 0;
    while (p < count)
    {
        InstanceMesh first;
        if (!ResolveInstance(instances[p], m, first))
        {
            ++p;
            continue;
        }
        uint32_t q = p + 1;
        const GfxPrimitiveType topology = GfxPrimitiveType(first.range.topology);

        if (first.info.staticBatchID != 0)
        {
            uint32_t indexTotal = BatchIndexCount(first.range);
            const uint32_t firstChannels = first.info.mesh->GetAvailableChannels() & m;
            for (; q < count; ++q)
            {
                InstanceMesh next;
                // ResolveInstance comes first because the later tests read what it fills. An
                // instance that fails it ends this run and is skipped when the outer loop reaches
                // it.
                if (!ResolveInstance(instances[q], m, next) || next.info.staticBatchID != first.info.staticBatchID ||
                    next.range.topology != first.range.topology ||
                    next.buffers.indexBuffer != first.buffers.indexBuffer ||
                    (next.info.mesh->GetAvailableChannels() & m) != firstChannels ||
                    indexTotal + BatchIndexCount(next.range) > kMaxStaticBatchIndices)
                    break;
                indexTotal += BatchIndexCount(next.range);
            }
            // Without an index buffer the run is still consumed, but drawn instance by instance.
            if (first.buffers.indexBuffer != nullptr)
                DrawStaticBatch(device, *first.info.mesh, first.buffers, instances + p, int(q - p), channels);
            else
                DrawOneByOne(device, instances + p, q - p, m, channels);
            p = q;
            continue;
        }

        const uint32_t firstIndices = BatchIndexCount(first.range);
        BatchVertexSource firstSource;
        // The stream info is fetched last, so firstSource is filled whenever candidate is true and
        // must not be used otherwise.
        const bool candidate = first.buffers.indexBuffer != nullptr && batch.allowDynamicBatching != 0 &&
                               CanDynamicBatch(*first.info.mesh, batched, int(first.range.vertexCount)) &&
                               firstIndices <= kMaxDynamicBatchFirstIndices &&
                               !(instances[p].transformType & kBatchTransformNoDynamicBatching) &&
                               topology != kPrimitiveLineStrip && first.info.additionalStreams == nullptr &&
                               first.info.mesh->GetVertexStreamInfo(firstSource);
        if (!candidate)
        {
            DrawOneByOne(device, instances + p, 1, m, channels);
            p = q;
            continue;
        }

        // The batched channels the first mesh really has. Later meshes must have exactly the same
        // set, since one vertex layout serves the whole batch.
        const uint32_t carried = batched & first.info.mesh->GetAvailableChannels();
        uint32_t vertexTotal = first.range.vertexCount;
        uint32_t indexTotal = firstIndices;
        for (; q < count; ++q)
        {
            InstanceMesh next;
            BatchVertexSource source;
            // The order matters: the transform flag needs no resolving, next is valid only after
            // ResolveInstance, and source must be filled before its formats are compared. The
            // vertex total has to stay below its limit, while the index total may reach it.
            if ((instances[q].transformType & kBatchTransformNoDynamicBatching) ||
                !ResolveInstance(instances[q], m, next) || next.info.staticBatchID != 0 ||
                next.info.additionalStreams != nullptr || next.range.topology != first.range.topology ||
                !CanDynamicBatch(*next.info.mesh, batched, int(next.range.vertexCount)) ||
                vertexTotal + next.range.vertexCount >= kMaxDynamicBatchVertices ||
                indexTotal + BatchIndexCount(next.range) > kMaxDynamicBatchIndices ||
                next.buffers.indexBuffer == nullptr || !next.info.mesh->GetVertexStreamInfo(source) ||
                !SameFormats(source.layout, firstSource.layout, extra) ||
                (batched & next.info.mesh->GetAvailableChannels()) != carried)
                break;
            vertexTotal += next.range.vertexCount;
            indexTotal += BatchIndexCount(next.range);
        }

        // A run without vertices or indices is dropped with no draw at all.
        if (vertexTotal == 0 || indexTotal == 0)
        {
            p = q;
            continue;
        }
        // A run of one takes the ordinary path; dynamic batching starts at two instances.
        if (q - p < 2)
        {
            DrawOneByOne(device, instances + p, 1, m, channels);
            p = q;
            continue;
        }

        const VertexChannelsLayout layout = BuildBatchChannelLayout(firstSource.layout, carried);
        // Stride and declaration come from the same layout and channel set, so they describe the
        // same vertex. The index total is an upper bound for strips: two strips of 10 indices
        // announce 26, leaving room for the joins.
        device.BeginDynamicBatching(channels, carried, GetBatchStride(firstSource.layout, carried),
                                    device.GetVertexDeclaration(layout), int(vertexTotal), int(indexTotal), topology);
        for (uint32_t i = p; i < q; ++i)
        {
            InstanceMesh mesh;
            BatchVertexSource source;
            // The results are not checked again, because the instance that opened the run and
            // those that joined it passed the same calls above.
            ResolveInstance(instances[i], m, mesh);
            mesh.info.mesh->GetVertexStreamInfo(source);
            // The instance's scaled bit is translated into the flag passed on with the mesh;
            // without it the flags are 0.
            const uint32_t flags =
                (instances[i].transformType & kBatchTransformScaled) ? uint32_t(kBatchTransformNonUniformScale) : 0u;
            device.DynamicBatchMesh(instances[i].world, source, mesh.range.firstVertex, mesh.range.vertexCount,
                                    mesh.info.mesh->GetSubMeshIndexData(mesh.subMesh), mesh.range.indexCount, flags);
        }
        device.EndDynamicBatching(0);
        p = q;
    }
}
