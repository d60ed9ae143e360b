#include "Runtime/GraphicsDevice/Threaded/GfxDeviceWorker.h"

#include <algorithm>
#include <string>

#include "Runtime/CoreServices/Jobs/ThreadedStreamBuffer.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Threads/Thread.h"
#include "Runtime/GraphicsDevice/DynamicVBO.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/Threaded/GfxCommandStream.h"
#include "Runtime/GraphicsDevice/Threaded/GfxCommandTable.h"
#include "Runtime/GraphicsDevice/Threaded/ThreadedDisplayList.h"
#include "Runtime/GraphicsDevice/Threaded/ThreadedResources.h"

namespace
{
// The last command any worker executed, for the unhandled-command message.
std::atomic<uint32_t> s_LastCommand{0};

template<class T>
T Read(ThreadedStreamBuffer& stream)
{
    return ReadGfxRecord<T>(stream);
}

template<class T>
T* ReadPointer(ThreadedStreamBuffer& stream)
{
    return static_cast<T*>(const_cast<void*>(Read<GfxCmdPointer>(stream).pointer));
}

VertexBuffer* RealOf(ThreadedVertexBuffer* proxy)
{
    return proxy != nullptr ? proxy->realBuffer : nullptr;
}
IndexBuffer* RealOf(ThreadedIndexBuffer* proxy)
{
    return proxy != nullptr ? proxy->realBuffer : nullptr;
}
VertexDeclaration* RealOf(ThreadedVertexDeclaration* proxy)
{
    return proxy != nullptr ? proxy->realDeclaration : nullptr;
}
GPUSkinPoseBuffer* RealOf(ThreadedGPUSkinPoseBuffer* proxy)
{
    return proxy != nullptr ? proxy->realBuffer : nullptr;
}

// A record whose real surface is null stands for the back buffer's surface of its kind.
RenderSurfaceBase* RealSurface(GfxDevice& device, ClientRenderSurface* record)
{
    if (record == nullptr)
        return nullptr;
    if (record->realSurface != nullptr)
        return record->realSurface;
    return record->colorSurface ? device.GetBackBufferColorSurface() : device.GetBackBufferDepthSurface();
}
}

GfxDeviceWorker::GfxDeviceWorker(int maxDepth, ThreadedStreamBuffer* mainStream)
    : m_CurrentStream(mainStream), m_MainStream(mainStream), m_MaxDepth(maxDepth)
{
    m_ListStreams = static_cast<ThreadedStreamBuffer*>(
        ZOLVA_MALLOC_ALIGNED(kMemGfxThread, sizeof(ThreadedStreamBuffer) * size_t(maxDepth), 64));
    m_ListStack = static_cast<ThreadedDisplayList**>(
        ZOLVA_MALLOC_ALIGNED(kMemGfxThread, sizeof(ThreadedDisplayList*) * size_t(maxDepth), 16));
    for (int i = 0; i < maxDepth; ++i)
    {
        new (&m_ListStreams[i]) ThreadedStreamBuffer();
        m_ListStack[i] = nullptr;
    }
}

GfxDeviceWorker::~GfxDeviceWorker()
{
    const bool threadStarted = m_Thread != nullptr;
    if (threadStarted)
    {
        m_Thread->WaitForExit(true);
        ZOLVA_DELETE(m_Thread, kMemGfxThread);
        m_Thread = nullptr;
    }
    if (m_RealDevice != nullptr)
    {
        // The render thread let the context go with the quit command; the device is destroyed here.
        if (threadStarted)
            m_RealDevice->AcquireGraphicsContext();
        SetRealGfxDeviceThread();
        ZOLVA_DELETE(m_RealDevice, kMemGfxDevice);
        m_RealDevice = nullptr;
        SetRealGfxDevice(nullptr);
    }
    for (int i = 0; i < m_MaxDepth; ++i)
    {
        if (m_ListStack[i] != nullptr)
            m_ListStack[i]->Release();
        m_ListStreams[i].~ThreadedStreamBuffer();
    }
    ZOLVA_FREE(kMemGfxThread, m_ListStreams);
    ZOLVA_FREE(kMemGfxThread, m_ListStack);
}

GfxDevice* GfxDeviceWorker::CreateRealDeviceAndThread(int renderer, bool startThread, bool deviceOption,
                                                      RealGfxDeviceFactory factory)
{
    GfxDevice* device = factory(renderer);
    if (device == nullptr)
        return nullptr;
    m_RealDevice = device;
    SetRealGfxDevice(device);
    if (startThread)
    {
        m_Thread = ZOLVA_NEW(Thread, kMemGfxThread)();
        m_Thread->SetName("ZolvaGfxDeviceWorker");
        device->ReleaseGraphicsContext();
        m_Thread->Run(&GfxDeviceWorker::RenderThreadEntry, this, 0, uint32_t(GetThreadProcessorMask()));
        m_Thread->SetPriority(ThreadPriority(GetThreadPriority()));
    }
    return device;
}

void* GfxDeviceWorker::RenderThreadEntry(void* data)
{
    GfxDeviceWorker* worker = static_cast<GfxDeviceWorker*>(data);
    worker->m_RealDevice->AcquireGraphicsContext();
    SetRealGfxDeviceThread();
    static_cast<GfxThreadableDevice*>(worker->m_RealDevice)->OnClientCreated(1);
    worker->RunLoop();
    return nullptr;
}

void GfxDeviceWorker::RunLoop()
{
    while (!m_Quit)
        ExecuteCommand(*m_CurrentStream);
}

void GfxDeviceWorker::ReportUnhandledCommand(uint32_t lastCommand, uint32_t command)
{
    ErrorStringMsg("Gfx command not handled: %d (Last command: %d)", int(command), int(lastCommand));
}

