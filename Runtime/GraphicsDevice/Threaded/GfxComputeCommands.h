/*
 * Carries compute operations to the real device as commands in a stream. An entry's Write lays a
 * call out on the client's side, its Read rebuilds that call on the worker's side, and its Perform
 * makes the device call; a command that need not travel has Perform run directly on the original
 * call. Read has to take the pieces in the order Write put them. Programs and constant buffers are
 * client records whose real pointer is filled in when the creating command is performed, so later
 * commands look it up in Perform and not while being written.
 */
#pragma once

#include "Runtime/GraphicsDevice/Threaded/GfxCommandEntry.h"

// The commands of compute: buffers and their data, random-write targets, programs, their constant
// buffers and resources, and dispatch (GfxCommandEntry.h has the shape). Compute buffers are named
// by the caller's IDs; programs and constant buffers by client records that travel by address.

#define ZOLVA_GFX_COMPUTE_COMMANDS(X) \
    X(SetComputeBufferData)           \
    X(GetComputeBufferData)           \
    X(CopyComputeBufferCount)         \
    X(SetRandomWriteTargetTexture)    \
    X(SetRandomWriteTargetBuffer)     \
    X(ClearRandomWriteTargets)        \
    X(CreateComputeProgram)           \
    X(DestroyComputeProgram)          \
    X(CreateComputeConstantBuffers)   \
    X(DestroyComputeConstantBuffers)  \
    X(CreateComputeBuffer)            \
    X(DestroyComputeBuffer)           \
    X(UpdateComputeResources)         \
    X(BindComputeProgram)             \
    X(SetComputeTextures)             \
    X(DispatchComputeProgram)         \
    X(DrawProceduralIndirect)

// The data travels chunked whatever its size and is collected on the worker.
struct GfxComputeBufferDataCall
{
    GfxCmdComputeBufferData record;
    // The caller's memory when the client builds the call, and whatever the reader's Chunked
    // returned once Read has rebuilt it.
    const void* data;
};

template<>
struct GfxCommandEntry<kGfxCmd_SetComputeBufferData> : GfxCommandEntryDefaults
{
    using Record = GfxCmdComputeBufferData;
    using Call = GfxComputeBufferDataCall;
    static constexpr bool kPayloadPublishes = true;
    static void Write(GfxCommandWriter& out, const Call& call)
    {
        // The record has to precede the data, because Read learns from its size how many bytes to
        // collect.
        out.Record(call.record);
        out.Chunked(call.data, uint32_t(call.record.size));
    }
    static Call Read(GfxCommandReader& in)
    {
        const Record record = in.Record<Record>();
        return Call{record, in.Chunked(uint32_t(record.size))};
    }
    static void Perform(GfxDevice& device, const Call& call)
    {
        device.SetComputeBufferData(ComputeBufferID(call.record.buffer), call.data, int(call.record.size));
    }
};

// The destination is the client's, kept by its wait.
template<>
struct GfxCommandEntry<kGfxCmd_GetComputeBufferData> : GfxCommandEntryDefaults
{
    using Record = GfxCmdGetComputeBufferData;
    // An unthreaded client that is recording a display list is serializing too, but this condition
    // also asks for threading, so there the data is read from the real device at once.
    static constexpr GfxSendWhen kSendWhen = GfxSendWhen::kThreadedSerializing;
    // Makes Post write to the main stream even while a list is being recorded, then submit and
    // wait. The result is therefore in the destination when the client's call returns, and the
    // command never becomes part of a list.
    static constexpr bool kWaits = true;
    static constexpr bool kWorkerPublishes = true;
    static void Perform(GfxDevice& device, const Record& record)
    {
        device.GetComputeBufferData(ComputeBufferID(record.buffer), record.destination, int(record.size));
    }
};

// The generic 64-bit record carries nothing but the buffer's ID, which Perform turns back into a
// ComputeBufferID.
template<>
struct GfxCommandEntry<kGfxCmd_DestroyComputeBuffer> : GfxCommandEntryDefaults
{
    using Record = GfxCmdU64;
    static void Perform(GfxDevice& device, const Record& record)
    {
        device.DestroyComputeBuffer(ComputeBufferID(record.value));
    }
};

