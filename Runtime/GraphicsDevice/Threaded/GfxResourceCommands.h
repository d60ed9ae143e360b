/*
 * Turns requests about resources into records on the command stream and, when these are read back,
 * into calls on the real device. An entry that carries data pairs a Write, which puts out the
 * record and then its block or string, with a Read that must take back the same parts in the same
 * order and size, or the next command is misread. Perform then makes the device call. Create
 * commands store the real object in a proxy or client record, and later commands look it up there
 * when they run, not when they are posted, so the order of posting is the order that must be kept.
 * Shared templates hold the stream format for uploads, names and buffers, and their
 * specializations supply the types or the device call.
 */
#pragma once

#include <atomic>
#include <string>

#include "Runtime/GraphicsDevice/Threaded/GfxCommandEntry.h"

// The commands that make, fill, name and free the real device's resources: textures, vertex and
// index buffers, declarations, render surfaces, programs and skin pose buffers (GfxCommandEntry.h
// has the shape). Proxies and client records travel by address; the create command's worker side
// puts the real object in them and the delete command's frees them, so each stays valid until
// every earlier command naming it has run.

#define ZOLVA_GFX_RESOURCE_COMMANDS(X) \
    X(SetTextureParams)                \
    X(UploadTexture2D)                 \
    X(UploadTextureSubData2D)          \
    X(UploadTextureCube)               \
    X(UploadTexture3D)                 \
    X(DeleteTexture)                   \
    X(SetTextureName)                  \
    X(RegisterNativeTexture)           \
    X(UnregisterNativeTexture)         \
    X(ReleaseSharedTextureData)        \
    X(ReleaseSharedMeshData)           \
    X(CreateIndexBuffer)               \
    X(CreateVertexBuffer)              \
    X(UpdateIndexBuffer)               \
    X(UpdateVertexBuffer)              \
    X(EndIndexBufferWrite)             \
    X(EndVertexBufferWrite)            \
    X(DeleteIndexBuffer)               \
    X(DeleteVertexBuffer)              \
    X(SetIndexBufferName)              \
    X(SetVertexBufferName)             \
    X(GetVertexDeclaration)            \
    X(CreateRenderColorSurface)        \
    X(CreateRenderDepthSurface)        \
    X(DestroyRenderSurface)            \
    X(DiscardContents)                 \
    X(SetRenderSurfaceName)            \
    X(CreateGpuProgram)                \
    X(DestroySubProgram)               \
    X(RegisterConstantBuffer)          \
    X(SetGpuProgramName)               \
    X(CreateGPUSkinPoseBuffer)         \
    X(DeleteGPUSkinPoseBuffer)         \
    X(UpdateSkinPoseBuffer)

// ---- Textures ----

template<>
struct GfxCommandEntry<kGfxCmd_SetTextureParams> : GfxPublishedEntryDefaults
{
    using Record = GfxCmdSetTextureParams;
    // Has the same send rule as the uploads below, so a texture's parameters and its images go to
    // the stream under the same conditions.
    static constexpr GfxSendWhen kSendWhen = GfxSendWhen::kQueuedOrSerializing;
    static void Perform(GfxDevice& device, const Record& record)
    {
        // The record keeps hasMips as a number, and any value but zero counts as true.
        device.SetTextureParams(TextureID(record.texture), record.dimension, record.filter, record.wrap,
                                record.anisoLevel, record.hasMips != 0, record.colorSpace);
    }
};

// An upload's record and its image: a data block (GfxCommandStream.h), which travels by address
// when the record's flags carry kGfxUploadDataByPointer. The block publishes what precedes it and
// itself, so the client publishes nothing more.
template<class UploadRecord>
struct GfxUploadCall
{
    UploadRecord record;
    // For the writer this is the caller's image; for Perform it is what Block returned on the
    // reading side.
    const uint8_t* data;
};

