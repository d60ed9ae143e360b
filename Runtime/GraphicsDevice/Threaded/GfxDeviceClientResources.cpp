/*
 * Turns resource calls into commands that carry ids, plain values and pointers to client-side
 * objects. Creation calls for buffers, declarations, surfaces and skin pose buffers hand back a
 * proxy or record at once and put its address in the command, so later commands name the resource
 * by that object and not by a real-device pointer. Buffer writes go through a staging block kept
 * on the proxy while the client serializes, and straight to the real device otherwise. Render
 * surfaces pass through Record, which maps the caller's pointer to the record used in commands.
 */
#include "Runtime/GraphicsDevice/Threaded/GfxDeviceClient.h"

#include "Runtime/CoreServices/Jobs/ThreadedStreamBuffer.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"

// The resources the client hands out at once and the worker makes later: textures, programs,
// vertex and index buffers, declarations, render surfaces and skin pose buffers.

// ---- Textures ----

void GfxDeviceClient::SetTextureParams(TextureID texture, int dimension, int filter, int wrap, int anisoLevel,
                                       bool hasMips, int colorSpace)
{
    // The three zero bytes after the one-byte hasMips are spelled out, so the record carries no
    // undefined padding ahead of colorSpace.
    Send<kGfxCmd_SetTextureParams>(
        GfxCmdSetTextureParams{texture, dimension, filter, wrap, anisoLevel, uint8_t(hasMips), {0, 0, 0}, colorSpace});
}

// Uploads are of the TS class: written when threaded or recording. By-pointer data stays with the
// caller, who keeps it until the release command that follows the upload has run.
void GfxDeviceClient::UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, int dataSize, int width,
                                      int height, int format, int mipCount, uint32_t flags, int usage, int colorSpace)
{
    // Runs on every upload with no test for a recording here, and comes before the command is
    // sent; the other uploads below keep the same order.
    MarkRecordingFailed();
    // The record holds dataSize but not the pointer, which travels beside it; both must describe
    // the same block.
    Send<kGfxCmd_UploadTexture2D>({GfxCmdUploadTexture2D{texture, dimension, dataSize, width, height, format, mipCount,
                                                         flags, usage, colorSpace, 0},
                                   data});
}

void GfxDeviceClient::UploadTextureSubData2D(TextureID texture, const uint8_t* data, int dataSize, int mip, int x,
                                             int y, int width, int height, int format, int colorSpace)
{
    MarkRecordingFailed();
    Send<kGfxCmd_UploadTextureSubData2D>(
        {GfxCmdUploadTextureSubData2D{texture, dataSize, mip, x, y, width, height, format, colorSpace}, data});
}

void GfxDeviceClient::UploadTextureCube(TextureID texture, const uint8_t* data, int dataSize, int faceDataSize,
                                        int size, int format, int mipCount, uint32_t flags, int colorSpace)
{
    MarkRecordingFailed();
    // Both sizes are taken as the caller gives them: nothing here checks dataSize against
    // faceDataSize.
    Send<kGfxCmd_UploadTextureCube>(
        {GfxCmdUploadTextureCube{texture, dataSize, faceDataSize, size, format, mipCount, flags, colorSpace, 0}, data});
}

void GfxDeviceClient::UploadTexture3D(TextureID texture, const uint8_t* data, int dataSize, int width, int height,
                                      int depth, int format, int mipCount, uint32_t flags)
{
    MarkRecordingFailed();
    Send<kGfxCmd_UploadTexture3D>(
        {GfxCmdUploadTexture3D{texture, dataSize, width, height, depth, format, mipCount, flags, 0}, data});
}

void GfxDeviceClient::DeleteTexture(TextureID texture)
{
    Send<kGfxCmd_DeleteTexture>(GfxCmdU64{texture});
}

void GfxDeviceClient::SetTextureName(TextureID texture, const char* name)
{
    // GfxNameCall takes an integer key with the name. Textures pass their id, while programs,
    // buffers and surfaces pass an object's address cast to an integer.
    Send<kGfxCmd_SetTextureName>(GfxNameCall{texture, name});
}