template<>
struct GfxCommandEntry<kGfxCmd_CopyComputeBufferCount> : GfxCommandEntryDefaults
{
    using Record = GfxCmdCopyComputeBufferCount;
    static void Perform(GfxDevice& device, const Record& record)
    {
        device.CopyComputeBufferCount(ComputeBufferID(record.source), ComputeBufferID(record.destination), record.offset);
    }
};

// A target's index, then the texture or buffer as a second record.
struct GfxRandomWriteTargetCall
{
    int32_t index;
    // Wide enough for either kind of ID. Nothing in the stream says which it is; only the command,
    // through its own Perform, decides between TextureID and ComputeBufferID.
    uint64_t target;
};

// Shared layout of the two commands that set a random-write target. They differ only in Perform,
// so a change to Write or Read here changes both.
struct GfxRandomWriteTargetEntry : GfxCommandEntryDefaults
{
    using Record = GfxCmdInt;
    using Call = GfxRandomWriteTargetCall;
    static void Write(GfxCommandWriter& out, const Call& call)
    {
        out.Record(GfxCmdInt{call.index});
        out.Record(GfxCmdU64{call.target});
    }
    static Call Read(GfxCommandReader& in)
    {
        // Taken into a local first so that the index leaves the stream before the target, as Write
        // ordered them.
        const int32_t index = in.Record<GfxCmdInt>().value;
        return Call{index, in.Record<GfxCmdU64>().value};
    }
};

template<>
struct GfxCommandEntry<kGfxCmd_SetRandomWriteTargetTexture> : GfxRandomWriteTargetEntry
{
    static void Perform(GfxDevice& device, const Call& call)
    {
        device.SetRandomWriteTargetTexture(call.index, TextureID(call.target));
    }
};

template<>
struct GfxCommandEntry<kGfxCmd_SetRandomWriteTargetBuffer> : GfxRandomWriteTargetEntry
{
    static void Perform(GfxDevice& device, const Call& call)
    {
        device.SetRandomWriteTargetBuffer(call.index, ComputeBufferID(call.target));
    }
};

template<>
struct GfxCommandEntry<kGfxCmd_ClearRandomWriteTargets> : GfxCommandEntryDefaults
{
    using Record = GfxNoRecord;
    static void Perform(GfxDevice& device, const Record&) { device.ClearRandomWriteTargets(); }
};

// The code travels chunked; the real program lands in the client's record.
struct GfxCreateComputeProgramCall
{
    // Has to stay alive until the command is performed, since the worker writes into it. The
    // matching destroy command deletes it.
    ClientComputeProgram* record;
    const uint8_t* code;
    // Travels as 64 bits, but Chunked takes it as uint32_t and the device as int, so the code's
    // size has to fit an int.
    uint64_t size;
};

template<>
struct GfxCommandEntry<kGfxCmd_CreateComputeProgram> : GfxCommandEntryDefaults
{
    using Record = GfxCmdCreateComputeProgram;
    using Call = GfxCreateComputeProgramCall;
    static constexpr bool kPayloadPublishes = true;
    static void Write(GfxCommandWriter& out, const Call& call)
    {
        out.Record(Record{call.record, call.size});
        out.Chunked(call.code, uint32_t(call.size));
    }
    static Call Read(GfxCommandReader& in)
    {
        const Record record = in.Record<Record>();
        // The size in the record just read is what tells Chunked how much code to collect.
        return Call{record.record, static_cast<const uint8_t*>(in.Chunked(uint32_t(record.codeSize))), record.codeSize};
    }
    static void Perform(GfxDevice& device, const Call& call)
    {
        // Until this has run, the record's realProgram is not the new program. Bind and dispatch
        // commands written later in the same stream are performed after it, so they find the field
        // filled without the client having to wait.
        call.record->realProgram = device.CreateComputeProgram(call.code, int(call.size));
    }
};

template<>
struct GfxCommandEntry<kGfxCmd_DestroyComputeProgram> : GfxCommandEntryDefaults
{
    using Record = GfxCmdPointer;
    // The client's record is deleted here and not when the client asks for destruction: commands
    // still ahead in the stream carry its address and would otherwise read freed memory. The real
    // program goes first because its pointer is a field of that record.
    static void Perform(GfxDevice& device, const Record& record)
    {
        ClientComputeProgram* program = GfxRecordPointer<ClientComputeProgram>(record);
        device.DestroyComputeProgram(program->realProgram);
        ZOLVA_DELETE(program, kMemGfxThread);
    }
};

