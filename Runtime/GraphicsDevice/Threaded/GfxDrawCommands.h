/*
 * Defines, for each draw command, how its arguments cross from the client to the render thread and
 * which device call they become there. Where a command carries arrays, Write puts a fixed record
 * and then the arrays into the stream, and Read rebuilds the call from the counts in that record;
 * the other entries send just their record, or nothing. Perform then swaps the client's proxies
 * for real objects through RealOf or RealSurface and calls the device. Write and Read must name
 * the same pieces in the same order, or the commands that follow are read from the wrong place.
 */
#pragma once

#include "Runtime/GraphicsDevice/DynamicVBO.h"
#include "Runtime/GraphicsDevice/Threaded/GfxCommandEntry.h"

// The commands that draw and where they draw to: buffer and procedural draws, immediate mode, the
// dynamic vertex buffer, dynamic batching, geometry jobs, GPU skinning, the render targets and
// their resolves, and the statistics the draws add (GfxCommandEntry.h has the shape).

#define ZOLVA_GFX_DRAW_COMMANDS(X) \
    X(DrawBuffers)                 \
    X(DrawProcedural)              \
    X(ImmediateBegin)              \
    X(ImmediateVertex)             \
    X(ImmediateNormal)             \
    X(ImmediateColor)              \
    X(ImmediateTexCoordAll)        \
    X(ImmediateTexCoord)           \
    X(ImmediateEnd)                \
    X(DynamicVBOChunk)             \
    X(DynamicVBODraw)              \
    X(BeginDynamicBatching)        \
    X(DynamicBatchMesh)            \
    X(DynamicBatchSprite)          \
    X(DynamicBatchBillboards)      \
    X(EndDynamicBatching)          \
    X(AddBatchStats)               \
    X(AddDynamicBatchStats)        \
    X(IncrementSetPassCount)       \
    X(ScheduleGeometryJobs)        \
    X(EndGeometryJob)              \
    X(EndGeometryJobs)             \
    X(SkinOnGPU)                   \
    X(SetRenderTargets)            \
    X(ResolveColorSurface)         \
    X(ResolveDepthIntoTexture)     \
    X(SetSurfaceFlags)             \
    X(GrabIntoRenderTexture)

// ---- Draws ----

// The draw with its vertex streams' proxies (at most kGfxMaxDrawStreams) and its ranges.
struct GfxDrawBuffersCall
{
    ThreadedIndexBuffer* indexBuffer;
    // Held by value, so Read can cut an overlong list down to the array's size while the ranges
    // stay a borrowed pointer.
    GfxCmdDrawStream streams[kGfxMaxDrawStreams];
    int32_t streamCount;
    const DrawBuffersRange* ranges;
    int32_t rangeCount;
    ThreadedVertexDeclaration* declaration;
    ChannelAssigns channels;
};

