/*
 * Turns the compute calls of the device interface into commands for Send, and goes straight to the
 * real device for reflection and uniforms. Programs and constant buffers are handed to callers as
 * client records created here; later calls cast the handle back to its record and put the record
 * pointer into the command. The direct calls pass on the realProgram held in that record, between
 * taking and releasing the graphics context.
 */
#include "Runtime/GraphicsDevice/Threaded/GfxDeviceClient.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"

// Compute: buffers and their data, random-write targets, programs with their constant buffers
// and resources, and dispatch. Program reflection and uniforms are asked of the real device with
// the graphics context taken for the call.

void GfxDeviceClient::SetComputeBufferData(ComputeBufferID buffer, const void* data, int size)
{
    // Setting buffer data fails a recording without looking at m_Serializing, unlike
    // CreateComputeProgram; the command is sent all the same.
    MarkRecordingFailed();
    // The size is clamped before it is widened to unsigned: -1 becomes 0, where a direct cast
    // would give 18446744073709551615.
    Send<kGfxCmd_SetComputeBufferData>(
        GfxComputeBufferDataCall{GfxCmdComputeBufferData{buffer, uint64_t(std::max(size, 0))}, data});
}

void GfxDeviceClient::GetComputeBufferData(ComputeBufferID buffer, void* destination, int size)
{
    // The command holds the caller's destination pointer itself, so that memory must stay valid
    // until the command has written to it.
    Send<kGfxCmd_GetComputeBufferData>(GfxCmdGetComputeBufferData{buffer, uint64_t(std::max(size, 0)), destination});
}

void GfxDeviceClient::CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, int offset)
{
    Send<kGfxCmd_CopyComputeBufferCount>(GfxCmdCopyComputeBufferCount{source, destination, offset});
}

void GfxDeviceClient::SetRandomWriteTargetTexture(int index, TextureID texture)
{
    Send<kGfxCmd_SetRandomWriteTargetTexture>(GfxRandomWriteTargetCall{index, texture});
}

void GfxDeviceClient::SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer)
{
    Send<kGfxCmd_SetRandomWriteTargetBuffer>(GfxRandomWriteTargetCall{index, buffer});
}

void GfxDeviceClient::ClearRandomWriteTargets()
{
    Send<kGfxCmd_ClearRandomWriteTargets>();
}

ComputeProgram* GfxDeviceClient::CreateComputeProgram(const uint8_t* code, int size)
{
    // The same pointer goes into the command and back to the caller, so the handle does not depend
    // on a result from Send.
    ClientComputeProgram* record = ZOLVA_NEW(ClientComputeProgram, kMemGfxThread)();
    // A program created while serializing fails the recording, but is still created and sent.
    if (m_Serializing)
        MarkRecordingFailed();
    Send<kGfxCmd_CreateComputeProgram>(GfxCreateComputeProgramCall{record, code, uint64_t(std::max(size, 0))});
    return record;
}

void GfxDeviceClient::DestroyComputeProgram(ComputeProgram*& program)
{
    // The handle is copied first because program is a reference: the caller's pointer is then null
    // on both paths, also when there was nothing to destroy.
    ClientComputeProgram* record = static_cast<ClientComputeProgram*>(program);
    program = nullptr;
    if (record == nullptr)
        return;
    // The record is not freed here, since the command still carries its pointer.
    Send<kGfxCmd_DestroyComputeProgram>(GfxCmdPointer{record});
}

// Program reflection reads the real program: asked on the real device with the context held.
void GfxDeviceClient::ResolveComputeProgramResources(ComputeProgram* program, ComputeKernelResources& kernel,
                                                     std::vector<ComputeConstantBufferLayout>& constantBuffers,
                                                     std::vector<ComputeUniformInfo>& uniforms, bool updateOnly)
{
    ClientComputeProgram* record = static_cast<ClientComputeProgram*>(program);
    // Acquire and release must stay paired: an early return between them would leave the context
    // taken. A null program is passed on as a null real program.
    AcquireGraphicsContext();
    m_RealDevice->ResolveComputeProgramResources(record != nullptr ? record->realProgram : nullptr, kernel,
                                                 constantBuffers, uniforms, updateOnly);
    ReleaseGraphicsContext();
}

void GfxDeviceClient::CreateComputeConstantBuffers(int count, const int sizes[], ComputeConstantBuffer* buffers[])
{
    // The limit is checked before the fixed array is filled; on failure the caller's buffers are
    // left as they were.
    if (count > kGfxMaxComputeConstantBuffers)
    {
        ErrorStringMsg("CreateComputeConstantBuffers takes at most 16 buffers, not %d", count);
        return;
    }
    // A negative count is treated as zero: -3 creates no records and leaves buffers untouched, yet
    // the command is sent with count 0.
    count = std::max(count, 0);
    ClientComputeConstantBuffer* records[kGfxMaxComputeConstantBuffers] = {};
    for (int i = 0; i < count; ++i)
    {
        records[i] = ZOLVA_NEW(ClientComputeConstantBuffer, kMemGfxThread)();
        records[i]->size = sizes[i];
        buffers[i] = records[i];
    }
    Send<kGfxCmd_CreateComputeConstantBuffers>(GfxComputeConstantBuffersCall{count, records});
}