void GfxDeviceWorker::WaitOnCPUFence(uint32_t fence)
{
    while (int32_t(fence - m_FenceCounter.load(std::memory_order_acquire)) > 0)
        m_FenceSemaphore.WaitForSignal();
}

void GfxDeviceWorker::GetStats(GfxDeviceStats& out)
{
    std::lock_guard<std::mutex> lock(m_StatsMutex);
    out = m_StatsCopy;
}

void GfxDeviceWorker::PushList(ThreadedDisplayList* list)
{
    if (m_Depth >= m_MaxDepth)
    {
        ErrorStringMsg("Display list nested deeper than %d levels is not replayed", m_MaxDepth);
        list->Release();
        return;
    }
    m_ListStack[m_Depth] = list;
    const dynamic_array<uint8_t>& body = list->GetBody();
    m_ListStreams[m_Depth].CreateFromMemory(body.data(), uint32_t(body.size()));
    m_CurrentStream = &m_ListStreams[m_Depth];
    ++m_Depth;
}

void GfxDeviceWorker::PopList()
{
    if (m_Depth == 0)
    {
        ErrorString("End of a display list read outside any list");
        return;
    }
    --m_Depth;
    ThreadedDisplayList* list = m_ListStack[m_Depth];
    m_ListStack[m_Depth] = nullptr;
    m_ListStreams[m_Depth].Destroy();
    m_CurrentStream = m_Depth > 0 ? &m_ListStreams[m_Depth - 1] : m_MainStream;
    list->Release();
}

void GfxDeviceWorker::ReplayDisplayListNow(ThreadedDisplayList* list)
{
    list->Retain();
    PushList(list);
    while (m_Depth > 0)
        ExecuteCommand(*m_CurrentStream);
}

const void* GfxDeviceWorker::ReadBlock(ThreadedStreamBuffer& stream, uint32_t size, bool byPointer)
{
    return ReadGfxDataBlock(stream, size, byPointer, m_Depth > 0, m_Scratch);
}

void GfxDeviceWorker::FreeScratch()
{
    m_Scratch = dynamic_array<uint8_t>(kMemDynamicArray);
}

void GfxDeviceWorker::ExecuteBufferWrite(ThreadedStreamBuffer& stream, bool vertexBuffer)
{
    const GfxCmdEndBufferWrite record = Read<GfxCmdEndBufferWrite>(stream);
    const void* data = ReadBlock(stream, uint32_t(record.size), false);
    GfxDevice& device = *m_RealDevice;
    const uint32_t capacity = vertexBuffer ? static_cast<ThreadedVertexBuffer*>(record.buffer)->realSize
                                           : static_cast<ThreadedIndexBuffer*>(record.buffer)->realSize;
    if (capacity < record.offset || capacity < record.size || capacity < record.offset + record.size)
    {
        ErrorString(vertexBuffer ? "Illegal offset/size in BeginWriteVertices()" : "Illegal offset/size in BeginWriteIndices()");
        FreeScratch();
        return;
    }
    if (vertexBuffer)
    {
        VertexBuffer* real = static_cast<ThreadedVertexBuffer*>(record.buffer)->realBuffer;
        if (void* target = device.BeginVertexBufferWrite(real, int(record.offset), int(record.size)))
        {
            memcpy(target, data, size_t(record.size));
            device.EndVertexBufferWrite(real, int(record.size));
        }
    }
    else
    {
        IndexBuffer* real = static_cast<ThreadedIndexBuffer*>(record.buffer)->realBuffer;
        if (void* target = device.BeginIndexBufferWrite(real, int(record.offset), int(record.size)))
        {
            memcpy(target, data, size_t(record.size));
            device.EndIndexBufferWrite(real, int(record.size));
        }
    }
    FreeScratch();
}

void GfxDeviceWorker::ExecuteDrawBuffers(ThreadedStreamBuffer& stream)
{
    const GfxCmdDrawBuffers record = Read<GfxCmdDrawBuffers>(stream);
    VertexStreamSource streams[kGfxMaxDrawStreams] = {};
    const int streamCount = std::clamp(record.streamCount, 0, int(kGfxMaxDrawStreams));
    const GfxCmdDrawStream* sources = ReadGfxArray<GfxCmdDrawStream>(stream, size_t(std::max(record.streamCount, 0)));
    for (int i = 0; i < streamCount; ++i)
        streams[i] = VertexStreamSource{RealOf(sources[i].buffer), sources[i].stride};
    const DrawBuffersRange* ranges = ReadGfxArray<DrawBuffersRange>(stream, size_t(std::max(record.rangeCount, 0)));
    m_RealDevice->DrawBuffers(RealOf(record.indexBuffer), streams, streamCount, ranges, std::max(record.rangeCount, 0),
                              RealOf(record.declaration), record.channels);
}

void GfxDeviceWorker::ExecuteDynamicVBOChunk(ThreadedStreamBuffer& stream)
{
    const GfxCmdDynamicVBOChunk header = Read<GfxCmdDynamicVBOChunk>(stream);
    DynamicVBO* vbo = m_RealDevice->GetDynamicVBO();
    void* vertices = nullptr;
    uint16_t* indices = nullptr;
    const bool granted = vbo != nullptr &&
                         vbo->GetChunk(header.stride, header.vertexCount, header.indexCount,
                                       GfxPrimitiveType(header.topology), &vertices,
                                       header.indexCount != 0 ? &indices : nullptr);
    // A refused chunk is still read to its end, so the next command is found.
    ReadGfxChunked(stream, granted ? vertices : nullptr, header.vertexCount * header.stride);
    if (header.indexCount != 0)
        ReadGfxChunked(stream, granted ? indices : nullptr, header.indexCount * 2);
    if (granted)
        vbo->ReleaseChunk(header.vertexCount, header.indexCount);
}