void GfxDeviceClient::RegisterNativeTexture(TextureID id, void* nativeTexture)
{
    // The handle goes through uintptr_t to uint64_t, so the field has one width whether pointers
    // have 32 or 64 bits.
    Send<kGfxCmd_RegisterNativeTexture>(
        GfxCmdRegisterNativeTexture{id, uint64_t(reinterpret_cast<uintptr_t>(nativeTexture)), 0, {}});
}

void GfxDeviceClient::UnregisterNativeTexture(TextureID id)
{
    Send<kGfxCmd_UnregisterNativeTexture>(GfxCmdU64{id});
}

void* GfxDeviceClient::GetNativeTexturePointer(TextureID id)
{
    // The answer is needed now, so no command is queued: the real device is called directly
    // between acquire and release. The result goes into a local so that the context is released
    // before returning.
    AcquireGraphicsContext();
    void* pointer = m_RealDevice->GetNativeTexturePointer(id);
    ReleaseGraphicsContext();
    return pointer;
}

uint32_t GfxDeviceClient::GetNativeTextureID(TextureID id)
{
    AcquireGraphicsContext();
    const uint32_t native = m_RealDevice->GetNativeTextureID(id);
    ReleaseGraphicsContext();
    return native;
}

void GfxDeviceClient::ReleaseSharedTextureData(ThreadSharedObject* data)
{
    // With no queue in use the real device takes the object at once. Otherwise the release travels
    // as a command, and so keeps its place behind the commands already posted that may still read
    // the data.
    if (Queues())
        Post<kGfxCmd_ReleaseSharedTextureData>(GfxCmdPointer{data});
    else
        m_RealDevice->ReleaseSharedTextureData(data);
}

void GfxDeviceClient::ReleaseSharedMeshData(ThreadSharedObject* data)
{
    if (Queues())
        Post<kGfxCmd_ReleaseSharedMeshData>(GfxCmdPointer{data});
    else
        m_RealDevice->ReleaseSharedMeshData(data);
}

// ---- Programs ----

// Into the main stream even while recording: the wait keeps the text, output and slot alive.
GpuProgram* GfxDeviceClient::CreateGpuProgram(const std::string& text, CreateGpuProgramOutput& output)
{
    // The command writes through this local's address. It starts null, so a creation that writes
    // nothing gives the caller null.
    GpuProgram* result = nullptr;
    Send<kGfxCmd_CreateGpuProgram>(GfxCmdCreateGpuProgram{&text, &output, &result});
    return result;
}

// Reached on the render thread when a queued sub-program destruction runs: the real device's slot
// also forgets its current program.
void GfxDeviceClient::DestroyGpuProgram(GpuProgram* program)
{
    if (m_RealDevice != nullptr)
        m_RealDevice->DestroyGpuProgram(program);
    else
        GfxDevice::DestroyGpuProgram(program);
}

void GfxDeviceClient::SetGpuProgramName(GpuProgram* program, const char* name)
{
    Send<kGfxCmd_SetGpuProgramName>(GfxNameCall{reinterpret_cast<uintptr_t>(program), name});
}

void GfxDeviceClient::DestroySubProgram(void (*destroy)(void* subProgram), void* subProgram)
{
    // The command holds a bare pointer and the function that destroys it. Replayed from a list, it
    // would destroy the same object once for each call, so a recording that meets it is marked
    // failed.
    if (m_Serializing)
        MarkRecordingFailed();
    Send<kGfxCmd_DestroySubProgram>(GfxCmdDestroySubProgram{destroy, subProgram});
}

void GfxDeviceClient::RegisterConstantBuffer(int nameId, int size)
{
    Send<kGfxCmd_RegisterConstantBuffer>(GfxCmdRegisterConstantBuffer{nameId, size});
}

// ---- Vertex and index buffers ----