// Up to 16 constant buffer records: a count, then their addresses as one array.
enum
{
    // Sizes the fixed local arrays below and bounds the counts read from the stream. The dirty
    // mask of UpdateComputeResources has one bit per buffer in 32 bits, so raising this beyond 32
    // would also need a wider mask.
    kGfxMaxComputeConstantBuffers = 16
};

struct GfxComputeConstantBuffersCall
{
    int32_t count;
    // An array of record addresses: the caller's own when writing, and one lying inside the
    // stream's data after Read.
    ClientComputeConstantBuffer* const* records;
};

// Shared layout of creating and destroying constant buffers. Only the addresses travel, and the
// two Perform methods read or delete the records behind them.
struct GfxComputeConstantBuffersEntry : GfxCommandEntryDefaults
{
    using Record = GfxCmdInt;
    using Call = GfxComputeConstantBuffersCall;
    static constexpr bool kWorkerPublishes = true;
    static void Write(GfxCommandWriter& out, const Call& call)
    {
        // The count has to be between 0 and 16, the length of this array. Wrapping each address in
        // a GfxCmdPointer gives the stream elements of the same type Read asks for.
        GfxCmdPointer records[kGfxMaxComputeConstantBuffers] = {};
        for (int i = 0; i < call.count; ++i)
            records[i] = GfxCmdPointer{call.records[i]};
        out.Record(GfxCmdInt{call.count});
        out.Array(records, size_t(call.count));
    }
    static Call Read(GfxCommandReader& in)
    {
        // Keeps the count within what the arrays in Perform can hold: 3 stays 3, and -1 becomes 0,
        // which would otherwise turn into a huge size_t below.
        const int count = std::clamp(in.Record<GfxCmdInt>().value, 0, int(kGfxMaxComputeConstantBuffers));
        // The cast that follows relies on GfxCmdPointer being exactly one address. With another
        // field in it, the second element would no longer lie where a plain pointer array expects
        // it.
        const GfxCmdPointer* records = in.Array<GfxCmdPointer>(size_t(count));
        // The addresses are read where they lie in the stream, as one array of pointers.
        return Call{count, reinterpret_cast<ClientComputeConstantBuffer* const*>(records)};
    }
};

template<>
struct GfxCommandEntry<kGfxCmd_CreateComputeConstantBuffers> : GfxComputeConstantBuffersEntry
{
    // Creates all buffers in one device call and hands them back by position: with two records of
    // sizes 64 and 256, buffers[0] goes to the 64-byte record and buffers[1] to the other. The
    // array starts as nulls, so an entry the device leaves untouched gives its record a null
    // realBuffer.
    static void Perform(GfxDevice& device, const Call& call)
    {
        int sizes[kGfxMaxComputeConstantBuffers] = {};
        ComputeConstantBuffer* buffers[kGfxMaxComputeConstantBuffers] = {};
        for (int i = 0; i < call.count; ++i)
            sizes[i] = call.records[i]->size;
        device.CreateComputeConstantBuffers(call.count, sizes, buffers);
        for (int i = 0; i < call.count; ++i)
            call.records[i]->realBuffer = buffers[i];
    }
};

template<>
struct GfxCommandEntry<kGfxCmd_DestroyComputeConstantBuffers> : GfxComputeConstantBuffersEntry
{
    // The real buffers are gathered from every record before any record is deleted, because the
    // pointers live in the records. Deleting here, in stream order, keeps the records valid for
    // commands written earlier.
    static void Perform(GfxDevice& device, const Call& call)
    {
        ComputeConstantBuffer* buffers[kGfxMaxComputeConstantBuffers] = {};
        for (int i = 0; i < call.count; ++i)
            buffers[i] = RealOf(call.records[i]);
        device.DestroyComputeConstantBuffers(call.count, buffers);
        for (int i = 0; i < call.count; ++i)
            ZOLVA_DELETE(call.records[i], kMemGfxThread);
    }
};