// Two streams and three ranges travel as the record, two GfxCmdDrawStream values and three
// DrawBuffersRange values. Read relies on that order, as nothing but the record's two counts says
// where the ranges begin.
template<>
struct GfxCommandEntry<kGfxCmd_DrawBuffers> : GfxPublishedEntryDefaults
{
    using Record = GfxCmdDrawBuffers;
    using Call = GfxDrawBuffersCall;
    static constexpr GfxSendWhen kSendWhen = GfxSendWhen::kQueued;
    static void Write(GfxCommandWriter& out, const Call& call)
    {
        out.Record(Record{call.indexBuffer, call.streamCount, call.rangeCount, call.declaration, call.channels, 0});
        out.Array(call.streams, size_t(call.streamCount));
        out.Array(call.ranges, size_t(call.rangeCount));
    }
    static Call Read(GfxCommandReader& in)
    {
        const Record record = in.Record<Record>();
        Call call{};
        call.indexBuffer = record.indexBuffer;
        call.declaration = record.declaration;
        call.channels = record.channels;
        // The streams are read with the recorded count, before it is clamped for the call. With
        // one stream more than kGfxMaxDrawStreams, the extra one is passed over and dropped;
        // clamping first would make the ranges start at that stream's bytes. A negative count
        // reads as none.
        const GfxCmdDrawStream* streams = in.Array<GfxCmdDrawStream>(size_t(std::max(record.streamCount, 0)));
        call.streamCount = std::clamp(record.streamCount, 0, int(kGfxMaxDrawStreams));
        for (int i = 0; i < call.streamCount; ++i)
            call.streams[i] = streams[i];
        // A negative count becomes 0, so it cannot turn into a huge size_t in the array read.
        call.rangeCount = std::max(record.rangeCount, 0);
        call.ranges = in.Array<DrawBuffersRange>(size_t(call.rangeCount));
        return call;
    }
    static void Perform(GfxDevice& device, const Call& call)
    {
        // The proxies are resolved here, on the replaying side, and not in Write, so the client
        // never handles a real buffer. Slots past streamCount stay zeroed and are not announced to
        // the device.
        VertexStreamSource streams[kGfxMaxDrawStreams] = {};
        for (int i = 0; i < call.streamCount; ++i)
            streams[i] = VertexStreamSource{RealOf(call.streams[i].buffer), call.streams[i].stride};
        device.DrawBuffers(RealOf(call.indexBuffer), streams, call.streamCount, call.ranges, call.rangeCount,
                           RealOf(call.declaration), call.channels);
    }
};

// Three plain numbers need no Write or Read of their own: the record is the whole call. The
// topology travels as an integer and becomes the enum again at the device call.
template<>
struct GfxCommandEntry<kGfxCmd_DrawProcedural> : GfxCommandEntryDefaults
{
    using Record = GfxCmdDrawProcedural;
    static void Perform(GfxDevice& device, const Record& record)
    {
        device.DrawProcedural(GfxPrimitiveType(record.topology), record.vertexCount, record.instanceCount);
    }
};

// ---- Immediate mode ----
// The client publishes at the begin, at each vertex and at the end, so the render thread draws
// along; the worker publishes after every attribute as well, freeing the ring as it goes.

struct GfxImmediateBeginCall
{
    int32_t topology;
    // The pointer's nullness is part of the meaning, so it must survive the trip: Write turns it
    // into a flag and Read turns the flag back.
    const ChannelAssigns* channels; // null for the device's own
};

template<>
struct GfxCommandEntry<kGfxCmd_ImmediateBegin> : GfxCommandEntryDefaults
{
    using Record = GfxCmdImmediateBegin;
    using Call = GfxImmediateBeginCall;
    static constexpr bool kClientPublishes = true;
    static void Write(GfxCommandWriter& out, const Call& call)
    {
        // hasChannels tells Read whether a ChannelAssigns follows. With null channels the flag is
        // 0 and the command ends after the record; otherwise the flag is 1 and the channels come
        // next.
        out.Record(Record{call.topology, call.channels != nullptr ? 1u : 0u});
        if (call.channels != nullptr)
            out.Record(*call.channels);
    }
    // The channels point into the stream, read in place.
    static Call Read(GfxCommandReader& in)
    {
        const Record record = in.Record<Record>();
        // Nothing more may be read in this case, since Write put nothing after the record.
        if (record.hasChannels == 0)
            return Call{record.topology, nullptr};
        return Call{record.topology, in.Array<ChannelAssigns>(1)};
    }
    static void Perform(GfxDevice& device, const Call& call)
    {
        device.ImmediateBegin(GfxPrimitiveType(call.topology), call.channels);
    }
};

// Base of the normal, color and texture coordinate entries. The vertex and end entries use the
// published defaults instead, because those are the points where the client publishes as well.
struct GfxImmediateAttributeEntryDefaults : GfxCommandEntryDefaults
{
    static constexpr bool kWorkerPublishes = true;
};