IndexBuffer* GfxDeviceClient::CreateIndexBuffer()
{
    // The proxy is complete and linked before its address enters a command. The caller can use it
    // at once, even if the real buffer does not exist yet.
    ThreadedIndexBuffer* proxy = ZOLVA_NEW(ThreadedIndexBuffer, kMemGfxThread)();
    LinkIndexBuffer(proxy);
    Send<kGfxCmd_CreateIndexBuffer>(GfxCmdPointer{proxy});
    return proxy;
}

VertexBuffer* GfxDeviceClient::CreateVertexBuffer()
{
    ThreadedVertexBuffer* proxy = ZOLVA_NEW(ThreadedVertexBuffer, kMemGfxThread)();
    LinkVertexBuffer(proxy);
    Send<kGfxCmd_CreateVertexBuffer>(GfxCmdPointer{proxy});
    return proxy;
}

template<GfxCommand command, class Proxy>
void GfxDeviceClient::SendBufferUpdate(Proxy* proxy, int usage, int flags, int size, const void* data)
{
    // The proxy takes the new values at once, without waiting for the command to run, because
    // StageBufferWrite reads size from it. A negative size counts as 0.
    proxy->usage = usage;
    proxy->flags = flags;
    proxy->size = uint32_t(std::max(size, 0));
    // The last field is 1 when data was given and 0 when not, so the record itself tells an update
    // without contents from one with them.
    Send<command>(
        GfxUpdateBufferCall{GfxCmdUpdateBuffer{proxy, usage, flags, proxy->size, 0, data != nullptr ? 1u : 0u}, data});
}

// Offset and size 0 stage the whole buffer as its last update sized it.
template<class Proxy>
void* GfxDeviceClient::StageBufferWrite(Proxy* proxy, int offset, int size)
{
    // After an update of 4096 bytes, offset 0 with size 0 stages 4096 bytes. Offset 256 with size
    // 0 is left as it is and begins an empty write.
    if (offset == 0 && size == 0)
        size = int(proxy->size);
    // A refused range returns before the proxy is touched, so a block staged earlier stays valid.
    if (offset < 0 || size < 0)
        return nullptr;
    // A second begin without an end drops the first block, and its bytes are never sent.
    if (proxy->writeBlock != nullptr)
        ZOLVA_FREE(kMemGfxThread, proxy->writeBlock);
    // At least one byte is asked for, so an empty write still gets a block, while writeSize stays
    // 0 and lets no bytes through at the end.
    proxy->writeBlock = static_cast<uint8_t*>(ZOLVA_MALLOC_ALIGNED(kMemGfxThread, size_t(std::max(size, 1)), 32));
    proxy->writeOffset = uint32_t(offset);
    proxy->writeSize = uint32_t(size);
    return proxy->writeBlock;
}

// An empty write sends nothing; the staging block goes in every case.
template<GfxCommand command, class Proxy>
void GfxDeviceClient::SendBufferWrite(Proxy* proxy, int bytesWritten)
{
    // Covers an end without a begin, and the delete methods, which call this whether or not a
    // write is open.
    if (proxy->writeBlock == nullptr)
        return;
    // With 64 bytes begun, ending with 48 posts 48 bytes at writeOffset, ending with 65 or -1
    // reports an error and posts nothing, and ending with 0 is silent.
    if (bytesWritten < 0 || uint32_t(bytesWritten) > proxy->writeSize)
        ErrorStringMsg("Buffer write of %d bytes passes the %u bytes begun", bytesWritten, proxy->writeSize);
    else if (bytesWritten != 0)
        Post<command>(GfxBufferWriteCall{GfxCmdEndBufferWrite{proxy, proxy->writeOffset, uint64_t(bytesWritten)},
                                         proxy->writeBlock});
    // The block is freed as soon as Post returns, so this relies on Post having taken the bytes by
    // then and not just the pointer.
    ZOLVA_FREE(kMemGfxThread, proxy->writeBlock);
    proxy->writeBlock = nullptr;
    proxy->writeOffset = proxy->writeSize = 0;
}

