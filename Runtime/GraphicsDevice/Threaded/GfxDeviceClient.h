#pragma once

#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/Threaded/GfxCommandTable.h"
#include "Runtime/GraphicsDevice/Threaded/GfxDeviceWorker.h"
#include "Runtime/GraphicsDevice/Threaded/ThreadedDisplayList.h"
#include "Runtime/GraphicsDevice/Threaded/ThreadedResources.h"

class ThreadedStreamBuffer;

// Flags of CreateClientGfxDevice.
enum ClientGfxDeviceFlags : uint32_t
{
    kClientDeviceThreaded = 1, // the main stream, and unless kClientDeviceNoThread the render thread
    kClientDeviceOption = 2, // passed on to the real device's creation
    kClientDeviceRealOnly = 4, // the real device alone; no client
    kClientDeviceNoWorker = 8, // a client without worker and real device
    kClientDeviceNoThread = 16, // no render thread even when threaded
};

// The device between the engine and the real one. Threaded, every operation it does not answer
// itself becomes a command in its 8 MiB main stream, performed on the real device by the worker on
// the render thread; unthreaded, operations go straight to the real device and the client exists
// to record display lists. Main thread only: every field here and of the base is touched there;
// the render thread is reached only through the stream and the worker's semaphores.
//
// The client's operations and its commands' entries (GfxCommandTable.h) are split by concern:
// GfxDeviceClient.cpp (construction, recording, frames and the worker's synchronization),
// GfxDeviceClientState.cpp, GfxDeviceClientResources.cpp, GfxDeviceClientCompute.cpp and
// GfxDeviceClientDraw.cpp.
//
// Operations outside the command table keep the base's behaviour: DrawCustomIndexed and
// ImmediateShape run the base over the client's own slots; GetDeviceLevel answers from the real
// device, whose level does not change; ResolveComputeProgramResources and SetComputeUniform reach
// the real device with the graphics context taken for the call.
class GfxDeviceClient : public GfxDevice
{
public:
    GfxDeviceClient(bool threaded, bool noWorker);
    ~GfxDeviceClient() override;

    // Takes the renderer fields of the device; the worker owns it.
    void SetRealDevice(GfxDevice* device);
    GfxDevice* GetRealDevice() const { return m_RealDevice; }
    GfxDeviceWorker* GetWorker() const { return m_Worker; }
    bool IsThreaded() const { return m_Threaded; }
    bool IsSerializing() const { return m_Serializing; }
    ThreadedStreamBuffer& GetCurrentStream() { return *m_CurrentStream; }
    // Writes a command of the table (GfxCommandTable.h) whatever the mode, for callers that have
    // decided it travels: into the current stream, or for a waited command into the main stream,
    // then waits. Publishes where the entry says.
    template<GfxCommand command>
    void Post(const GfxCommandCall<command>& call = {});

    // Records what follows into a display list. False, with an error, while a recording is open.
    bool BeginRecording();
    // Ends the recording and calls the list once with `properties` so its commands take effect
    // now. False with a null list when nothing is recorded or the recording cannot be replayed;
    // otherwise the caller owns the list's reference.
    bool EndRecording(GfxDisplayList** outList, const GfxPropertyLookup& properties);
    // Used by display list calls to leave the cached state as the replay leaves the device.
    void ClearCachedFog() { m_FogParams.mode = 0; }
    void SetCachedFog(const GfxFogParams& fog) { m_FogParams = fog; }
    void SetCachedShaderStages(const bool stages[kGpuProgramSlotCount]);
    void KeepNestedList(ThreadedDisplayList* list) { m_CurrentLevel->nestedLists.push_back(list); }