// Holds the stream format the texture uploads share, so each specialization adds just its device
// call. UploadRecord needs a dataSize; a flags member is optional, and ByPointer copes without it.
template<class UploadRecord>
struct GfxUploadEntry : GfxCommandEntryDefaults
{
    using Record = UploadRecord;
    using Call = GfxUploadCall<UploadRecord>;
    static constexpr bool kPayloadPublishes = true;
    static constexpr GfxSendWhen kSendWhen = GfxSendWhen::kQueuedOrSerializing;
    static constexpr bool kWorkerPublishes = true;
    // The test is made on the record's type at compile time. A type without a flags member has no
    // way to ask for travel by address, so its answer is false and its data goes as bytes. Write
    // and Read both ask here, which keeps the two sides agreed on what the block holds.
    static bool ByPointer(const Record& record)
    {
        if constexpr (requires { record.flags; })
            return (record.flags & kGfxUploadDataByPointer) != 0;
        else
            return false;
    }
    static void Write(GfxCommandWriter& out, const Call& call)
    {
        out.Record(call.record);
        // The clamp comes before the cast because a negative dataSize would turn into a huge
        // unsigned one: -1 would ask for 4294967295 bytes, where the clamp makes it an empty
        // block.
        out.Block(call.data, uint32_t(std::max(call.record.dataSize, 0)), ByPointer(call.record));
    }
    static Call Read(GfxCommandReader& in)
    {
        // The record is read first, since its dataSize and flags say how the block after it has to
        // be read.
        const Record record = in.Record<Record>();
        // Repeats the clamp and the flag test of Write exactly. If one side changes alone, the
        // reader stops at the wrong place in the stream.
        const void* data = in.Block(uint32_t(std::max(record.dataSize, 0)), ByPointer(record));
        return Call{record, static_cast<const uint8_t*>(data)};
    }
};

template<>
struct GfxCommandEntry<kGfxCmd_UploadTexture2D> : GfxUploadEntry<GfxCmdUploadTexture2D>
{
    static void Perform(GfxDevice& device, const Call& call)
    {
        const Record& r = call.record;
        // The device gets dataSize as recorded; the clamp to zero in Write and Read applies to the
        // block alone.
        device.UploadTexture2D(TextureID(r.texture), r.dimension, call.data, r.dataSize, r.width, r.height, r.format,
                               r.mipCount, r.flags, r.usage, r.colorSpace);
    }
};

template<>
struct GfxCommandEntry<kGfxCmd_UploadTextureSubData2D> : GfxUploadEntry<GfxCmdUploadTextureSubData2D>
{
    static void Perform(GfxDevice& device, const Call& call)
    {
        const Record& r = call.record;
        // Replaces a rectangle of one mip level, so the record gives a position and a mip where a
        // full upload gives a mip count.
        device.UploadTextureSubData2D(TextureID(r.texture), call.data, r.dataSize, r.mip, r.x, r.y, r.width, r.height,
                                      r.format, r.colorSpace);
    }
};

template<>
struct GfxCommandEntry<kGfxCmd_UploadTextureCube> : GfxUploadEntry<GfxCmdUploadTextureCube>
{
    static void Perform(GfxDevice& device, const Call& call)
    {
        const Record& r = call.record;
        // Carries two sizes: dataSize covers the whole block on the stream, while faceDataSize is
        // passed on for the device to find its way among the faces.
        device.UploadTextureCube(TextureID(r.texture), call.data, r.dataSize, r.faceDataSize, r.size, r.format,
                                 r.mipCount, r.flags, r.colorSpace);
    }
};

template<>
struct GfxCommandEntry<kGfxCmd_UploadTexture3D> : GfxUploadEntry<GfxCmdUploadTexture3D>
{
    static void Perform(GfxDevice& device, const Call& call)
    {
        const Record& r = call.record;
        device.UploadTexture3D(TextureID(r.texture), call.data, r.dataSize, r.width, r.height, r.depth, r.format,
                               r.mipCount, r.flags);
    }
};

template<>
struct GfxCommandEntry<kGfxCmd_DeleteTexture> : GfxCommandEntryDefaults
{
    using Record = GfxCmdU64;
    // A texture is known by its ID and has no proxy here, so unlike the buffer deletes there is no
    // client object to free afterwards.
    static void Perform(GfxDevice& device, const Record& record) { device.DeleteTexture(TextureID(record.value)); }
};

// A debug name and the object it names, as a number: a texture ID or the address of a proxy,
// client record or program.
struct GfxNameCall
{
    // 64 bits wide, so that one field holds either a texture ID or an address.
    uint64_t object;
    const char* name;
};