void GfxDeviceClient::UpdateIndexBuffer(IndexBuffer* buffer, int usage, int flags, int size, const void* data)
{
    SendBufferUpdate<kGfxCmd_UpdateIndexBuffer>(AsProxy(buffer), usage, flags, size, data);
}

void* GfxDeviceClient::BeginIndexBufferWrite(IndexBuffer* buffer, int offset, int size)
{
    // Begin and end each choose their route from m_Serializing, so it must hold the same value for
    // both calls of one write. The direct route hands out the real buffer's own memory and leaves
    // the proxy's staging fields alone.
    return m_Serializing ? StageBufferWrite(AsProxy(buffer), offset, size)
                         : m_RealDevice->BeginIndexBufferWrite(RealOf(AsProxy(buffer)), offset, size);
}

void GfxDeviceClient::EndIndexBufferWrite(IndexBuffer* buffer, int bytesWritten)
{
    if (m_Serializing)
        SendBufferWrite<kGfxCmd_EndIndexBufferWrite>(AsProxy(buffer), bytesWritten);
    else
        m_RealDevice->EndIndexBufferWrite(RealOf(AsProxy(buffer)), bytesWritten);
}

void GfxDeviceClient::DeleteIndexBuffer(IndexBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    ThreadedIndexBuffer* proxy = AsProxy(buffer);
    UnlinkIndexBuffer(proxy);
    // Zero bytes written sends no command; the call is made only to free a staging block left by a
    // write that was never ended.
    SendBufferWrite<kGfxCmd_EndIndexBufferWrite>(proxy, 0);
    // The proxy is not freed here: commands sent earlier may still refer to it, and its address
    // goes along with the delete.
    Send<kGfxCmd_DeleteIndexBuffer>(GfxCmdPointer{proxy});
}

void GfxDeviceClient::UpdateVertexBuffer(VertexBuffer* buffer, int usage, int flags, int size, const void* data)
{
    SendBufferUpdate<kGfxCmd_UpdateVertexBuffer>(AsProxy(buffer), usage, flags, size, data);
}

void* GfxDeviceClient::BeginVertexBufferWrite(VertexBuffer* buffer, int offset, int size)
{
    return m_Serializing ? StageBufferWrite(AsProxy(buffer), offset, size)
                         : m_RealDevice->BeginVertexBufferWrite(RealOf(AsProxy(buffer)), offset, size);
}

void GfxDeviceClient::EndVertexBufferWrite(VertexBuffer* buffer, int bytesWritten)
{
    // Must take the same route as the begin call did, as for index buffers.
    if (m_Serializing)
        SendBufferWrite<kGfxCmd_EndVertexBufferWrite>(AsProxy(buffer), bytesWritten);
    else
        m_RealDevice->EndVertexBufferWrite(RealOf(AsProxy(buffer)), bytesWritten);
}

void GfxDeviceClient::DeleteVertexBuffer(VertexBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    ThreadedVertexBuffer* proxy = AsProxy(buffer);
    UnlinkVertexBuffer(proxy);
    // Drops an open staging block before the proxy is given away; the command named in the
    // template argument is not posted for zero bytes.
    SendBufferWrite<kGfxCmd_EndVertexBufferWrite>(proxy, 0);
    Send<kGfxCmd_DeleteVertexBuffer>(GfxCmdPointer{proxy});
}

void GfxDeviceClient::SetIndexBufferName(IndexBuffer* buffer, const char* name)
{
    Send<kGfxCmd_SetIndexBufferName>(GfxNameCall{reinterpret_cast<uintptr_t>(AsProxy(buffer)), name});
}

void GfxDeviceClient::SetVertexBufferName(VertexBuffer* buffer, const char* name)
{
    Send<kGfxCmd_SetVertexBufferName>(GfxNameCall{reinterpret_cast<uintptr_t>(AsProxy(buffer)), name});
}