template<>
struct GfxCommandEntry<kGfxCmd_CreateComputeBuffer> : GfxCommandEntryDefaults
{
    using Record = GfxCmdCreateComputeBuffer;
    static void Perform(GfxDevice& device, const Record& record)
    {
        device.CreateComputeBuffer(ComputeBufferID(record.buffer), int(record.count), int(record.stride), record.flags);
    }
};

// Each buffer's record, size, offset and bind slot, then the data the dirty bound ones read
// (chunked; its size is the furthest end among them).
struct GfxUpdateComputeResourcesCall
{
    int32_t count;
    // Bit i belongs to resources[i]: a mask of 5 marks entries 0 and 2 as dirty.
    uint32_t dirtyMask;
    // Held by value, so the call built by Read does not depend on where the array lay in the
    // stream.
    GfxCmdComputeResource resources[kGfxMaxComputeConstantBuffers];
    // One block shared by all entries; each entry's offset counts from its start.
    const uint8_t* data;
};

template<>
struct GfxCommandEntry<kGfxCmd_UpdateComputeResources> : GfxCommandEntryDefaults
{
    using Record = GfxCmdUpdateComputeResources;
    using Call = GfxUpdateComputeResourcesCall;
    static constexpr bool kPayloadPublishes = true;
    static constexpr bool kWorkerPublishes = true;
    static void Write(GfxCommandWriter& out, const Call& call)
    {
        out.Record(Record{call.count, call.dirtyMask});
        out.Array(call.resources, size_t(call.count));
        // Finds how much of the shared block has to travel. It is the furthest end and not the
        // sum, because offsets count from the block's start and gaps travel too. Entries at offset
        // 0 size 64 and offset 64 size 32, both dirty and bound, give max(64, 96) = 96; if the
        // second has bindSlot -1, the result is 64. With no dirty bound entry it is 0.
        uint64_t dataSize = 0;
        for (int i = 0; i < call.count; ++i)
        {
            const GfxCmdComputeResource& resource = call.resources[i];
            // Negative offsets and sizes count as 0, and the sum is made in 64 bits so that two
            // large ints cannot overflow.
            if (resource.bindSlot >= 0 && (call.dirtyMask & (1u << i)) != 0)
                dataSize = std::max<uint64_t>(dataSize, uint64_t(std::max(resource.offset, 0)) +
                                                            uint64_t(std::max(resource.size, 0)));
        }
        // Read takes the length from this record and does not repeat the loop above.
        out.Record(GfxCmdU64{dataSize});
        out.Chunked(call.data, uint32_t(dataSize));
    }
    static Call Read(GfxCommandReader& in)
    {
        const Record record = in.Record<Record>();
        // Zeroed first, so entries beyond the count, or all of them if Array gives no pointer, are
        // empty and not indeterminate.
        Call call{};
        call.count = std::clamp(record.count, 0, int(kGfxMaxComputeConstantBuffers));
        call.dirtyMask = record.dirtyMask;
        if (const GfxCmdComputeResource* resources = in.Array<GfxCmdComputeResource>(size_t(call.count)))
            memcpy(call.resources, resources, sizeof(GfxCmdComputeResource) * size_t(call.count));
        const uint64_t dataSize = in.Record<GfxCmdU64>().value;
        call.data = static_cast<const uint8_t*>(in.Chunked(uint32_t(dataSize)));
        return call;
    }
    // Splits the entries into the parallel arrays the device method takes. All of them are passed,
    // also clean or unbound ones, along with the mask. RealOf is applied here because a constant
    // buffer created shortly before has its real pointer only once that earlier command has been
    // performed.
    static void Perform(GfxDevice& device, const Call& call)
    {
        ComputeConstantBuffer* buffers[kGfxMaxComputeConstantBuffers] = {};
        int sizes[kGfxMaxComputeConstantBuffers] = {};
        int offsets[kGfxMaxComputeConstantBuffers] = {};
        int slots[kGfxMaxComputeConstantBuffers] = {};
        for (int i = 0; i < call.count; ++i)
        {
            buffers[i] = RealOf(call.resources[i].buffer);
            sizes[i] = call.resources[i].size;
            offsets[i] = call.resources[i].offset;
            slots[i] = call.resources[i].bindSlot;
        }
        device.UpdateComputeResources(call.count, buffers, call.dirtyMask, call.data, sizes, offsets, slots);
    }
};