// Gives the name commands one stream format. A specialization turns the number back into its
// object, through Object for an address or through TextureID for a texture.
struct GfxNameEntry : GfxCommandEntryDefaults
{
    using Record = GfxCmdString;
    using Call = GfxNameCall;
    static void Write(GfxCommandWriter& out, const Call& call) { out.String(call.object, call.name); }
    static Call Read(GfxCommandReader& in)
    {
        // String gives back the name and fills in the object's number through its argument, so
        // both halves of the call come from one read.
        Call call{};
        call.name = in.String(call.object);
        return call;
    }
    // The cast is unchecked: T must be the type whose address the client wrote for this command.
    // Texture names must not come through here, as their number is an ID and no address.
    template<class T>
    static T* Object(const Call& call)
    {
        return reinterpret_cast<T*>(uintptr_t(call.object));
    }
};

template<>
struct GfxCommandEntry<kGfxCmd_SetTextureName> : GfxNameEntry
{
    static void Perform(GfxDevice& device, const Call& call) { device.SetTextureName(TextureID(call.object), call.name); }
};

template<>
struct GfxCommandEntry<kGfxCmd_RegisterNativeTexture> : GfxCommandEntryDefaults
{
    using Record = GfxCmdRegisterNativeTexture;
    // No data block follows that would publish the record, so the client does it.
    static constexpr bool kClientPublishes = true;
    static void Perform(GfxDevice& device, const Record& record)
    {
        // The native handle travels as a number and passes through uintptr_t to become a pointer
        // of the platform's width again.
        device.RegisterNativeTexture(TextureID(record.texture), reinterpret_cast<void*>(uintptr_t(record.nativeTexture)));
    }
};

template<>
struct GfxCommandEntry<kGfxCmd_UnregisterNativeTexture> : GfxCommandEntryDefaults
{
    using Record = GfxCmdU64;
    static constexpr bool kClientPublishes = true;
    static void Perform(GfxDevice& device, const Record& record) { device.UnregisterNativeTexture(TextureID(record.value)); }
};

// The reference goes after every earlier command, so an upload by pointer still has its pixels.
// Replayed only: not queued, the client hands the reference to the real device's own release.
template<>
struct GfxCommandEntry<kGfxCmd_ReleaseSharedTextureData> : GfxCommandEntryDefaults
{
    using Record = GfxCmdPointer;
    static constexpr GfxSendWhen kSendWhen = GfxSendWhen::kQueued;
    // The call goes to the shared object itself, so the device is not needed. The record holds the
    // address of an object whose reference the client has handed over; the client must not release
    // that same reference again.
    static void Perform(GfxDevice&, const Record& record) { GfxRecordPointer<ThreadSharedObject>(record)->Release(); }
};

// Keeps the texture release's rule for meshes: a buffer update by pointer that was posted earlier
// has read its contents before the reference goes.
template<>
struct GfxCommandEntry<kGfxCmd_ReleaseSharedMeshData> : GfxCommandEntryDefaults
{
    using Record = GfxCmdPointer;
    static constexpr GfxSendWhen kSendWhen = GfxSendWhen::kQueued;
    static void Perform(GfxDevice&, const Record& record) { GfxRecordPointer<ThreadSharedObject>(record)->Release(); }
};

// ---- Vertex and index buffers ----

template<class Proxy, auto Create>
struct GfxCreateBufferEntry : GfxCommandEntryDefaults
{
    using Record = GfxCmdPointer;
    static constexpr bool kClientPublishes = true;
    // Create is a pointer to a member function of GfxDevice, so one body serves both kinds of
    // buffer. The proxy exists before this runs, and commands posted after it may name the proxy
    // at once, because they read realBuffer when their own turn comes.
    static void Perform(GfxDevice& device, const Record& record)
    {
        GfxRecordPointer<Proxy>(record)->realBuffer = (device.*Create)();
    }
};

template<>
struct GfxCommandEntry<kGfxCmd_CreateIndexBuffer>
    : GfxCreateBufferEntry<ThreadedIndexBuffer, &GfxDevice::CreateIndexBuffer>
{
};

template<>
struct GfxCommandEntry<kGfxCmd_CreateVertexBuffer>
    : GfxCreateBufferEntry<ThreadedVertexBuffer, &GfxDevice::CreateVertexBuffer>
{
};