// Publishing here also hands over the attributes queued since the previous vertex, so the render
// thread gets them together with the vertex they apply to.
template<>
struct GfxCommandEntry<kGfxCmd_ImmediateVertex> : GfxPublishedEntryDefaults
{
    using Record = GfxCmdVector3;
    static void Perform(GfxDevice& device, const Record& v) { device.ImmediateVertex(v.x, v.y, v.z); }
};

// Shares GfxCmdVector3 with the vertex and the all-units texture coordinate; the command number
// alone tells the three apart.
template<>
struct GfxCommandEntry<kGfxCmd_ImmediateNormal> : GfxImmediateAttributeEntryDefaults
{
    using Record = GfxCmdVector3;
    static void Perform(GfxDevice& device, const Record& v) { device.ImmediateNormal(v.x, v.y, v.z); }
};

// The four components stay in array order from the record to the device call.
template<>
struct GfxCommandEntry<kGfxCmd_ImmediateColor> : GfxImmediateAttributeEntryDefaults
{
    using Record = GfxCmdColor;
    static void Perform(GfxDevice& device, const Record& c)
    {
        device.ImmediateColor(c.color[0], c.color[1], c.color[2], c.color[3]);
    }
};

template<>
struct GfxCommandEntry<kGfxCmd_ImmediateTexCoordAll> : GfxImmediateAttributeEntryDefaults
{
    using Record = GfxCmdVector3;
    static void Perform(GfxDevice& device, const Record& v) { device.ImmediateTexCoordAll(v.x, v.y, v.z); }
};

// Carries its unit in the record, unlike ImmediateTexCoordAll, which has just the three
// coordinates.
template<>
struct GfxCommandEntry<kGfxCmd_ImmediateTexCoord> : GfxImmediateAttributeEntryDefaults
{
    using Record = GfxCmdImmediateTexCoord;
    static void Perform(GfxDevice& device, const Record& v) { device.ImmediateTexCoord(v.unit, v.x, v.y, v.z); }
};

// Has no arguments, so nothing follows the command number in the stream. Publishing it lets the
// render thread finish the primitive without waiting for a later command.
template<>
struct GfxCommandEntry<kGfxCmd_ImmediateEnd> : GfxPublishedEntryDefaults
{
    using Record = GfxNoRecord;
    static void Perform(GfxDevice& device, const Record&) { device.ImmediateEnd(); }
};

// ---- The dynamic vertex buffer ----

// A chunk the client staged: its vertices, then its indices (when it has any), each chunked.
struct GfxDynamicVBOChunkCall
{
    // The record holds the counts and the stride from which both block sizes are worked out, on
    // the writing and on the reading side.
    GfxCmdDynamicVBOChunk record;
    const void* vertices;
    // Not looked at when record.indexCount is 0.
    const uint16_t* indices;
};

// Has a Replay in place of Read and Perform, because the destination of the data is known only
// after the device has been asked for a chunk. That spares a copy through an intermediate buffer.
template<>
struct GfxCommandEntry<kGfxCmd_DynamicVBOChunk> : GfxPublishedEntryDefaults
{
    using Record = GfxCmdDynamicVBOChunk;
    using Call = GfxDynamicVBOChunkCall;
    static void Write(GfxCommandWriter& out, const Call& call)
    {
        out.Record(call.record);
        // Sizes are in bytes: 100 vertices with a stride of 24 and 150 indices make a block of
        // 2400 bytes and then one of 300, at two bytes an index.
        out.Chunked(call.vertices, call.record.vertexCount * call.record.stride);
        // Without indices no second block is written at all. Replay tests the same count, so both
        // sides agree on whether to expect one.
        if (call.record.indexCount != 0)
            out.Chunked(call.indices, call.record.indexCount * 2);
    }
    // Read straight into a chunk of the real device's buffer. A refused chunk is still read to
    // its end, so the next command is found.
    static void Replay(GfxDevice& device, GfxCommandReader& in)
    {
        const Record header = in.Record<Record>();
        DynamicVBO* vbo = device.GetDynamicVBO();
        void* vertices = nullptr;
        uint16_t* indices = nullptr;
        // False when the device has no dynamic buffer or when GetChunk refuses the request. The
        // index address is asked for only when there are indices.
        const bool granted = vbo != nullptr &&
                             vbo->GetChunk(header.stride, header.vertexCount, header.indexCount,
                                           GfxPrimitiveType(header.topology), &vertices,
                                           header.indexCount != 0 ? &indices : nullptr);
        // Vertices come before indices, as in Write. The null target keeps the read going without
        // storing anything.
        ReadGfxChunked(in.stream, granted ? vertices : nullptr, header.vertexCount * header.stride);
        if (header.indexCount != 0)
            ReadGfxChunked(in.stream, granted ? indices : nullptr, header.indexCount * 2);
        // The chunk is released after both blocks have been filled, and only if it was granted. It
        // is released with the full counts, as the client sends exactly what it staged.
        if (granted)
            vbo->ReleaseChunk(header.vertexCount, header.indexCount);
    }
};