// The client's program record travels by address; the real program is its field.
template<>
struct GfxCommandEntry<kGfxCmd_BindComputeProgram> : GfxCommandEntryDefaults
{
    using Record = GfxCmdPointer;
    // Reading realProgram at this point lets the client queue a bind directly behind the program's
    // creation.
    static void Perform(GfxDevice& device, const Record& record)
    {
        device.BindComputeProgram(GfxRecordPointer<ClientComputeProgram>(record)->realProgram);
    }
};

template<>
struct GfxCommandEntry<kGfxCmd_DispatchComputeProgram> : GfxCommandEntryDefaults
{
    using Record = GfxCmdDispatchComputeProgram;
    static void Perform(GfxDevice& device, const Record& record)
    {
        // The first field is the address of the client's program record, so the record must still
        // exist here; the destroy command may only follow.
        device.DispatchComputeProgram(record.record->realProgram, record.x, record.y, record.z);
    }
};

// Three independent arrays with their lengths. The pointers are the caller's when writing and
// point to what the reader returned after Read, so Perform passes them on without copying.
struct GfxSetComputeTexturesCall
{
    const ComputeTextureBinding* textures;
    int32_t textureCount;
    const ComputeBufferBinding* buffers;
    int32_t bufferCount;
    const ComputeImageBinding* images;
    int32_t imageCount;
};

template<>
struct GfxCommandEntry<kGfxCmd_SetComputeTextures> : GfxPublishedEntryDefaults
{
    using Record = GfxCmdSetComputeTextures;
    using Call = GfxSetComputeTexturesCall;
    static void Write(GfxCommandWriter& out, const Call& call)
    {
        // All three counts go ahead of the arrays, since Read needs them to know where one array
        // ends and the next begins.
        out.Record(Record{call.textureCount, call.bufferCount, call.imageCount});
        out.Array(call.textures, size_t(call.textureCount));
        out.Array(call.buffers, size_t(call.bufferCount));
        out.Array(call.images, size_t(call.imageCount));
    }
    static Call Read(GfxCommandReader& in)
    {
        const Record record = in.Record<Record>();
        Call call{};
        // A negative count is treated as none; converted to size_t as it stands, -1 would ask for
        // an enormous array. There is no upper bound because nothing is copied into a fixed array.
        call.textureCount = std::max(record.textureCount, 0);
        call.bufferCount = std::max(record.bufferCount, 0);
        call.imageCount = std::max(record.imageCount, 0);
        call.textures = in.Array<ComputeTextureBinding>(size_t(call.textureCount));
        call.buffers = in.Array<ComputeBufferBinding>(size_t(call.bufferCount));
        call.images = in.Array<ComputeImageBinding>(size_t(call.imageCount));
        return call;
    }
    static void Perform(GfxDevice& device, const Call& call)
    {
        device.SetComputeTextures(call.textures, call.textureCount, call.buffers, call.bufferCount, call.images,
                                  call.imageCount);
    }
};

// The topology, then the arguments' buffer and offset as a second record.
struct GfxDrawProceduralIndirectCall
{
    // The GfxPrimitiveType as a plain integer, cast back in Perform.
    int32_t topology;
    GfxCmdDrawProceduralIndirect arguments;
};

template<>
struct GfxCommandEntry<kGfxCmd_DrawProceduralIndirect> : GfxCommandEntryDefaults
{
    using Record = GfxCmdInt;
    using Call = GfxDrawProceduralIndirectCall;
    static void Write(GfxCommandWriter& out, const Call& call)
    {
        out.Record(GfxCmdInt{call.topology});
        out.Record(call.arguments);
    }
    static Call Read(GfxCommandReader& in)
    {
        // The topology is read before the arguments, matching Write.
        const int32_t topology = in.Record<GfxCmdInt>().value;
        return Call{topology, in.Record<GfxCmdDrawProceduralIndirect>()};
    }
    static void Perform(GfxDevice& device, const Call& call)
    {
        device.DrawProceduralIndirect(GfxPrimitiveType(call.topology), ComputeBufferID(call.arguments.buffer),
                                      call.arguments.offset);
    }
};