VertexDeclaration* GfxDeviceClient::GetVertexDeclaration(const VertexChannelsLayout& layout)
{
    ThreadedVertexDeclaration* proxy =
        static_cast<ThreadedVertexDeclaration*>(m_DeclarationCache.GetVertexDeclaration(layout));
    // The cache can return a proxy it has handed out before. The flag lets the first request send
    // the command and later ones return at once; it says that the command was sent, not that the
    // real declaration exists.
    if (proxy->requested)
        return proxy;
    proxy->requested = true;
    Send<kGfxCmd_GetVertexDeclaration>(GfxCmdGetVertexDeclaration{proxy, layout});
    return proxy;
}

// ---- Render surfaces ----

ClientRenderSurface* GfxDeviceClient::NewSurfaceRecord(bool color, bool backBuffer)
{
    ClientRenderSurface* record = new ClientRenderSurface();
    // Only the base part is zeroed, and the cast makes the address and the size refer to that same
    // part. The fields that ClientRenderSurface adds keep what its construction gave them.
    memset(static_cast<RenderSurfaceBase*>(record), 0, sizeof(RenderSurfaceBase));
    record->colorSurface = color;
    record->backBuffer = backBuffer;
    record->samples = 1;
    return record;
}

bool GfxDeviceClient::IsRenderTargetSizeSupported(int width, int height) const
{
    // Until a real device exists the base class answers, so the query can be made at any time; the
    // two format queries below work the same way.
    return m_RealDevice != nullptr ? m_RealDevice->IsRenderTargetSizeSupported(width, height)
                                   : GfxDevice::IsRenderTargetSizeSupported(width, height);
}

int GfxDeviceClient::GetDefaultRTFormat() const
{
    return m_RealDevice != nullptr ? m_RealDevice->GetDefaultRTFormat() : GfxDevice::GetDefaultRTFormat();
}

int GfxDeviceClient::GetDefaultHDRRTFormat() const
{
    return m_RealDevice != nullptr ? m_RealDevice->GetDefaultHDRRTFormat() : GfxDevice::GetDefaultHDRRTFormat();
}

RenderSurfaceBase* GfxDeviceClient::CreateRenderColorSurface(TextureID texture, int width, int height, int samples,
                                                             int depth, int dimension, int format, uint32_t flags)
{
    ClientRenderSurface* record = NewSurfaceRecord(true, false);
    // Membership in this set is how Record tells the client's own records from surfaces made
    // elsewhere. A record left out would be wrapped as a foreign one at its next use.
    m_OwnSurfaces.insert(record);
    // The description is filled in here and not by the command, since the client reads it back,
    // for instance for the current target's size. The format is the exception and goes only into
    // the command.
    record->textureID = texture;
    record->width = width;
    record->height = height;
    record->depth = depth;
    record->samples = samples;
    record->flags = flags;
    record->dimension = dimension;
    Send<kGfxCmd_CreateRenderColorSurface>(
        GfxCmdCreateRenderColorSurface{record, texture, width, height, samples, depth, dimension, format, flags, 0});
    return record;
}

RenderSurfaceBase* GfxDeviceClient::CreateRenderDepthSurface(TextureID texture, int width, int height, int samples,
                                                             int dimension, int depthFormat, uint32_t flags)
{
    ClientRenderSurface* record = NewSurfaceRecord(false, false);
    // Registered as for colour surfaces, so that Record passes it through unchanged.
    m_OwnSurfaces.insert(record);
    record->textureID = texture;
    record->width = width;
    record->height = height;
    record->samples = samples;
    record->flags = flags;
    record->dimension = dimension;
    record->depthFormat = depthFormat;
    Send<kGfxCmd_CreateRenderDepthSurface>(
        GfxCmdCreateRenderDepthSurface{record, texture, width, height, samples, dimension, depthFormat, flags});
    return record;
}