// Names no chunk: it draws whichever one the device's buffer holds from before, so the
// DynamicVBOChunk command has to come first in the stream. On a device without a dynamic buffer it
// does nothing, matching the refused chunk above.
template<>
struct GfxCommandEntry<kGfxCmd_DynamicVBODraw> : GfxPublishedEntryDefaults
{
    using Record = GfxCmdDynamicVBODraw;
    static void Perform(GfxDevice& device, const Record& record)
    {
        if (DynamicVBO* vbo = device.GetDynamicVBO())
            vbo->DrawChunk(record.channels, RealOf(record.declaration));
    }
};

// ---- Dynamic batching ----
// The batching calls are of the threaded class: recorded lists leave them to the real device.

template<>
struct GfxCommandEntry<kGfxCmd_BeginDynamicBatching> : GfxCommandEntryDefaults
{
    using Record = GfxCmdBeginDynamicBatching;
    static constexpr GfxSendWhen kSendWhen = GfxSendWhen::kQueued;
    // The vertex and index limits are unsigned in the record and signed in the device call, so
    // they must fit an int.
    static void Perform(GfxDevice& device, const Record& record)
    {
        device.BeginDynamicBatching(record.channels, record.channelMask, record.stride, RealOf(record.declaration),
                                    int(record.maxVertices), int(record.maxIndices), GfxPrimitiveType(record.topology));
    }
};

// The caller lends the vertices and indices for the call only, so they travel in place: the
// vertices from firstVertex on, and the indices made relative to firstVertex, so the copy is
// batched from vertex 0.
struct GfxDynamicBatchMeshCall
{
    Matrix4x4f world;
    // Read points its data at the copied vertices; the stride stays the caller's, as the vertices
    // are copied unchanged.
    BatchVertexSource source;
    // The caller's offset before Write, and 0 after Read, where the copy starts with the first
    // vertex used.
    uint32_t firstVertex;
    uint32_t vertexCount;
    const uint16_t* indices;
    uint32_t indexCount;
    uint32_t transformFlags;
};