    void InvalidateState() override;
    void AcquireThreadOwnership() override {}
    void ReleaseThreadOwnership() override {}
    int GetDeviceLevel() const override;
    void SetDeviceSetting(int value) override;
    void Clear(int flags, const float color[4], float depth, uint32_t stencil) override;
    void SetInvertProjectionMatrix(bool invert) override;
    void BlendBarrier() override;
    const DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    const DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    const DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    const DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState* state, float alphaRef) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void SetStencilRefBits(int bits) override;
    void SetSRGBWrite(bool enable) override;
    bool GetSRGBWrite() override { return m_SRGBWrite; }
    void SetUserBackfaceMode(bool enable) override;
    void SetForceCullMode(int cullMode) override;
    void SetWireframe(bool wireframe) override;
    bool GetWireframe() const override { return m_Wireframe; }
    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    const Matrix4x4f& GetWorldViewMatrix() override;
    const Matrix4x4f& GetWorldMatrix() const override { return m_WorldMatrix; }
    const Matrix4x4f& GetViewMatrix() const override { return m_BuiltinParamValues.matrices[kShaderMatView]; }
    const Matrix4x4f& GetProjectionMatrix() const override { return m_ProjectionMatrix; }
    const Matrix4x4f& GetDeviceProjectionMatrix() const override { return m_BuiltinParamValues.matrices[kShaderMatProj]; }
    void SetLODFade(float fade) override;
    void SetLightmapST(const Vector4f& scaleOffset) override;
    void SetInvertCulling(bool invert) override;
    void SetLighting(bool on, bool separateSpecular, int colorMaterialMode) override;
    void SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4], const float emissive[4],
                     float shininess) override;
    void SetColor(const float color[4]) override;
    void EnableFog(const GfxFogParams& fog) override;
    void DisableFog() override;
    TextureCombiners* CreateTextureCombiners(int count, const TextureStageDescription* stages) override;
    void DeleteTextureCombiners(TextureCombiners*& combiners) override;
    void SetTextureCombiners(TextureCombiners* combiners, const GfxPropertyLookup& properties) override;
    void SetViewport(const int rect[4]) override;
    void GetViewport(int rect[4]) const override;
    int GetCurrentTargetWidth() const override;
    int GetCurrentTargetHeight() const override;
    void SetScissorRect(const int rect[4]) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override { return m_ScissorState == 1; }
    void GetScissorRect(int rect[4]) const override;
    void SetTexture(int stage, int unit, int samplerUnit, TextureID texture, int dimension, float mipBias) override;
    void SetTextureParams(TextureID texture, int dimension, int filter, int wrap, int anisoLevel, bool hasMips,
                          int colorSpace) override;
    void UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, int dataSize, int width, int height,
                         int format, int mipCount, uint32_t flags, int usage, int colorSpace) override;
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, int dataSize, int mip, int x, int y, int width,
                                int height, int format, int colorSpace) override;
    void UploadTextureCube(TextureID texture, const uint8_t* data, int dataSize, int faceDataSize, int size, int format,
                           int mipCount, uint32_t flags, int colorSpace) override;
    void UploadTexture3D(TextureID texture, const uint8_t* data, int dataSize, int width, int height, int depth,
                         int format, int mipCount, uint32_t flags) override;
    void DeleteTexture(TextureID texture) override;
    void SetTextureName(TextureID texture, const char* name) override;
    void ReleaseSharedTextureData(ThreadSharedObject* data) override;
    void ReleaseSharedMeshData(ThreadSharedObject* data) override;
    GpuProgram* CreateGpuProgram(const std::string& text, CreateGpuProgramOutput& output) override;
    void DestroyGpuProgram(GpuProgram* program) override;
    void SetGpuProgramName(GpuProgram* program, const char* name) override;
    void SetShaders(GpuProgram* const programs[], GpuProgramParameters* const params[], const uint8_t* const values[],
                    const size_t valueSizes[]) override;
    bool IsShaderActive(int slot) const override;
    void SetShaderPropertyBlock(const ShaderPropertyBlockEntry* entries, size_t entryCount, const uint32_t* values,
                                size_t valueCount) override;
    void DestroySubProgram(void (*destroy)(void* subProgram), void* subProgram) override;
    void RegisterConstantBuffer(int nameId, int size) override;
    void DisableLights(int startIndex) override;
    void SetLight(int index, const GfxVertexLight& light) override;
    void SetAmbient(const float color[4]) override;
    IndexBuffer* CreateIndexBuffer() override;
    void UpdateIndexBuffer(IndexBuffer* buffer, int usage, int flags, int size, const void* data) override;
    void* BeginIndexBufferWrite(IndexBuffer* buffer, int offset, int size) override;
    void EndIndexBufferWrite(IndexBuffer* buffer, int bytesWritten) override;
    void DeleteIndexBuffer(IndexBuffer* buffer) override;
    VertexBuffer* CreateVertexBuffer() override;
    void UpdateVertexBuffer(VertexBuffer* buffer, int usage, int flags, int size, const void* data) override;
    void* BeginVertexBufferWrite(VertexBuffer* buffer, int offset, int size) override;
    void EndVertexBufferWrite(VertexBuffer* buffer, int bytesWritten) override;
    void DeleteVertexBuffer(VertexBuffer* buffer) override;
    void SetIndexBufferName(IndexBuffer* buffer, const char* name) override;
    void SetVertexBufferName(VertexBuffer* buffer, const char* name) override;
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsLayout& layout) override;
    void DrawBuffers(IndexBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                     const ChannelAssigns& channels) override;
    void DrawProcedural(GfxPrimitiveType topology, int vertexCount, int instanceCount) override;
    void ImmediateBegin(GfxPrimitiveType type, const ChannelAssigns* channels) override;
    void ImmediateVertex(float x, float y, float z) override;
    void ImmediateNormal(float x, float y, float z) override;
    void ImmediateColor(float r, float g, float b, float a) override;
    void ImmediateTexCoordAll(float s, float t, float r) override;
    void ImmediateTexCoord(int unit, float s, float t, float r) override;
    void ImmediateEnd() override;
    void BeginDynamicBatching(const ChannelAssigns& channels, uint32_t channelMask, uint32_t stride,
                              VertexDeclaration* declaration, int maxVertices, int maxIndices,
                              GfxPrimitiveType topology) override;
    void DynamicBatchMesh(const Matrix4x4f& world, const BatchVertexSource& source, uint32_t firstVertex,
                          uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount,
                          uint32_t transformFlags) override;
    void EndDynamicBatching(uint32_t transformType) override;
    void DynamicBatchSprite(const Matrix4x4f& world, const BatchSpriteVertex* vertices, uint32_t vertexCount,
                            const uint16_t* indices, uint32_t indexCount, ColorRGBA32 color) override;
    void DynamicBatchBillboards(const BillboardBatchMember* const* members, int memberCount, const float* instances,
                                int valueCount) override;
    void ScheduleGeometryJobs(JobFunction function, const GeometryJobInstruction* instructions, int count) override;
    void EndGeometryJob(uint32_t fence) override;
    void EndGeometryJobs() override;
    void AddBatchStats(int primitives, int vertices, int drawCalls) override;
    void AddDynamicBatchStats(int primitives, int vertices, int drawCalls) override;
    void IncrementSetPassCount() override;
    bool IsRenderTargetSizeSupported(int width, int height) const override;
    RenderSurfaceBase* CreateRenderColorSurface(TextureID texture, int width, int height, int samples, int depth,
                                                int dimension, int format, uint32_t flags) override;
    RenderSurfaceBase* CreateRenderDepthSurface(TextureID texture, int width, int height, int samples, int dimension,
                                                int depthFormat, uint32_t flags) override;
    void DestroyRenderSurface(RenderSurfaceBase*& surface) override;
    void SetRenderTargets(const RenderTargetSetup& setup) override;
    void ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination) override;
    void DiscardContents(RenderSurfaceBase*& surface) override;
    void ResolveDepthIntoTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth) override;
    RenderSurfaceBase* GetActiveRenderColorSurface(int index) const override;
    RenderSurfaceBase* GetActiveRenderDepthSurface() const override { return CallerSurface(m_DepthTarget); }
    int GetActiveRenderTargetCount() const override { return m_ColorTargetCount; }
    void SetSurfaceFlags(RenderSurfaceBase* surface, int setBits, int keepMask) override;
    void SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name) override;
    bool CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32) override;
    bool ReadbackImage(const ReadbackImageDesc& image, int left, int bottom, int width, int height, int destinationX,
                       int destinationY) override;
    void GrabIntoRenderTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth, int x, int y, int width,
                               int height) override;
    void RegisterNativeTexture(TextureID id, void* nativeTexture) override;
    void UnregisterNativeTexture(TextureID id) override;
    void* GetNativeTexturePointer(TextureID id) override;
    uint32_t GetNativeTextureID(TextureID id) override;
    bool IsDeviceReady() const override;
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrame() override;
    bool IsValidState() override;
    bool HandleInvalidState() override;
    void FinishRendering() override;
    uint32_t InsertCPUFence() override;
    uint32_t GetNextCPUFence() override;
    void WaitOnCPUFence(uint32_t fence) override;
    void AcquireGraphicsContext() override;
    void ReleaseGraphicsContext() override;
    void BeforeDrawCall() override;
    void RestoreDefaultState(uintptr_t contextKey) override;
    void ResetFrameStats() override;
    void BeginFrameStats() override;
    void EndFrameStats() override;
    void SaveStats() override;
    void RestoreStats() override;
    // The render thread's statistics as of the last synchronization (threaded).
    void SynchronizeStats();
    void SetGlobalDepthBias(float bias, float slopeBias) override;
    void ReloadResources() override {}
    int GetDefaultRTFormat() const override;
    int GetDefaultHDRRTFormat() const override;
    void SetComputeBufferData(ComputeBufferID buffer, const void* data, int size) override;
    void GetComputeBufferData(ComputeBufferID buffer, void* destination, int size) override;
    void CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, int offset) override;
    void SetRandomWriteTargetTexture(int index, TextureID texture) override;
    void SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer) override;
    void ClearRandomWriteTargets() override;
    ComputeProgram* CreateComputeProgram(const uint8_t* code, int size) override;
    void DestroyComputeProgram(ComputeProgram*& program) override;
    void ResolveComputeProgramResources(ComputeProgram* program, ComputeKernelResources& kernel,
                                        std::vector<ComputeConstantBufferLayout>& constantBuffers,
                                        std::vector<ComputeUniformInfo>& uniforms, bool updateOnly) override;
    void CreateComputeConstantBuffers(int count, const int sizes[], ComputeConstantBuffer* buffers[]) override;
    void DestroyComputeConstantBuffers(int count, ComputeConstantBuffer* buffers[]) override;
    void CreateComputeBuffer(ComputeBufferID buffer, int count, int stride, uint32_t flags) override;
    void DestroyComputeBuffer(ComputeBufferID buffer) override;
    void SetComputeUniform(ComputeProgram* program, const ComputeUniformInfo& info, int byteCount,
                           const void* data) override;
    void UpdateComputeResources(int count, ComputeConstantBuffer* const buffers[], uint32_t dirtyMask,
                                const uint8_t* data, const int sizes[], const int offsets[],
                                const int bindSlots[]) override;
    void SetComputeTextures(const ComputeTextureBinding* textures, int textureCount, const ComputeBufferBinding* buffers,
                            int bufferCount, const ComputeImageBinding* images, int imageCount) override;
    void BindComputeProgram(ComputeProgram*& program) override;
    void DispatchComputeProgram(ComputeProgram*& program, int x, int y, int z) override;
    void DrawProceduralIndirect(GfxPrimitiveType topology, ComputeBufferID buffer, int argsOffset) override;
    bool IsRecording() const override { return m_RecordingDepth != 0; }
    DynamicVBO* CreateDynamicVBO() override;
    void RecordSetBlendState(const DeviceBlendState* state, const GfxFloatProperty& alphaRef,
                             const GfxPropertyLookup& properties) override;
    void RecordSetMaterial(const GfxColorProperty& ambient, const GfxColorProperty& diffuse,
                           const GfxColorProperty& specular, const GfxColorProperty& emissive,
                           const GfxFloatProperty& shininess, const GfxPropertyLookup& properties) override;
    void RecordSetColor(const GfxColorProperty& color, const GfxPropertyLookup& properties) override;
    void RecordEnableFog(int fogMode, const GfxFloatProperty& start, const GfxFloatProperty& end,
                         const GfxFloatProperty& density, const GfxColorProperty& color,
                         const GfxPropertyLookup& properties) override;
    void SetShadersMainThread(GpuProgram* const programs[], GpuProgramParameters* const params[],
                              const GfxPropertyLookup& properties) override;
    GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() override;
    void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* buffer) override;
    void UpdateSkinPoseBuffer(GPUSkinPoseBuffer* buffer, const Matrix4x4f* bones, int boneCount) override;
    void SkinOnGPU(const VertexStreamSource& source, VertexBuffer* destination, GPUSkinPoseBuffer* pose,
                   const VertexStreamSource& boneWeights, int vertexCount, int bonesPerVertex, uint32_t channelMask,
                   bool flushNow) override;
    void SetStereoActiveEye(int eye) override;
    void StereoHookA(int value) override;
    void StereoHookB(int value) override;
    void StereoHookC(int value) override;
    bool StereoHookD() override;
    uint32_t GetDeviceStateKey() const override { return m_DeviceStateKey; }
    bool StereoHookF(int value) override;