// The update's record and the buffer's new contents (none for an update that only sizes it).
struct GfxUpdateBufferCall
{
    GfxCmdUpdateBuffer record;
    // Null when the record's hasData is zero; the device then gets the size with no contents.
    const void* data;
};

// Sets a buffer's size and, if there are any, its contents. Proxy and Update must be of the same
// kind, since the record's buffer is cast to Proxy without a check.
template<class Proxy, auto Update>
struct GfxUpdateBufferEntry : GfxCommandEntryDefaults
{
    using Record = GfxCmdUpdateBuffer;
    using Call = GfxUpdateBufferCall;
    static constexpr bool kPayloadPublishes = true;
    // The contents' block publishes at its end; an update without contents publishes itself.
    static void Write(GfxCommandWriter& out, const Call& call)
    {
        // hasData goes out with the record, so the reader knows whether a block follows before it
        // tries to read one.
        out.Record(call.record);
        if (call.record.hasData != 0)
            out.Block(call.data, uint32_t(call.record.size), (call.record.updateFlags & kGfxUploadDataByPointer) != 0);
        else
            out.Publish();
    }
    static Call Read(GfxCommandReader& in)
    {
        const Record record = in.Record<Record>();
        // Takes the same branch as Write. Reading a block that was not written would eat into the
        // next command.
        const void* data = record.hasData != 0
                               ? in.Block(uint32_t(record.size), (record.updateFlags & kGfxUploadDataByPointer) != 0)
                               : nullptr;
        return Call{record, data};
    }
    static void Perform(GfxDevice& device, const Call& call)
    {
        Proxy* proxy = static_cast<Proxy*>(call.record.buffer);
        // Remembers the size for the range check of later buffer writes. After an update to 256
        // bytes, a write of 56 bytes at offset 200 ends at 256 and is accepted, while one of 57
        // bytes is refused.
        proxy->realSize = uint32_t(call.record.size);
        (device.*Update)(proxy->realBuffer, call.record.usage, call.record.flags, int(call.record.size), call.data);
    }
};

template<>
struct GfxCommandEntry<kGfxCmd_UpdateIndexBuffer>
    : GfxUpdateBufferEntry<ThreadedIndexBuffer, &GfxDevice::UpdateIndexBuffer>
{
};

template<>
struct GfxCommandEntry<kGfxCmd_UpdateVertexBuffer>
    : GfxUpdateBufferEntry<ThreadedVertexBuffer, &GfxDevice::UpdateVertexBuffer>
{
};

// The bytes the client staged for a write, copied into the real buffer. Replayed only: not
// serializing, the caller writes into the real buffer itself.
struct GfxBufferWriteCall
{
    GfxCmdEndBufferWrite record;
    const void* data;
};