// With firstVertex 100, four vertices and indices 100, 101, 102, the stream gets the vertices 100
// to 103 and the indices 0, 1, 2. Read returns firstVertex 0, so the device finds the same
// triangle in the copy.
template<>
struct GfxCommandEntry<kGfxCmd_DynamicBatchMesh> : GfxPublishedEntryDefaults
{
    using Record = GfxCmdDynamicBatchMesh;
    using Call = GfxDynamicBatchMeshCall;
    static constexpr GfxSendWhen kSendWhen = GfxSendWhen::kQueued;
    static void Write(GfxCommandWriter& out, const Call& call)
    {
        Record record{};
        record.world = call.world;
        record.source = call.source;
        // The caller's address means nothing once the call has returned, so it is not sent; Read
        // fills in the address of the copy.
        record.source.data = nullptr;
        record.firstVertex = call.firstVertex;
        record.vertexCount = call.vertexCount;
        record.indexCount = call.indexCount;
        record.transformFlags = call.transformFlags;
        out.Record(record);
        const uint32_t bytes = call.vertexCount * call.source.stride;
        // With no bytes to send, no offset is added to the data pointer, which may then be null.
        out.Bytes(bytes != 0 ? call.source.data + size_t(call.firstVertex) * call.source.stride : nullptr, bytes);
        if (call.indexCount != 0)
        {
            // The indices are rebased while being written into the stream, which saves a temporary
            // array. If the stream gives no address, the loop is skipped.
            uint16_t* target = static_cast<uint16_t*>(out.stream.GetWriteDataPointer(call.indexCount * 2, 4));
            if (target != nullptr)
            {
                // Each index must be at least firstVertex, as the result is cut to 16 bits: index
                // 3 with firstVertex 5 would become 65534.
                for (uint32_t i = 0; i < call.indexCount; ++i)
                    target[i] = uint16_t(call.indices[i] - call.firstVertex);
            }
        }
    }
    static Call Read(GfxCommandReader& in)
    {
        const Record record = in.Record<Record>();
        // The 0 takes the place of record.firstVertex. Passing the recorded value on would apply
        // the offset twice, since the copied vertices and indices already leave it out.
        Call call{record.world, record.source, 0, record.vertexCount, nullptr, record.indexCount, record.transformFlags};
        // Vertices first, then indices: the byte count has to be the same product of count and
        // stride that Write used.
        call.source.data = static_cast<const uint8_t*>(in.Bytes(record.vertexCount * record.source.stride));
        call.indices = in.Array<uint16_t>(record.indexCount);
        return call;
    }
    static void Perform(GfxDevice& device, const Call& call)
    {
        device.DynamicBatchMesh(call.world, call.source, call.firstVertex, call.vertexCount, call.indices,
                                call.indexCount, call.transformFlags);
    }
};

struct GfxDynamicBatchSpriteCall
{
    Matrix4x4f world;
    const BatchSpriteVertex* vertices;
    uint32_t vertexCount;
    // Sent as they are, without the rebasing the mesh command does, so they must already count
    // from vertices[0].
    const uint16_t* indices;
    uint32_t indexCount;
    ColorRGBA32 color;
};

template<>
struct GfxCommandEntry<kGfxCmd_DynamicBatchSprite> : GfxPublishedEntryDefaults
{
    using Record = GfxCmdDynamicBatchSprite;
    using Call = GfxDynamicBatchSpriteCall;
    static constexpr GfxSendWhen kSendWhen = GfxSendWhen::kQueued;
    static void Write(GfxCommandWriter& out, const Call& call)
    {
        Record record{};
        record.world = call.world;
        record.vertexCount = call.vertexCount;
        record.indexCount = call.indexCount;
        // Copied as bytes because the record and the call hold the color in different types. Read
        // copies back with the size of the call's color, so the two sizes must match.
        memcpy(&record.color, &call.color, sizeof(record.color));
        out.Record(record);
        out.Array(call.vertices, call.vertexCount);
        out.Array(call.indices, call.indexCount);
    }
    static Call Read(GfxCommandReader& in)
    {
        const Record record = in.Record<Record>();
        Call call{};
        call.world = record.world;
        call.vertexCount = record.vertexCount;
        call.indexCount = record.indexCount;
        memcpy(&call.color, &record.color, sizeof(call.color));
        // Both counts come from the record, so the arrays can be read one after the other in the
        // order Write sent them.
        call.vertices = in.Array<BatchSpriteVertex>(record.vertexCount);
        call.indices = in.Array<uint16_t>(record.indexCount);
        return call;
    }
    static void Perform(GfxDevice& device, const Call& call)
    {
        device.DynamicBatchSprite(call.world, call.vertices, call.vertexCount, call.indices, call.indexCount,
                                  call.color);
    }
};