private:
    // A command of the table: posted when its entry's kSendWhen holds, else performed on the real
    // device at once from the same call.
    template<GfxCommand command>
    void Send(const GfxCommandCall<command>& call = {});
    bool Sends(GfxSendWhen when) const;
    template<GfxCommand command, class Descriptor, class Record>
    const Record* CreateState(ClientStateMap<Descriptor, Record>& states, const Descriptor& state);
    // Publishes the main stream and waits until the worker has run its last command.
    void SubmitAndWait();
    void MarkRecordingFailed() { m_CurrentLevel->failed = true; }
    // Threaded-class operations travel through the stream, except while the main thread holds
    // the graphics context: then the render thread has let it go and the real device is called.
    bool Queues() const { return m_Threaded && m_ContextNesting == 0; }
    // Offset in the recording stream of the first record after the id of the command written
    // next, placed at `alignment`, for a patch. Recording streams grow and never wrap.
    uint64_t PayloadOffset(uint32_t alignment) const;
    float RecordFloat(const GfxFloatProperty& property, const GfxPropertyLookup& properties, uint64_t offset);
    Vector4f RecordColor(const GfxColorProperty& color, const GfxPropertyLookup& properties, uint64_t offset);
    void MarkBoundSurfaces(int usage);
    // The record that stands for a surface in commands: the client's own, or one made for a
    // surface the shell created on the real device directly.
    ClientRenderSurface* Record(RenderSurfaceBase* surface);
    // What callers handed in for a record.
    static RenderSurfaceBase* CallerSurface(ClientRenderSurface* record);
    // A surface record, plain allocator, owned by the client until the destroy command's worker
    // side (or the client's destructor, for the back buffer's) frees it.
    static ClientRenderSurface* NewSurfaceRecord(bool color, bool backBuffer);
    // The serializing halves of the buffer slots, shared by vertex and index buffers.
    template<GfxCommand command, class Proxy>
    void SendBufferUpdate(Proxy* proxy, int usage, int flags, int size, const void* data);
    template<class Proxy>
    void* StageBufferWrite(Proxy* proxy, int offset, int size);
    template<GfxCommand command, class Proxy>
    void SendBufferWrite(Proxy* proxy, int bytesWritten);

    GfxDevice* m_RealDevice = nullptr;
    GfxDeviceWorker* m_Worker = nullptr;
    bool m_Threaded;
    bool m_Serializing;
    int m_RecordingDepth = 0;
    ThreadedStreamBuffer* m_CurrentStream;
    RecordingLevel m_Levels[2];
    RecordingLevel* m_CurrentLevel;
    ClientStateMap<GfxBlendState, ClientBlendState> m_BlendStates;
    ClientStateMap<GfxDepthState, ClientDepthState> m_DepthStates;
    ClientStateMap<GfxStencilState, ClientStencilState> m_StencilStates;
    ClientStateMap<GfxRasterState, ClientRasterState> m_RasterStates;
    Matrix4x4f m_WorldMatrix;
    Matrix4x4f m_ProjectionMatrix;
    Matrix4x4f m_WorldViewMatrix;
    uint32_t m_MatrixDirty = 7;
    int m_Viewport[4] = {0, 0, 0, 0};
    int m_ScissorRect[4] = {0, 0, 0, 0};
    int m_ScissorState = -1;
    ClientRenderSurface* m_ColorTargets[8] = {};
    ClientRenderSurface* m_DepthTarget = nullptr;
    int m_ColorTargetCount = 1;
    int m_ContextNesting = 0;
    uint32_t m_FenceCounter = 0;
    uint32_t m_DeviceStateKey = 0;
    uint32_t m_PresentCount = 0;
    bool m_PresentPending = false;
    bool m_Wireframe = false;
    bool m_SRGBWrite = false;
    ThreadedVertexDeclarationCache m_DeclarationCache;
    ClientRenderSurface* m_BackBufferColorRecord;
    ClientRenderSurface* m_BackBufferDepthRecord;
    std::unordered_set<const RenderSurfaceBase*> m_OwnSurfaces;
    std::unordered_map<const RenderSurfaceBase*, ClientRenderSurface*> m_ForeignSurfaces;
};