// Replays a finished write in one step: the range is checked, the real buffer opened, the staged
// bytes copied and the buffer closed again. The update that sized the buffer has to run earlier,
// as the check relies on the realSize it left.
template<class Proxy>
struct GfxBufferWriteEntry : GfxCommandEntryDefaults
{
    using Record = GfxCmdEndBufferWrite;
    using Call = GfxBufferWriteCall;
    static constexpr bool kPayloadPublishes = true;
    // Chooses the device calls and the error text at compile time. Anything but
    // ThreadedVertexBuffer is treated as an index buffer.
    static constexpr bool kVertices = std::is_same_v<Proxy, ThreadedVertexBuffer>;
    static void Write(GfxCommandWriter& out, const Call& call)
    {
        out.Record(call.record);
        // The last argument is false, so the staged bytes go into the stream themselves and not as
        // an address. Read passes false too, and must.
        out.Block(call.data, uint32_t(call.record.size), false);
    }
    // The bytes are read whatever the check finds, so the next command is found.
    static Call Read(GfxCommandReader& in)
    {
        const Record record = in.Record<Record>();
        return Call{record, in.Block(uint32_t(record.size), false)};
    }
    static void Perform(GfxDevice& device, const Call& call)
    {
        const Record& record = call.record;
        Proxy* proxy = static_cast<Proxy*>(record.buffer);
        // This is the size set by the last update that ran before this command, not one the client
        // may have posted since.
        const uint32_t capacity = proxy->realSize;
        // The first two tests refuse an offset or a size that is too large by itself; the third
        // refuses a range that starts inside and ends outside. With a capacity of 100, offset 60
        // and size 50 pass the first two and fail the third at 110. A range that ends exactly at
        // the capacity is accepted.
        if (capacity < record.offset || capacity < record.size || capacity < record.offset + record.size)
        {
            // The error appears when the command is performed, which may be well after the client
            // ended its write. The buffer keeps its old contents.
            ErrorString(kVertices ? "Illegal offset/size in BeginWriteVertices()" : "Illegal offset/size in BeginWriteIndices()");
            return;
        }
        if constexpr (kVertices)
        {
            // When the device returns null there is nowhere to copy to, so the bytes are dropped
            // and the matching end call is left out too.
            if (void* target = device.BeginVertexBufferWrite(proxy->realBuffer, int(record.offset), int(record.size)))
            {
                memcpy(target, call.data, size_t(record.size));
                // Ends the write after the copy, since the target pointer belongs to the span
                // between begin and end.
                device.EndVertexBufferWrite(proxy->realBuffer, int(record.size));
            }
        }
        else
        {
            // Follows the same steps as the vertex branch, with the index buffer's own pair of
            // calls.
            if (void* target = device.BeginIndexBufferWrite(proxy->realBuffer, int(record.offset), int(record.size)))
            {
                memcpy(target, call.data, size_t(record.size));
                device.EndIndexBufferWrite(proxy->realBuffer, int(record.size));
            }
        }
    }
};

template<>
struct GfxCommandEntry<kGfxCmd_EndIndexBufferWrite> : GfxBufferWriteEntry<ThreadedIndexBuffer>
{
};

template<>
struct GfxCommandEntry<kGfxCmd_EndVertexBufferWrite> : GfxBufferWriteEntry<ThreadedVertexBuffer>
{
};

// Frees the real buffer and then the proxy that led to it. This must be the last command to name
// the proxy: anything posted later would reach freed memory.
template<class Proxy, auto Delete>
struct GfxDeleteBufferEntry : GfxCommandEntryDefaults
{
    using Record = GfxCmdPointer;
    static constexpr bool kClientPublishes = true;
    static void Perform(GfxDevice& device, const Record& record)
    {
        Proxy* proxy = GfxRecordPointer<Proxy>(record);
        // The proxy may hold no real buffer, and then it alone is freed.
        if (proxy->realBuffer != nullptr)
            (device.*Delete)(proxy->realBuffer);
        // Comes last because realBuffer is read from the proxy. The proxy goes back under the
        // kMemGfxThread label, unlike a render surface's record, which takes a plain delete.
        ZOLVA_DELETE(proxy, kMemGfxThread);
    }
};

template<>
struct GfxCommandEntry<kGfxCmd_DeleteIndexBuffer>
    : GfxDeleteBufferEntry<ThreadedIndexBuffer, &GfxDevice::DeleteIndexBuffer>
{
};

template<>
struct GfxCommandEntry<kGfxCmd_DeleteVertexBuffer>
    : GfxDeleteBufferEntry<ThreadedVertexBuffer, &GfxDevice::DeleteVertexBuffer>
{
};

template<>
struct GfxCommandEntry<kGfxCmd_SetIndexBufferName> : GfxNameEntry
{
    static void Perform(GfxDevice& device, const Call& call)
    {
        // The proxy is resolved here and not when the name was posted, so a client can name a
        // buffer right after posting its creation.
        device.SetIndexBufferName(RealOf(Object<ThreadedIndexBuffer>(call)), call.name);
    }
};

template<>
struct GfxCommandEntry<kGfxCmd_SetVertexBufferName> : GfxNameEntry
{
    static void Perform(GfxDevice& device, const Call& call)
    {
        device.SetVertexBufferName(RealOf(Object<ThreadedVertexBuffer>(call)), call.name);
    }
};

template<>
struct GfxCommandEntry<kGfxCmd_GetVertexDeclaration> : GfxCommandEntryDefaults
{
    using Record = GfxCmdGetVertexDeclaration;
    static constexpr GfxSendWhen kSendWhen = GfxSendWhen::kQueued;
    static constexpr bool kClientPublishes = true;
    static void Perform(GfxDevice& device, const Record& record)
    {
        // Fills the client's declaration record with the real one for this layout. The record must
        // stay alive until this has run.
        record.declaration->realDeclaration = device.GetVertexDeclaration(record.layout);
    }
};