// The members are the billboard module's records, alive while it is; the instances are lent for
// the call and travel in place. A count, the members' addresses, a count, the instance values.
struct GfxDynamicBatchBillboardsCall
{
    // Only the addresses are sent, not the members behind them, so a member must outlive the
    // replay and not just the call.
    const BillboardBatchMember* const* members;
    int32_t memberCount;
    const float* instances;
    // Counts single floats, not instances.
    int32_t valueCount;
};

// Two members and eight values travel as the count 2, two addresses, the count 8 and eight floats.
// The second count stands behind the first array, so it can be read only after the members.
template<>
struct GfxCommandEntry<kGfxCmd_DynamicBatchBillboards> : GfxCommandEntryDefaults
{
    using Record = GfxCmdInt;
    using Call = GfxDynamicBatchBillboardsCall;
    static constexpr GfxSendWhen kSendWhen = GfxSendWhen::kQueued;
    static void Write(GfxCommandWriter& out, const Call& call)
    {
        out.Record(GfxCmdInt{call.memberCount});
        // The cast needs GfxCmdPointer to have the size and layout of a plain pointer, as the
        // member addresses are copied as one array. Read casts back the same way.
        out.Array(reinterpret_cast<const GfxCmdPointer*>(call.members), size_t(call.memberCount));
        out.Record(GfxCmdInt{call.valueCount});
        out.Array(call.instances, size_t(call.valueCount));
    }
    static Call Read(GfxCommandReader& in)
    {
        Call call{};
        // A negative count is taken as 0, here and for the values below, before it is turned into
        // an array size.
        call.memberCount = std::max(in.Record<GfxCmdInt>().value, 0);
        call.members = reinterpret_cast<const BillboardBatchMember* const*>(
            in.Array<GfxCmdPointer>(size_t(call.memberCount)));
        call.valueCount = std::max(in.Record<GfxCmdInt>().value, 0);
        call.instances = in.Array<float>(size_t(call.valueCount));
        return call;
    }
    static void Perform(GfxDevice& device, const Call& call)
    {
        device.DynamicBatchBillboards(call.members, call.memberCount, call.instances, call.valueCount);
    }
};

template<>
struct GfxCommandEntry<kGfxCmd_EndDynamicBatching> : GfxPublishedEntryDefaults
{
    using Record = GfxCmdInt;
    static constexpr GfxSendWhen kSendWhen = GfxSendWhen::kQueued;
    // The value is unsigned for the device and travels in a signed record; the cast gives the same
    // 32 bits back.
    static void Perform(GfxDevice& device, const Record& record) { device.EndDynamicBatching(uint32_t(record.value)); }
};

// The counts go through the stream so that the real device's statistics change on the replaying
// thread, in order with the draws around them.
template<>
struct GfxCommandEntry<kGfxCmd_AddBatchStats> : GfxPublishedEntryDefaults
{
    using Record = GfxCmdStats;
    static constexpr GfxSendWhen kSendWhen = GfxSendWhen::kQueued;
    static void Perform(GfxDevice& device, const Record& record)
    {
        device.AddBatchStats(record.primitives, record.vertices, record.drawCalls);
    }
};

// Uses the same record as AddBatchStats but feeds a separate device call, so the two kinds of
// totals are passed on separately.
template<>
struct GfxCommandEntry<kGfxCmd_AddDynamicBatchStats> : GfxPublishedEntryDefaults
{
    using Record = GfxCmdStats;
    static constexpr GfxSendWhen kSendWhen = GfxSendWhen::kQueued;
    static void Perform(GfxDevice& device, const Record& record)
    {
        device.AddDynamicBatchStats(record.primitives, record.vertices, record.drawCalls);
    }
};