void GfxDeviceClient::DestroyRenderSurface(RenderSurfaceBase*& surface)
{
    ClientRenderSurface* record = Record(surface);
    // The caller's pointer is cleared in every case, even for a back buffer, whose record is then
    // left alone by the return below.
    surface = nullptr;
    if (record == nullptr || record->backBuffer)
        return;
    // The record is about to be given away, so no binding may keep it: Clear writes through these
    // pointers and the size queries read through them.
    for (ClientRenderSurface*& bound : m_ColorTargets)
    {
        if (bound == record)
            bound = nullptr;
    }
    if (m_DepthTarget == record)
        m_DepthTarget = nullptr;
    m_OwnSurfaces.erase(record);
    // The map is keyed by the real surface. Without this, a later surface at the same address
    // would find the old record.
    if (record->foreign)
        m_ForeignSurfaces.erase(record->realSurface);
    Send<kGfxCmd_DestroyRenderSurface>(GfxCmdPointer{record});
}

ClientRenderSurface* GfxDeviceClient::Record(RenderSurfaceBase* surface)
{
    if (surface == nullptr || m_OwnSurfaces.count(surface) != 0)
        return static_cast<ClientRenderSurface*>(surface);
    // A surface the shell made on the real device itself: a record stands for it in commands.
    // The shell may refill a surface in place, so the record takes its fields at every use.
    ClientRenderSurface*& wrapper = m_ForeignSurfaces[surface];
    // Indexing the map inserted a null entry on first sight, and the reference writes the new
    // record straight into it.
    if (wrapper == nullptr)
        wrapper = NewSurfaceRecord(surface->colorSurface, false);
    static_cast<RenderSurfaceBase&>(*wrapper) = *surface;
    wrapper->realSurface = surface;
    wrapper->foreign = true;
    return wrapper;
}

RenderSurfaceBase* GfxDeviceClient::CallerSurface(ClientRenderSurface* record)
{
    return record != nullptr && record->foreign ? record->realSurface : record;
}

void GfxDeviceClient::DiscardContents(RenderSurfaceBase*& surface)
{
    ClientRenderSurface* record = Record(surface);
    if (record == nullptr)
        return;
    // Clear sets usage to 1 on the targets it clears; discarding puts it back to 0.
    record->usage = 0;
    Send<kGfxCmd_DiscardContents>(GfxCmdPointer{record});
}

void GfxDeviceClient::SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name)
{
    // A null surface gives a null record, and so key 0.
    Send<kGfxCmd_SetRenderSurfaceName>(GfxNameCall{reinterpret_cast<uintptr_t>(Record(surface)), name});
}

// ---- Skin pose buffers ----

GPUSkinPoseBuffer* GfxDeviceClient::CreateGPUSkinPoseBuffer()
{
    ThreadedGPUSkinPoseBuffer* proxy = ZOLVA_NEW(ThreadedGPUSkinPoseBuffer, kMemGfxThread)();
    Send<kGfxCmd_CreateGPUSkinPoseBuffer>(GfxCmdPointer{proxy});
    return proxy;
}

void GfxDeviceClient::DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    Send<kGfxCmd_DeleteGPUSkinPoseBuffer>(GfxCmdPointer{static_cast<ThreadedGPUSkinPoseBuffer*>(buffer)});
}

void GfxDeviceClient::UpdateSkinPoseBuffer(GPUSkinPoseBuffer* buffer, const Matrix4x4f* bones, int boneCount)
{
    ThreadedGPUSkinPoseBuffer* proxy = static_cast<ThreadedGPUSkinPoseBuffer*>(buffer);
    // Clamped before it is stored, so the proxy and the command carry the same count, and a
    // negative one becomes an empty pose.
    boneCount = std::max(boneCount, 0);
    proxy->boneCount = boneCount;
    Send<kGfxCmd_UpdateSkinPoseBuffer>(GfxUpdateSkinPoseBufferCall{GfxCmdUpdateSkinPoseBuffer{proxy, boneCount}, bones});
}