// ---- Render surfaces ----

template<>
struct GfxCommandEntry<kGfxCmd_CreateRenderColorSurface> : GfxCommandEntryDefaults
{
    using Record = GfxCmdCreateRenderColorSurface;
    static void Perform(GfxDevice& device, const Record& r)
    {
        // The client already holds the surface record; its real surface appears here, in time for
        // the commands posted after this one. The texture goes by ID, so the device looks it up
        // itself.
        r.surface->realSurface = device.CreateRenderColorSurface(TextureID(r.texture), r.width, r.height, r.samples,
                                                                 r.depth, r.dimension, r.format, r.flags);
    }
};

template<>
struct GfxCommandEntry<kGfxCmd_CreateRenderDepthSurface> : GfxCommandEntryDefaults
{
    using Record = GfxCmdCreateRenderDepthSurface;
    static void Perform(GfxDevice& device, const Record& r)
    {
        // Works as the color surface does, but passes a depth format and takes no depth extent.
        r.surface->realSurface = device.CreateRenderDepthSurface(TextureID(r.texture), r.width, r.height, r.samples,
                                                                 r.dimension, r.depthFormat, r.flags);
    }
};

// The record came from the plain allocator.
template<>
struct GfxCommandEntry<kGfxCmd_DestroyRenderSurface> : GfxCommandEntryDefaults
{
    using Record = GfxCmdPointer;
    static void Perform(GfxDevice& device, const Record& record)
    {
        ClientRenderSurface* surface = GfxRecordPointer<ClientRenderSurface>(record);
        // Without a real surface there is nothing for the device to destroy, but the record is
        // still freed below.
        if (surface->realSurface != nullptr)
            device.DestroyRenderSurface(surface->realSurface);
        delete surface;
    }
};

template<>
struct GfxCommandEntry<kGfxCmd_DiscardContents> : GfxCommandEntryDefaults
{
    using Record = GfxCmdPointer;
    static void Perform(GfxDevice& device, const Record& record)
    {
        // Looked up when the command runs, so that a create posted just before has already put the
        // real surface in the record.
        RenderSurfaceBase* real = RealSurface(device, GfxRecordPointer<ClientRenderSurface>(record));
        device.DiscardContents(real);
    }
};

// Names the surface's record, as every surface command does.
template<>
struct GfxCommandEntry<kGfxCmd_SetRenderSurfaceName> : GfxNameEntry
{
    static void Perform(GfxDevice& device, const Call& call)
    {
        device.SetRenderSurfaceName(RealSurface(device, Object<ClientRenderSurface>(call)), call.name);
    }
};

// ---- Programs ----

// The text, the output and the result slot are the client's, kept by its wait.
template<>
struct GfxCommandEntry<kGfxCmd_CreateGpuProgram> : GfxCommandEntryDefaults
{
    using Record = GfxCmdCreateGpuProgram;
    static constexpr GfxSendWhen kSendWhen = GfxSendWhen::kQueued;
    // The client must wait: the record points at its own text, output and result slot, which have
    // to live until the device has compiled and the answer is stored.
    static constexpr bool kWaits = true;
    static constexpr bool kWorkerPublishes = true;
    static void Perform(GfxDevice& device, const Record& record)
    {
        *record.result = device.CreateGpuProgram(*static_cast<const std::string*>(record.text), *record.output);
        // Placed after the store of the result so that the program and the output are ordered
        // before whatever this thread writes next, as the waiting client goes on to read both.
        std::atomic_thread_fence(std::memory_order_seq_cst);
    }
};

template<>
struct GfxCommandEntry<kGfxCmd_DestroySubProgram> : GfxCommandEntryDefaults
{
    using Record = GfxCmdDestroySubProgram;
    // The record brings its own function along with the argument, so this entry needs to know
    // nothing of the subprogram's type. The function is called without a check and must be set; it
    // runs on the thread that performs the command.
    static void Perform(GfxDevice&, const Record& record) { record.destroy(record.subProgram); }
};