template<>
struct GfxCommandEntry<kGfxCmd_IncrementSetPassCount> : GfxCommandEntryDefaults
{
    using Record = GfxNoRecord;
    static constexpr GfxSendWhen kSendWhen = GfxSendWhen::kQueued;
    // The command itself is the increment by one; repeated calls are queued as repeated commands.
    static void Perform(GfxDevice& device, const Record&) { device.IncrementSetPassCount(); }
};

// ---- Geometry jobs ----

// The fences are the client's; the real device's list takes the instructions with the real
// buffers, and the real device, which runs the jobs, ends them by slot.
struct GfxScheduleGeometryJobsCall
{
    // A plain function pointer, passed through unchanged for the real device to run.
    JobFunction function;
    // On the way in, the targets are the client's ThreadedVertexBuffer proxies; Perform replaces
    // them before the device sees them.
    const GeometryJobInstruction* instructions;
    int32_t count;
};

template<>
struct GfxCommandEntry<kGfxCmd_ScheduleGeometryJobs> : GfxPublishedEntryDefaults
{
    using Record = GfxCmdScheduleGeometryJobs;
    using Call = GfxScheduleGeometryJobsCall;
    static constexpr GfxSendWhen kSendWhen = GfxSendWhen::kQueued;
    static void Write(GfxCommandWriter& out, const Call& call)
    {
        out.Record(Record{call.function, call.count});
        // The instructions are copied into the stream, so the caller's array need not last beyond
        // the call.
        out.Array(call.instructions, size_t(call.count));
    }
    static Call Read(GfxCommandReader& in)
    {
        const Record record = in.Record<Record>();
        // The clamped count is used both for the read and for the call, so the loop in Perform
        // never goes past what was read.
        const int count = std::max(record.count, 0);
        return Call{record.function, in.Array<GeometryJobInstruction>(size_t(count)), count};
    }
    static void Perform(GfxDevice& device, const Call& call)
    {
        // A working copy, because the targets are replaced below and the instructions in the
        // stream are to stay as they were written.
        dynamic_array<GeometryJobInstruction> instructions(size_t(call.count), kMemTempAlloc);
        for (int i = 0; i < call.count; ++i)
        {
            instructions[size_t(i)] = call.instructions[i];
            // Only the target differs from the recorded instruction. The cast holds because the
            // client names its own proxies here, so each target must be a ThreadedVertexBuffer.
            instructions[size_t(i)].target = RealOf(static_cast<ThreadedVertexBuffer*>(call.instructions[i].target));
        }
        device.ScheduleGeometryJobs(call.function, instructions.data(), call.count);
    }
};

// Ends one job, named by its slot number; EndGeometryJobs below takes no slot and concerns the
// whole set.
template<>
struct GfxCommandEntry<kGfxCmd_EndGeometryJob> : GfxCommandEntryDefaults
{
    using Record = GfxCmdInt;
    static constexpr GfxSendWhen kSendWhen = GfxSendWhen::kQueued;
    static void Perform(GfxDevice& device, const Record& record) { device.FinishGeometryJob(uint32_t(record.value)); }
};

template<>
struct GfxCommandEntry<kGfxCmd_EndGeometryJobs> : GfxPublishedEntryDefaults
{
    using Record = GfxNoRecord;
    static constexpr GfxSendWhen kSendWhen = GfxSendWhen::kQueued;
    static void Perform(GfxDevice& device, const Record&) { device.EndGeometryJobs(); }
};

// ---- GPU skinning ----

template<>
struct GfxCommandEntry<kGfxCmd_SkinOnGPU> : GfxPublishedEntryDefaults
{
    using Record = GfxCmdSkinOnGPU;
    static constexpr GfxSendWhen kSendWhen = GfxSendWhen::kQueued;
    // Four buffers are resolved from their proxies: source, destination, pose and bone weights.
    // The two that are read as vertex streams keep the stride recorded with them. flushNow is an
    // integer in the record, and any value but 0 means true.
    static void Perform(GfxDevice& device, const Record& record)
    {
        device.SkinOnGPU(VertexStreamSource{RealOf(record.source), record.sourceStride}, RealOf(record.destination),
                         RealOf(record.pose), VertexStreamSource{RealOf(record.boneWeights), record.boneWeightsStride},
                         record.vertexCount, record.bonesPerVertex, record.channelMask, record.flushNow != 0);
    }
};