template<GfxCommand command>
void GfxDeviceClient::Send(const GfxCommandCall<command>& call)
{
    using Entry = GfxCommandEntry<command>;
    if (!Sends(Entry::kSendWhen))
    {
        Entry::Perform(*m_RealDevice, call);
        return;
    }
    Post<command>(call);
}

template<GfxCommand command>
void GfxDeviceClient::Post(const GfxCommandCall<command>& call)
{
    using Entry = GfxCommandEntry<command>;
    ThreadedStreamBuffer& stream = Entry::kWaits ? *m_Levels[0].stream : *m_CurrentStream;
    WriteGfxCommand(stream, command);
    GfxCommandWriter writer{stream, !Entry::kWaits && m_RecordingDepth != 0};
    WriteGfxEntry<Entry>(writer, call);
    if constexpr (Entry::kClientPublishes)
        stream.PublishWritePosition();
    if constexpr (Entry::kWaits)
        SubmitAndWait();
}

inline bool GfxDeviceClient::Sends(GfxSendWhen when) const
{
    switch (when)
    {
        case GfxSendWhen::kSerializing:
            return m_Serializing;
        case GfxSendWhen::kQueued:
            return Queues();
        case GfxSendWhen::kQueuedOrSerializing:
            return Queues() || m_Serializing;
        case GfxSendWhen::kThreadedSerializing:
            return m_Threaded && m_Serializing;
    }
    return m_Serializing;
}

// Builds the device for a renderer kind: flags ClientGfxDeviceFlags. Null when the real device
// cannot be made (the threading mode is then 0). factory: how the real device is made.
GfxDevice* CreateClientGfxDevice(int renderer, uint32_t flags, RealGfxDeviceFactory factory = &CreateRealGfxDevice);