void GfxDeviceClient::DestroyComputeConstantBuffers(int count, ComputeConstantBuffer* buffers[])
{
    if (count > kGfxMaxComputeConstantBuffers)
    {
        ErrorStringMsg("DestroyComputeConstantBuffers takes at most 16 buffers, not %d", count);
        return;
    }
    count = std::max(count, 0);
    ClientComputeConstantBuffer* records[kGfxMaxComputeConstantBuffers] = {};
    // The handles are copied into a separate array, so clearing the caller's pointers below does
    // not change what was sent.
    for (int i = 0; i < count; ++i)
        records[i] = static_cast<ClientComputeConstantBuffer*>(buffers[i]);
    Send<kGfxCmd_DestroyComputeConstantBuffers>(GfxComputeConstantBuffersCall{count, records});
    for (int i = 0; i < count; ++i)
        buffers[i] = nullptr;
}

void GfxDeviceClient::CreateComputeBuffer(ComputeBufferID buffer, int count, int stride, uint32_t flags)
{
    Send<kGfxCmd_CreateComputeBuffer>(
        GfxCmdCreateComputeBuffer{buffer, uint64_t(std::max(count, 0)), uint64_t(std::max(stride, 0)), flags});
}

void GfxDeviceClient::DestroyComputeBuffer(ComputeBufferID buffer)
{
    // Id 0 is taken as no buffer, and no command is sent for it.
    if (buffer == 0)
        return;
    Send<kGfxCmd_DestroyComputeBuffer>(GfxCmdU64{buffer});
}

void GfxDeviceClient::SetComputeUniform(ComputeProgram* program, const ComputeUniformInfo& info, int byteCount,
                                        const void* data)
{
    ClientComputeProgram* record = static_cast<ClientComputeProgram*>(program);
    AcquireGraphicsContext();
    m_RealDevice->SetComputeUniform(record != nullptr ? record->realProgram : nullptr, info, byteCount, data);
    ReleaseGraphicsContext();
}

void GfxDeviceClient::UpdateComputeResources(int count, ComputeConstantBuffer* const buffers[], uint32_t dirtyMask,
                                             const uint8_t* data, const int sizes[], const int offsets[],
                                             const int bindSlots[])
{
    // Zero is a silent no-op, while a negative count is an error here rather than being clamped.
    // With the limit of 16 that the message gives, 0 sends nothing, 16 is sent, and -1 and 17 are
    // reported.
    if (count == 0)
        return;
    if (count < 0 || count > kGfxMaxComputeConstantBuffers)
    {
        ErrorStringMsg("UpdateComputeResources takes at most 16 buffers, not %d", count);
        return;
    }
    // Value initialization leaves the resource slots from count upwards empty.
    GfxUpdateComputeResourcesCall call{};
    call.count = count;
    call.dirtyMask = dirtyMask;
    call.data = data;
    for (int i = 0; i < count; ++i)
        call.resources[i] = GfxCmdComputeResource{static_cast<ClientComputeConstantBuffer*>(buffers[i]), sizes[i],
                                                  offsets[i], bindSlots[i]};
    Send<kGfxCmd_UpdateComputeResources>(call);
}

void GfxDeviceClient::SetComputeTextures(const ComputeTextureBinding* textures, int textureCount,
                                         const ComputeBufferBinding* buffers, int bufferCount,
                                         const ComputeImageBinding* images, int imageCount)
{
    // The three lists are clamped separately, so a negative count empties its own list without
    // dropping the other two.
    Send<kGfxCmd_SetComputeTextures>(GfxSetComputeTexturesCall{textures, std::max(textureCount, 0), buffers,
                                                               std::max(bufferCount, 0), images,
                                                               std::max(imageCount, 0)});
}

void GfxDeviceClient::BindComputeProgram(ComputeProgram*& program)
{
    ClientComputeProgram* record = static_cast<ClientComputeProgram*>(program);
    // A null program sends nothing, so it does not undo an earlier bind.
    if (record == nullptr)
        return;
    Send<kGfxCmd_BindComputeProgram>(GfxCmdPointer{record});
}

void GfxDeviceClient::DispatchComputeProgram(ComputeProgram*& program, int x, int y, int z)
{
    ClientComputeProgram* record = static_cast<ClientComputeProgram*>(program);
    // Without a program the dispatch is dropped silently. The reference parameter is only read
    // here, never reassigned.
    if (record == nullptr)
        return;
    Send<kGfxCmd_DispatchComputeProgram>(GfxCmdDispatchComputeProgram{record, x, y, z});
}

void GfxDeviceClient::DrawProceduralIndirect(GfxPrimitiveType topology, ComputeBufferID buffer, int argsOffset)
{
    // The draw arguments stay in the buffer; the client passes on just its id and the offset at
    // which they begin.
    Send<kGfxCmd_DrawProceduralIndirect>(
        GfxDrawProceduralIndirectCall{int32_t(topology), GfxCmdDrawProceduralIndirect{buffer, argsOffset}});
}