template<>
struct GfxCommandEntry<kGfxCmd_RegisterConstantBuffer> : GfxCommandEntryDefaults
{
    using Record = GfxCmdRegisterConstantBuffer;
    static void Perform(GfxDevice& device, const Record& record) { device.RegisterConstantBuffer(record.name, record.size); }
};

template<>
struct GfxCommandEntry<kGfxCmd_SetGpuProgramName> : GfxNameEntry
{
    static void Perform(GfxDevice& device, const Call& call)
    {
        // The address is passed to the device as it is, with no proxy to resolve: creation waits
        // for its answer, so the client holds the real device's program.
        device.SetGpuProgramName(Object<GpuProgram>(call), call.name);
    }
};

// ---- Skin pose buffers ----

template<>
struct GfxCommandEntry<kGfxCmd_CreateGPUSkinPoseBuffer> : GfxCommandEntryDefaults
{
    using Record = GfxCmdPointer;
    static constexpr GfxSendWhen kSendWhen = GfxSendWhen::kQueued;
    static constexpr bool kClientPublishes = true;
    static void Perform(GfxDevice& device, const Record& record)
    {
        // Stores whatever the device returns, which may be null; the update and the delete below
        // both test for that.
        GfxRecordPointer<ThreadedGPUSkinPoseBuffer>(record)->realBuffer = device.CreateGPUSkinPoseBuffer();
    }
};

template<>
struct GfxCommandEntry<kGfxCmd_DeleteGPUSkinPoseBuffer> : GfxCommandEntryDefaults
{
    using Record = GfxCmdPointer;
    static constexpr GfxSendWhen kSendWhen = GfxSendWhen::kQueued;
    static constexpr bool kClientPublishes = true;
    static void Perform(GfxDevice& device, const Record& record)
    {
        ThreadedGPUSkinPoseBuffer* proxy = GfxRecordPointer<ThreadedGPUSkinPoseBuffer>(record);
        // Skips the device call when no real buffer was made. The proxy is freed either way, after
        // its last use.
        if (proxy->realBuffer != nullptr)
            device.DeleteGPUSkinPoseBuffer(proxy->realBuffer);
        ZOLVA_DELETE(proxy, kMemGfxThread);
    }
};

// The bone matrices travel as a data block; a buffer the real device could not make takes none.
struct GfxUpdateSkinPoseBufferCall
{
    GfxCmdUpdateSkinPoseBuffer record;
    // For the writer these are the caller's matrices; for Perform they lie where Block put them on
    // the reading side.
    const Matrix4x4f* bones;
};

template<>
struct GfxCommandEntry<kGfxCmd_UpdateSkinPoseBuffer> : GfxCommandEntryDefaults
{
    using Record = GfxCmdUpdateSkinPoseBuffer;
    using Call = GfxUpdateSkinPoseBufferCall;
    static constexpr bool kPayloadPublishes = true;
    static constexpr GfxSendWhen kSendWhen = GfxSendWhen::kQueued;
    // Gives both sides the same block size. A matrix is 16 floats of 4 bytes, so 3 bones take 192
    // bytes; a negative count gives an empty block instead of wrapping to a huge one.
    static uint32_t BlockSize(const Record& record) { return uint32_t(std::max(record.boneCount, 0)) * 64; }
    static void Write(GfxCommandWriter& out, const Call& call)
    {
        out.Record(call.record);
        // The matrices travel as bytes and not by address, so the stream does not depend on the
        // caller's array.
        out.Block(call.bones, BlockSize(call.record), false);
    }
    static Call Read(GfxCommandReader& in)
    {
        const Record record = in.Record<Record>();
        // The record is read before this because its boneCount decides the size of the block.
        return Call{record, static_cast<const Matrix4x4f*>(in.Block(BlockSize(record), false))};
    }
    static void Perform(GfxDevice& device, const Call& call)
    {
        // By now Read has taken the matrices off the stream, so dropping the update leaves the
        // next command in place. The count is clamped as in BlockSize, so the device is told of no
        // more bones than were sent.
        if (call.record.buffer->realBuffer != nullptr)
            device.UpdateSkinPoseBuffer(call.record.buffer->realBuffer, call.bones, std::max(call.record.boneCount, 0));
    }
};