// ---- Render targets ----

// The setup names surface records; a null record binds the back buffer's surface.
template<>
struct GfxCommandEntry<kGfxCmd_SetRenderTargets> : GfxPublishedEntryDefaults
{
    using Record = RenderTargetSetup;
    // The record has the device's own type, but its surface fields hold ClientRenderSurface
    // pointers until this method has replaced them.
    static void Perform(GfxDevice& device, const Record& wire)
    {
        // Changed in a copy, since a command in a list body is replayed again and must still find
        // the client's surfaces there.
        RenderTargetSetup setup = wire;
        // The second test keeps the index inside the first eight color slots whatever count was
        // recorded. With a colorCount of 2, a null color[0] becomes the back buffer's color
        // surface and color[1] the real surface of its record.
        for (int i = 0; i < setup.colorCount && i < 8; ++i)
        {
            ClientRenderSurface* record = static_cast<ClientRenderSurface*>(setup.color[i]);
            setup.color[i] = record != nullptr ? RealSurface(device, record) : device.GetBackBufferColorSurface();
        }
        ClientRenderSurface* depth = static_cast<ClientRenderSurface*>(setup.depth);
        // Depth is resolved even when colorCount is 0, so a depth-only setup works too, and a null
        // depth means the back buffer's depth and not the absence of one.
        setup.depth = depth != nullptr ? RealSurface(device, depth) : device.GetBackBufferDepthSurface();
        device.SetRenderTargets(setup);
    }
};

// The resolves and the flags travel unpublished; the worker frees the ring after them.
struct GfxSurfaceEntryDefaults : GfxCommandEntryDefaults
{
    static constexpr bool kWorkerPublishes = true;
};

// Both surfaces are resolved in the order they were recorded. This entry has no null case of its
// own, unlike SetRenderTargets, so it never puts in the back buffer.
template<>
struct GfxCommandEntry<kGfxCmd_ResolveColorSurface> : GfxSurfaceEntryDefaults
{
    using Record = GfxCmdSurfacePair;
    static void Perform(GfxDevice& device, const Record& record)
    {
        device.ResolveColorSurface(RealSurface(device, record.first), RealSurface(device, record.second));
    }
};

// Takes the same pair record as the color resolve; the command number decides which of the two
// device calls is made.
template<>
struct GfxCommandEntry<kGfxCmd_ResolveDepthIntoTexture> : GfxSurfaceEntryDefaults
{
    using Record = GfxCmdSurfacePair;
    static void Perform(GfxDevice& device, const Record& record)
    {
        device.ResolveDepthIntoTexture(RealSurface(device, record.first), RealSurface(device, record.second));
    }
};

template<>
struct GfxCommandEntry<kGfxCmd_SetSurfaceFlags> : GfxSurfaceEntryDefaults
{
    using Record = GfxCmdSetSurfaceFlags;
    // Only the surface is translated; the bits to set and the mask to keep reach the device as
    // recorded.
    static void Perform(GfxDevice& device, const Record& record)
    {
        device.SetSurfaceFlags(RealSurface(device, record.surface), record.setBits, record.keepMask);
    }
};

template<>
struct GfxCommandEntry<kGfxCmd_GrabIntoRenderTexture> : GfxPublishedEntryDefaults
{
    using Record = GfxCmdGrabIntoRenderTexture;
    // The color and depth surfaces are resolved to the real ones, while the rectangle is passed on
    // unchanged.
    static void Perform(GfxDevice& device, const Record& r)
    {
        device.GrabIntoRenderTexture(RealSurface(device, r.color), RealSurface(device, r.depth), r.x, r.y, r.width,
                                     r.height);
    }
};