void GfxDeviceWorker::ExecuteCommand(ThreadedStreamBuffer& stream)
{
    GfxDevice& device = *m_RealDevice;
    const uint32_t command = stream.ReadValue();
    bool publish = false;
    switch (command)
    {
#define ZOLVA_GFX_REPLAY_TABLE_COMMAND(name)                                                                   \
    case kGfxCmd_##name: publish = ReplayGfxCommandEntry<kGfxCmd_##name>(device, stream); break;
        ZOLVA_GFX_TABLE_COMMANDS(ZOLVA_GFX_REPLAY_TABLE_COMMAND)
#undef ZOLVA_GFX_REPLAY_TABLE_COMMAND
    case kGfxCmd_CreateTextureCombiners:
    {
        const GfxCmdCreateTextureCombiners record = Read<GfxCmdCreateTextureCombiners>(stream);
        record.record->realCombiners = device.CreateTextureCombiners(record.stageCount, record.record->stages);
        break;
    }
    case kGfxCmd_DeleteTextureCombiners:
    {
        ClientTextureCombiners* record = ReadPointer<ClientTextureCombiners>(stream);
        device.DeleteTextureCombiners(record->realCombiners);
        ZOLVA_DELETE(record, kMemGfxThread);
        break;
    }
    case kGfxCmd_SetTextureCombiners:
    {
        const ClientTextureCombiners* record = Read<GfxCmdSetTextureCombiners>(stream).record;
        const size_t count = size_t(record->stageCount);
        const GfxCmdTextureBinding* bindings = ReadGfxArray<GfxCmdTextureBinding>(stream, count);
        const GfxCmdColor* scaleOffsets = ReadGfxArray<GfxCmdColor>(stream, count);
        const GfxCmdColor* colors = ReadGfxArray<GfxCmdColor>(stream, count);
        dynamic_array<TextureCombinerBinding> textures(count, kMemTempAlloc);
        dynamic_array<Vector4f> placements(count, kMemTempAlloc);
        dynamic_array<Vector4f> constants(count, kMemTempAlloc);
        for (size_t i = 0; i < count; ++i)
        {
            textures[i] = TextureCombinerBinding{TextureID(bindings[i].texture), bindings[i].dimension & 0xF,
                                                 bindings[i].mipBias};
            const float* placement = scaleOffsets[i].color;
            const float* color = colors[i].color;
            placements[i] = Vector4f(placement[0], placement[1], placement[2], placement[3]);
            constants[i] = Vector4f(color[0], color[1], color[2], color[3]);
        }
        static_cast<GfxThreadableDevice&>(device).SetTextureCombinersThreadable(
            record->realCombiners, textures.data(), placements.data(), constants.data());
        break;
    }
    case kGfxCmd_SetTexture:
    {
        const GfxCmdSetTexture record = Read<GfxCmdSetTexture>(stream);
        device.SetTexture(record.stage, record.unit, record.samplerUnit, TextureID(record.texture), record.dimension,
                          record.mipBias);
        break;
    }
    case kGfxCmd_SetTextureParams:
    {
        const GfxCmdSetTextureParams record = Read<GfxCmdSetTextureParams>(stream);
        device.SetTextureParams(TextureID(record.texture), record.dimension, record.filter, record.wrap,
                                record.anisoLevel, record.hasMips != 0, record.colorSpace);
        publish = true;
        break;
    }
    case kGfxCmd_SetShaderPropertyBlock:
    {
        const GfxCmdSetShaderPropertyBlock record = Read<GfxCmdSetShaderPropertyBlock>(stream);
        const size_t entries = size_t(std::max(record.entryCount, 0));
        const size_t values = size_t(std::max(record.valueCount, 0));
        const ShaderPropertyBlockEntry* entryData = ReadGfxArray<ShaderPropertyBlockEntry>(stream, entries);
        const uint32_t* valueData = ReadGfxArray<uint32_t>(stream, values);
        device.SetShaderPropertyBlock(entryData, entries, valueData, values);
        break;
    }
    case kGfxCmd_CreateGpuProgram:
    {
        const GfxCmdCreateGpuProgram record = Read<GfxCmdCreateGpuProgram>(stream);
        GpuProgram* program = device.CreateGpuProgram(*static_cast<const std::string*>(record.text), *record.output);
        *record.result = program;
        std::atomic_thread_fence(std::memory_order_seq_cst);
        stream.PublishReadPosition();
        m_DoneSemaphore.Signal();
        break;
    }
    case kGfxCmd_SetShaders:
    {
        const GfxCmdSetShaders record = Read<GfxCmdSetShaders>(stream);
        const uint8_t* values[kGpuProgramSlotCount] = {};
        size_t sizes[kGpuProgramSlotCount] = {};
        for (int i = 0; i < kGpuProgramSlotCount; ++i)
        {
            if (record.valueSizes[i] <= 0)
                continue;
            sizes[i] = size_t(record.valueSizes[i]);
            values[i] = static_cast<const uint8_t*>(stream.GetReadDataPointer(uint32_t(sizes[i]), 4));
        }
        device.SetShaders(record.programs, record.params, values, sizes);
        break;
    }
    case kGfxCmd_DestroySubProgram:
    {
        const GfxCmdDestroySubProgram record = Read<GfxCmdDestroySubProgram>(stream);
        record.destroy(record.subProgram);
        break;
    }
    case kGfxCmd_RegisterConstantBuffer:
    {
        const GfxCmdRegisterConstantBuffer record = Read<GfxCmdRegisterConstantBuffer>(stream);
        device.RegisterConstantBuffer(record.name, record.size);
        break;
    }
    case kGfxCmd_EndGeometryJobs:
        device.EndGeometryJobs();
        publish = true;
        break;
    case kGfxCmd_EndGeometryJob: device.FinishGeometryJob(uint32_t(Read<GfxCmdInt>(stream).value)); break;
    case kGfxCmd_ScheduleGeometryJobs:
    {
        const GfxCmdScheduleGeometryJobs record = Read<GfxCmdScheduleGeometryJobs>(stream);
        const int count = std::max(record.count, 0);
        const GeometryJobInstruction* source = ReadGfxArray<GeometryJobInstruction>(stream, size_t(count));
        // The fences are the client's; the real device's list takes the instructions with the
        // real buffers.
        dynamic_array<GeometryJobInstruction> instructions(size_t(count), kMemTempAlloc);
        for (int i = 0; i < count; ++i)
        {
            instructions[size_t(i)] = source[i];
            instructions[size_t(i)].target = RealOf(static_cast<ThreadedVertexBuffer*>(source[i].target));
        }
        device.ScheduleGeometryJobs(record.function, instructions.data(), count);
        publish = true;
        break;
    }
    case kGfxCmd_BeginDynamicBatching:
    {
        const GfxCmdBeginDynamicBatching record = Read<GfxCmdBeginDynamicBatching>(stream);
        device.BeginDynamicBatching(record.channels, record.channelMask, record.stride, RealOf(record.declaration),
                                    int(record.maxVertices), int(record.maxIndices), GfxPrimitiveType(record.topology));
        break;
    }
    case kGfxCmd_AddBatchStats:
    {
        const GfxCmdStats record = Read<GfxCmdStats>(stream);
        device.AddBatchStats(record.primitives, record.vertices, record.drawCalls);
        publish = true;
        break;
    }
    case kGfxCmd_DynamicBatchMesh:
    {
        GfxCmdDynamicBatchMesh record = Read<GfxCmdDynamicBatchMesh>(stream);
        const uint8_t* vertices = static_cast<const uint8_t*>(
            stream.GetReadDataPointer(record.vertexCount * record.source.stride, 4));
        const uint16_t* indices = ReadGfxArray<uint16_t>(stream, record.indexCount);
        // The copy holds the vertices from firstVertex on; the batch addresses them from 0.
        record.source.data = vertices;
        device.DynamicBatchMesh(record.world, record.source, 0, record.vertexCount, indices, record.indexCount,
                                record.transformFlags);
        publish = true;
        break;
    }
    case kGfxCmd_DynamicBatchBillboards:
    {
        const int memberCount = std::max(Read<GfxCmdInt>(stream).value, 0);
        const GfxCmdPointer* members = ReadGfxArray<GfxCmdPointer>(stream, size_t(memberCount));
        const int valueCount = std::max(Read<GfxCmdInt>(stream).value, 0);
        const float* instances = ReadGfxArray<float>(stream, size_t(valueCount));
        device.DynamicBatchBillboards(reinterpret_cast<const BillboardBatchMember* const*>(members), memberCount,
                                      instances, valueCount);
        break;
    }
    case kGfxCmd_DynamicBatchSprite:
    {
        const GfxCmdDynamicBatchSprite record = Read<GfxCmdDynamicBatchSprite>(stream);
        const BatchSpriteVertex* vertices = ReadGfxArray<BatchSpriteVertex>(stream, record.vertexCount);
        const uint16_t* indices = ReadGfxArray<uint16_t>(stream, record.indexCount);
        ColorRGBA32 color;
        memcpy(&color, &record.color, sizeof(color));
        device.DynamicBatchSprite(record.world, vertices, record.vertexCount, indices, record.indexCount, color);
        publish = true;
        break;
    }
    case kGfxCmd_EndDynamicBatching:
        device.EndDynamicBatching(uint32_t(Read<GfxCmdInt>(stream).value));
        publish = true;
        break;
    case kGfxCmd_AddDynamicBatchStats:
    {
        const GfxCmdStats record = Read<GfxCmdStats>(stream);
        device.AddDynamicBatchStats(record.primitives, record.vertices, record.drawCalls);
        publish = true;
        break;
    }
    case kGfxCmd_IncrementSetPassCount: device.IncrementSetPassCount(); break;
    case kGfxCmd_ReleaseSharedMeshData: ReadPointer<ThreadSharedObject>(stream)->Release(); break;
    case kGfxCmd_ReleaseSharedTextureData: ReadPointer<ThreadSharedObject>(stream)->Release(); break;
    case kGfxCmd_CreateGPUSkinPoseBuffer:
    {
        ThreadedGPUSkinPoseBuffer* proxy = ReadPointer<ThreadedGPUSkinPoseBuffer>(stream);
        proxy->realBuffer = device.CreateGPUSkinPoseBuffer();
        break;
    }
    case kGfxCmd_DeleteGPUSkinPoseBuffer:
    {
        ThreadedGPUSkinPoseBuffer* proxy = ReadPointer<ThreadedGPUSkinPoseBuffer>(stream);
        if (proxy->realBuffer != nullptr)
            device.DeleteGPUSkinPoseBuffer(proxy->realBuffer);
        ZOLVA_DELETE(proxy, kMemGfxThread);
        break;
    }
    case kGfxCmd_UpdateSkinPoseBuffer:
    {
        const GfxCmdUpdateSkinPoseBuffer record = Read<GfxCmdUpdateSkinPoseBuffer>(stream);
        const int bones = std::max(record.boneCount, 0);
        const void* matrices = ReadBlock(stream, uint32_t(bones) * 64, false);
        if (record.buffer->realBuffer != nullptr)
            device.UpdateSkinPoseBuffer(record.buffer->realBuffer, static_cast<const Matrix4x4f*>(matrices), bones);
        FreeScratch();
        break;
    }
    case kGfxCmd_SkinOnGPU:
    {
        const GfxCmdSkinOnGPU record = Read<GfxCmdSkinOnGPU>(stream);
        device.SkinOnGPU(VertexStreamSource{RealOf(record.source), record.sourceStride}, RealOf(record.destination),
                         RealOf(record.pose), VertexStreamSource{RealOf(record.boneWeights), record.boneWeightsStride},
                         record.vertexCount, record.bonesPerVertex, record.channelMask, record.flushNow != 0);
        publish = true;
        break;
    }
    case kGfxCmd_CreateRenderColorSurface:
    {
        const GfxCmdCreateRenderColorSurface record = Read<GfxCmdCreateRenderColorSurface>(stream);
        record.surface->realSurface =
            device.CreateRenderColorSurface(TextureID(record.texture), record.width, record.height, record.samples,
                                            record.depth, record.dimension, record.format, record.flags);
        break;
    }
    case kGfxCmd_CreateRenderDepthSurface:
    {
        const GfxCmdCreateRenderDepthSurface record = Read<GfxCmdCreateRenderDepthSurface>(stream);
        record.surface->realSurface =
            device.CreateRenderDepthSurface(TextureID(record.texture), record.width, record.height, record.samples,
                                            record.dimension, record.depthFormat, record.flags);
        break;
    }
    case kGfxCmd_DestroyRenderSurface:
    {
        ClientRenderSurface* record = ReadPointer<ClientRenderSurface>(stream);
        if (record->realSurface != nullptr)
            device.DestroyRenderSurface(record->realSurface);
        delete record;
        break;
    }
    case kGfxCmd_DiscardContents:
    {
        ClientRenderSurface* record = ReadPointer<ClientRenderSurface>(stream);
        RenderSurfaceBase* real = RealSurface(device, record);
        device.DiscardContents(real);
        break;
    }
    case kGfxCmd_SetRenderTargets:
    {
        RenderTargetSetup setup = Read<RenderTargetSetup>(stream);
        for (int i = 0; i < setup.colorCount && i < 8; ++i)
        {
            ClientRenderSurface* record = reinterpret_cast<ClientRenderSurface*>(setup.color[i]);
            setup.color[i] = record != nullptr ? RealSurface(device, record) : device.GetBackBufferColorSurface();
        }
        ClientRenderSurface* depth = reinterpret_cast<ClientRenderSurface*>(setup.depth);
        setup.depth = depth != nullptr ? RealSurface(device, depth) : device.GetBackBufferDepthSurface();
        device.SetRenderTargets(setup);
        publish = true;
        break;
    }
    case kGfxCmd_ResolveColorSurface:
    {
        const GfxCmdSurfacePair record = Read<GfxCmdSurfacePair>(stream);
        device.ResolveColorSurface(RealSurface(device, record.first), RealSurface(device, record.second));
        publish = true;
        break;
    }
    case kGfxCmd_ResolveDepthIntoTexture:
    {
        const GfxCmdSurfacePair record = Read<GfxCmdSurfacePair>(stream);
        device.ResolveDepthIntoTexture(RealSurface(device, record.first), RealSurface(device, record.second));
        publish = true;
        break;
    }
    case kGfxCmd_SetSurfaceFlags:
    {
        const GfxCmdSetSurfaceFlags record = Read<GfxCmdSetSurfaceFlags>(stream);
        device.SetSurfaceFlags(RealSurface(device, record.surface), record.setBits, record.keepMask);
        publish = true;
        break;
    }
    case kGfxCmd_RegisterNativeTexture:
    {
        const GfxCmdRegisterNativeTexture record = Read<GfxCmdRegisterNativeTexture>(stream);
        device.RegisterNativeTexture(TextureID(record.texture), reinterpret_cast<void*>(record.nativeTexture));
        break;
    }
    case kGfxCmd_UnregisterNativeTexture: device.UnregisterNativeTexture(TextureID(Read<GfxCmdU64>(stream).value)); break;
    case kGfxCmd_UploadTexture2D:
    {
        const GfxCmdUploadTexture2D r = Read<GfxCmdUploadTexture2D>(stream);
        const void* data = ReadBlock(stream, uint32_t(std::max(r.dataSize, 0)), (r.flags & kGfxUploadDataByPointer) != 0);
        device.UploadTexture2D(TextureID(r.texture), r.dimension, static_cast<const uint8_t*>(data), r.dataSize, r.width,
                               r.height, r.format, r.mipCount, r.flags, r.usage, r.colorSpace);
        FreeScratch();
        publish = true;
        break;
    }
    case kGfxCmd_UploadTextureSubData2D:
    {
        const GfxCmdUploadTextureSubData2D r = Read<GfxCmdUploadTextureSubData2D>(stream);
        const void* data = ReadBlock(stream, uint32_t(std::max(r.dataSize, 0)), false);
        device.UploadTextureSubData2D(TextureID(r.texture), static_cast<const uint8_t*>(data), r.dataSize, r.mip, r.x,
                                      r.y, r.width, r.height, r.format, r.colorSpace);
        FreeScratch();
        publish = true;
        break;
    }
    case kGfxCmd_UploadTextureCube:
    {
        const GfxCmdUploadTextureCube r = Read<GfxCmdUploadTextureCube>(stream);
        const void* data = ReadBlock(stream, uint32_t(std::max(r.dataSize, 0)), (r.flags & kGfxUploadDataByPointer) != 0);
        device.UploadTextureCube(TextureID(r.texture), static_cast<const uint8_t*>(data), r.dataSize, r.faceDataSize,
                                 r.size, r.format, r.mipCount, r.flags, r.colorSpace);
        FreeScratch();
        publish = true;
        break;
    }
    case kGfxCmd_UploadTexture3D:
    {
        const GfxCmdUploadTexture3D r = Read<GfxCmdUploadTexture3D>(stream);
        const void* data = ReadBlock(stream, uint32_t(std::max(r.dataSize, 0)), (r.flags & kGfxUploadDataByPointer) != 0);
        device.UploadTexture3D(TextureID(r.texture), static_cast<const uint8_t*>(data), r.dataSize, r.width, r.height,
                               r.depth, r.format, r.mipCount, r.flags);
        FreeScratch();
        publish = true;
        break;
    }
    case kGfxCmd_DeleteTexture: device.DeleteTexture(TextureID(Read<GfxCmdU64>(stream).value)); break;
    case kGfxCmd_BeginFrame: device.BeginFrame(); break;
    case kGfxCmd_PresentFrame:
    {
        const GfxCmdPresentFrame record = Read<GfxCmdPresentFrame>(stream);
        device.PresentFrame();
        if ((record.signal & 1) != 0)
            m_PresentSemaphore.Signal();
        m_PresentedFrame.store(record.frameNumber, std::memory_order_release);
        publish = true;
        break;
    }
    case kGfxCmd_HandleInvalidState:
    {
        bool* result = ReadPointer<bool>(stream);
        *result = device.HandleInvalidState();
        m_DoneSemaphore.Signal();
        break;
    }
    case kGfxCmd_FinishRendering:
        device.FinishRendering();
        m_DoneSemaphore.Signal();
        break;
    case kGfxCmd_InsertCPUFence:
        stream.PublishReadPosition();
        m_FenceCounter.fetch_add(1, std::memory_order_acq_rel);
        m_FenceSemaphore.Signal();
        break;
    case kGfxCmd_ImmediateVertex:
    {
        const GfxCmdVector3 v = Read<GfxCmdVector3>(stream);
        device.ImmediateVertex(v.x, v.y, v.z);
        publish = true;
        break;
    }
    case kGfxCmd_ImmediateNormal:
    {
        const GfxCmdVector3 v = Read<GfxCmdVector3>(stream);
        device.ImmediateNormal(v.x, v.y, v.z);
        publish = true;
        break;
    }
    case kGfxCmd_ImmediateColor:
    {
        const GfxCmdColor c = Read<GfxCmdColor>(stream);
        device.ImmediateColor(c.color[0], c.color[1], c.color[2], c.color[3]);
        publish = true;
        break;
    }
    case kGfxCmd_ImmediateTexCoordAll:
    {
        const GfxCmdVector3 v = Read<GfxCmdVector3>(stream);
        device.ImmediateTexCoordAll(v.x, v.y, v.z);
        publish = true;
        break;
    }
    case kGfxCmd_ImmediateTexCoord:
    {
        const GfxCmdImmediateTexCoord v = Read<GfxCmdImmediateTexCoord>(stream);
        device.ImmediateTexCoord(v.unit, v.x, v.y, v.z);
        publish = true;
        break;
    }
    case kGfxCmd_ImmediateBegin:
    {
        const GfxCmdImmediateBegin record = Read<GfxCmdImmediateBegin>(stream);
        if (record.hasChannels != 0)
        {
            const ChannelAssigns channels = Read<ChannelAssigns>(stream);
            device.ImmediateBegin(GfxPrimitiveType(record.topology), &channels);
        }
        else
            device.ImmediateBegin(GfxPrimitiveType(record.topology), nullptr);
        break;
    }
    case kGfxCmd_ImmediateEnd:
        device.ImmediateEnd();
        publish = true;
        break;
    case kGfxCmd_CaptureScreenshot:
    {
        const GfxCmdCaptureScreenshot r = Read<GfxCmdCaptureScreenshot>(stream);
        *r.result = device.CaptureScreenshot(r.left, r.bottom, r.width, r.height, r.destination);
        stream.PublishReadPosition();
        m_DoneSemaphore.Signal();
        break;
    }
    case kGfxCmd_ReadbackImage:
    {
        const GfxCmdReadbackImage r = Read<GfxCmdReadbackImage>(stream);
        *r.result = device.ReadbackImage(*r.image, r.left, r.bottom, r.width, r.height, r.destinationX, r.destinationY);
        m_DoneSemaphore.Signal();
        break;
    }
    case kGfxCmd_GrabIntoRenderTexture:
    {
        const GfxCmdGrabIntoRenderTexture r = Read<GfxCmdGrabIntoRenderTexture>(stream);
        device.GrabIntoRenderTexture(RealSurface(device, r.color), RealSurface(device, r.depth), r.x, r.y, r.width,
                                     r.height);
        publish = true;
        break;
    }
    case kGfxCmd_RestoreDefaultState:
        device.RestoreDefaultState(uintptr_t(Read<GfxCmdU64>(stream).value));
        m_DoneSemaphore.Signal();
        break;
    case kGfxCmd_SynchronizeStats:
    {
        std::lock_guard<std::mutex> lock(m_StatsMutex);
        m_StatsCopy = device.GetFrameStats();
        break;
    }
    case kGfxCmd_SetGlobalDepthBias:
    {
        const GfxCmdSetGlobalDepthBias record = Read<GfxCmdSetGlobalDepthBias>(stream);
        device.SetGlobalDepthBias(record.bias, record.slopeBias);
        break;
    }
    case kGfxCmd_Quit:
        if (m_OwnsContext)
            device.ReleaseGraphicsContext();
        m_OwnsContext = false;
        m_Quit = true;
        m_DoneSemaphore.Signal();
        break;
    case kGfxCmd_CreateIndexBuffer:
        ReadPointer<ThreadedIndexBuffer>(stream)->realBuffer = device.CreateIndexBuffer();
        break;
    case kGfxCmd_CreateVertexBuffer:
        ReadPointer<ThreadedVertexBuffer>(stream)->realBuffer = device.CreateVertexBuffer();
        break;
    case kGfxCmd_UpdateIndexBuffer:
    case kGfxCmd_UpdateVertexBuffer:
    {
        const GfxCmdUpdateBuffer record = Read<GfxCmdUpdateBuffer>(stream);
        const void* data = record.hasData != 0
            ? ReadBlock(stream, uint32_t(record.size), (record.updateFlags & kGfxUploadDataByPointer) != 0)
            : nullptr;
        if (command == kGfxCmd_UpdateIndexBuffer)
        {
            ThreadedIndexBuffer* proxy = static_cast<ThreadedIndexBuffer*>(record.buffer);
            proxy->realSize = uint32_t(record.size);
            device.UpdateIndexBuffer(proxy->realBuffer, record.usage, record.flags, int(record.size), data);
        }
        else
        {
            ThreadedVertexBuffer* proxy = static_cast<ThreadedVertexBuffer*>(record.buffer);
            proxy->realSize = uint32_t(record.size);
            device.UpdateVertexBuffer(proxy->realBuffer, record.usage, record.flags, int(record.size), data);
        }
        FreeScratch();
        break;
    }
    case kGfxCmd_EndIndexBufferWrite: ExecuteBufferWrite(stream, false); break;
    case kGfxCmd_EndVertexBufferWrite: ExecuteBufferWrite(stream, true); break;
    case kGfxCmd_DeleteIndexBuffer:
    {
        ThreadedIndexBuffer* proxy = ReadPointer<ThreadedIndexBuffer>(stream);
        if (proxy->realBuffer != nullptr)
            device.DeleteIndexBuffer(proxy->realBuffer);
        ZOLVA_DELETE(proxy, kMemGfxThread);
        break;
    }
    case kGfxCmd_DeleteVertexBuffer:
    {
        ThreadedVertexBuffer* proxy = ReadPointer<ThreadedVertexBuffer>(stream);
        if (proxy->realBuffer != nullptr)
            device.DeleteVertexBuffer(proxy->realBuffer);
        ZOLVA_DELETE(proxy, kMemGfxThread);
        break;
    }
    case kGfxCmd_GetVertexDeclaration:
    {
        const GfxCmdGetVertexDeclaration record = Read<GfxCmdGetVertexDeclaration>(stream);
        record.declaration->realDeclaration = device.GetVertexDeclaration(record.layout);
        break;
    }
    case kGfxCmd_DrawBuffers:
        ExecuteDrawBuffers(stream);
        publish = true;
        break;
    case kGfxCmd_DynamicVBOChunk:
        ExecuteDynamicVBOChunk(stream);
        publish = true;
        break;
    case kGfxCmd_DynamicVBODraw:
    {
        const GfxCmdDynamicVBODraw record = Read<GfxCmdDynamicVBODraw>(stream);
        if (DynamicVBO* vbo = device.GetDynamicVBO())
            vbo->DrawChunk(record.channels, RealOf(record.declaration));
        publish = true;
        break;
    }
    case kGfxCmd_CallDisplayList:
    {
        ThreadedDisplayList* list = Read<GfxCmdCallDisplayList>(stream).list;
        list->Patch(stream);
        // A call inside a list body is replayed at every replay of that body, which holds the
        // call's reference: each replay takes one for its pop.
        if (m_Depth > 0)
            list->Retain();
        PushList(list);
        break;
    }
    case kGfxCmd_EndDisplayList: PopList(); break;
    case kGfxCmd_TakeContextBack:
        device.AcquireGraphicsContext();
        SetRealGfxDeviceThread();
        m_OwnsContext = true;
        m_DoneSemaphore.Signal();
        break;
    case kGfxCmd_GiveContextUp:
        device.ReleaseGraphicsContext();
        m_OwnsContext = false;
        m_DoneSemaphore.Signal();
        break;
    case kGfxCmd_SetComputeBufferData:
    {
        const GfxCmdComputeBufferData record = Read<GfxCmdComputeBufferData>(stream);
        m_Scratch.clear();
        m_Scratch.append_uninitialized(size_t(record.size));
        ReadGfxChunked(stream, m_Scratch.data(), uint32_t(record.size));
        device.SetComputeBufferData(ComputeBufferID(record.buffer), m_Scratch.data(), int(record.size));
        FreeScratch();
        break;
    }
    case kGfxCmd_GetComputeBufferData:
    {
        const GfxCmdGetComputeBufferData record = Read<GfxCmdGetComputeBufferData>(stream);
        device.GetComputeBufferData(ComputeBufferID(record.buffer), record.destination, int(record.size));
        stream.PublishReadPosition();
        m_DoneSemaphore.Signal();
        break;
    }
    case kGfxCmd_SetRandomWriteTargetTexture:
    {
        const int index = Read<GfxCmdInt>(stream).value;
        device.SetRandomWriteTargetTexture(index, TextureID(Read<GfxCmdU64>(stream).value));
        break;
    }
    case kGfxCmd_SetRandomWriteTargetBuffer:
    {
        const int index = Read<GfxCmdInt>(stream).value;
        device.SetRandomWriteTargetBuffer(index, ComputeBufferID(Read<GfxCmdU64>(stream).value));
        break;
    }
    case kGfxCmd_CreateComputeProgram:
    {
        const GfxCmdCreateComputeProgram record = Read<GfxCmdCreateComputeProgram>(stream);
        m_Scratch.clear();
        m_Scratch.append_uninitialized(size_t(record.codeSize));
        ReadGfxChunked(stream, m_Scratch.data(), uint32_t(record.codeSize));
        record.record->realProgram = device.CreateComputeProgram(m_Scratch.data(), int(record.codeSize));
        FreeScratch();
        break;
    }
    case kGfxCmd_DestroyComputeProgram:
    {
        ClientComputeProgram* record = ReadPointer<ClientComputeProgram>(stream);
        device.DestroyComputeProgram(record->realProgram);
        ZOLVA_DELETE(record, kMemGfxThread);
        break;
    }
    case kGfxCmd_CreateComputeConstantBuffers:
    case kGfxCmd_DestroyComputeConstantBuffers:
    {
        const int count = std::clamp(Read<GfxCmdInt>(stream).value, 0, 16);
        const GfxCmdPointer* records = ReadGfxArray<GfxCmdPointer>(stream, size_t(count));
        int sizes[16] = {};
        ComputeConstantBuffer* buffers[16] = {};
        for (int i = 0; i < count; ++i)
        {
            const ClientComputeConstantBuffer* record = static_cast<const ClientComputeConstantBuffer*>(records[i].pointer);
            sizes[i] = record->size;
            buffers[i] = record->realBuffer;
        }
        if (command == kGfxCmd_CreateComputeConstantBuffers)
        {
            device.CreateComputeConstantBuffers(count, sizes, buffers);
            for (int i = 0; i < count; ++i)
                static_cast<ClientComputeConstantBuffer*>(const_cast<void*>(records[i].pointer))->realBuffer = buffers[i];
        }
        else
        {
            device.DestroyComputeConstantBuffers(count, buffers);
            for (int i = 0; i < count; ++i)
                ZOLVA_DELETE(static_cast<ClientComputeConstantBuffer*>(const_cast<void*>(records[i].pointer)), kMemGfxThread);
        }
        publish = true;
        break;
    }
    case kGfxCmd_CreateComputeBuffer:
    {
        const GfxCmdCreateComputeBuffer record = Read<GfxCmdCreateComputeBuffer>(stream);
        device.CreateComputeBuffer(ComputeBufferID(record.buffer), int(record.count), int(record.stride), record.flags);
        break;
    }
    case kGfxCmd_UpdateComputeResources:
    {
        const GfxCmdUpdateComputeResources record = Read<GfxCmdUpdateComputeResources>(stream);
        const int count = std::clamp(record.count, 0, 16);
        const GfxCmdComputeResource* resources = ReadGfxArray<GfxCmdComputeResource>(stream, size_t(count));
        ComputeConstantBuffer* buffers[16] = {};
        int sizes[16] = {}, offsets[16] = {}, slots[16] = {};
        for (int i = 0; i < count; ++i)
        {
            buffers[i] = resources[i].buffer != nullptr ? resources[i].buffer->realBuffer : nullptr;
            sizes[i] = resources[i].size;
            offsets[i] = resources[i].offset;
            slots[i] = resources[i].bindSlot;
        }
        const uint64_t dataSize = Read<GfxCmdU64>(stream).value;
        m_Scratch.clear();
        m_Scratch.append_uninitialized(size_t(dataSize));
        ReadGfxChunked(stream, m_Scratch.data(), uint32_t(dataSize));
        device.UpdateComputeResources(count, buffers, record.dirtyMask, m_Scratch.data(), sizes, offsets, slots);
        FreeScratch();
        publish = true;
        break;
    }
    case kGfxCmd_SetComputeTextures:
    {
        const GfxCmdSetComputeTextures record = Read<GfxCmdSetComputeTextures>(stream);
        const ComputeTextureBinding* textures =
            ReadGfxArray<ComputeTextureBinding>(stream, size_t(std::max(record.textureCount, 0)));
        const ComputeBufferBinding* buffers =
            ReadGfxArray<ComputeBufferBinding>(stream, size_t(std::max(record.bufferCount, 0)));
        const ComputeImageBinding* images =
            ReadGfxArray<ComputeImageBinding>(stream, size_t(std::max(record.imageCount, 0)));
        device.SetComputeTextures(textures, std::max(record.textureCount, 0), buffers, std::max(record.bufferCount, 0),
                                  images, std::max(record.imageCount, 0));
        publish = true;
        break;
    }
    case kGfxCmd_DrawProcedural:
    {
        const GfxCmdDrawProcedural record = Read<GfxCmdDrawProcedural>(stream);
        device.DrawProcedural(GfxPrimitiveType(record.topology), record.vertexCount, record.instanceCount);
        break;
    }
    case kGfxCmd_DrawProceduralIndirect:
    {
        const int topology = Read<GfxCmdInt>(stream).value;
        const GfxCmdDrawProceduralIndirect record = Read<GfxCmdDrawProceduralIndirect>(stream);
        device.DrawProceduralIndirect(GfxPrimitiveType(topology), ComputeBufferID(record.buffer), record.offset);
        break;
    }
    case kGfxCmd_SetTextureName:
    case kGfxCmd_SetRenderSurfaceName:
    case kGfxCmd_SetIndexBufferName:
    case kGfxCmd_SetVertexBufferName:
    case kGfxCmd_SetGpuProgramName:
    {
        uint64_t object = 0;
        const char* name = ReadGfxString(stream, object);
        void* pointer = reinterpret_cast<void*>(object);
        if (command == kGfxCmd_SetTextureName)
            device.SetTextureName(TextureID(object), name);
        else if (command == kGfxCmd_SetRenderSurfaceName)
            device.SetRenderSurfaceName(RealSurface(device, static_cast<ClientRenderSurface*>(pointer)), name);
        else if (command == kGfxCmd_SetIndexBufferName)
            device.SetIndexBufferName(RealOf(static_cast<ThreadedIndexBuffer*>(pointer)), name);
        else if (command == kGfxCmd_SetVertexBufferName)
            device.SetVertexBufferName(RealOf(static_cast<ThreadedVertexBuffer*>(pointer)), name);
        else
            device.SetGpuProgramName(static_cast<GpuProgram*>(pointer), name);
        break;
    }
    case kGfxCmd_StereoHookF:
        device.StereoHookF(Read<GfxCmdInt>(stream).value);
        publish = true;
        break;
    default:
        ReportUnhandledCommand(s_LastCommand.load(std::memory_order_relaxed), command);
        s_LastCommand.store(command, std::memory_order_relaxed);
        return;
    }
    if (publish)
        stream.PublishReadPosition();
    s_LastCommand.store(command, std::memory_order_relaxed);
}
