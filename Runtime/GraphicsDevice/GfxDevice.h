#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Handles/HandleManager.h"
#include "Runtime/CoreServices/Handles/ThreadSharedObject.h"
#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/GraphicsDevice/BuiltinShaderParams.h"
#include "Runtime/GraphicsDevice/ComputeTypes.h"
#include "Runtime/GraphicsDevice/GfxBuffers.h"
#include "Runtime/GraphicsDevice/GfxDeviceStats.h"
#include "Runtime/GraphicsDevice/GfxDeviceTypes.h"
#include "Runtime/GraphicsDevice/GfxPropertyLookup.h"
#include "Runtime/GraphicsDevice/GeometryJobs.h"
#include "Runtime/GraphicsDevice/GpuProgram.h"
#include "Runtime/GraphicsDevice/RenderSurface.h"
#include "Runtime/GraphicsDevice/ShaderPropertyBlockEntry.h"
#include "Runtime/GraphicsDevice/TexEnv.h"
#include "Runtime/GraphicsDevice/TextureCombiners.h"

class RenderTexture;
class TextureIdMap;
class DynamicVBO;
class ImmediateModeData;
struct BatchVertexSource;
struct BatchSpriteVertex;
struct BillboardBatchMember;
class GPUSkinPoseBuffer;

// The one interface through which the engine reaches the GPU. Renderers, cameras,
// materials, text, lighting and the player loop get the current device with GetGfxDevice
// and call it; nothing else talks to OpenGL ES or Metal. The device is created on the main
// thread by InitializeGfxDevice and, without a render thread, used only there.
//
// The base keeps the state every back end shares: built-in shader parameter values,
// statistics, depth bias and culling flags, and the lists of live buffers.
class GfxDevice
{
public:
    GfxDevice();
    virtual ~GfxDevice();
    GfxDevice(const GfxDevice&) = delete;
    GfxDevice& operator=(const GfxDevice&) = delete;

    // Forgets cached state; back ends extend it to re-apply their defaults.
    virtual void InvalidateState();
    virtual void AcquireThreadOwnership() { InvalidateState(); }
    virtual void ReleaseThreadOwnership() { InvalidateState(); }
    // OpenGL ES: the context level (1 = OpenGL ES 2.0); 0 elsewhere.
    virtual int GetDeviceLevel() const { return 0; }
    virtual void SetDeviceSetting(int value) { m_DeviceSetting = value; }

    // flags: GfxClearFlags.
    virtual void Clear(int flags, const float color[4], float depth, uint32_t stencil) = 0;
    // Flips the y of the projection built-ins ("glstate_matrix_projection", "_ProjectionParams").
    virtual void SetInvertProjectionMatrix(bool invert);
    bool GetInvertProjectionMatrix() const { return m_InvertProjectionMatrix; }
    virtual void BlendBarrier() {}

    // Each returns the device's cached object for the descriptor; equal descriptors give
    // the same object, valid as long as the device.
    virtual const DeviceBlendState* CreateBlendState(const GfxBlendState& state) = 0;
    virtual const DeviceDepthState* CreateDepthState(const GfxDepthState& state) = 0;
    virtual const DeviceStencilState* CreateStencilState(const GfxStencilState& state) = 0;
    virtual const DeviceRasterState* CreateRasterState(const GfxRasterState& state) = 0;
    virtual void SetBlendState(const DeviceBlendState* state, float alphaRef) = 0;
    virtual void SetRasterState(const DeviceRasterState* state) = 0;
    virtual void SetDepthState(const DeviceDepthState* state) = 0;
    virtual void SetStencilState(const DeviceStencilState* state, int stencilRef) = 0;
    virtual void SetStencilRefBits(int bits) { m_StencilRefBits = bits; }
    virtual void SetSRGBWrite(bool enable) = 0;
    virtual bool GetSRGBWrite() = 0;
    virtual void SetUserBackfaceMode(bool enable) = 0;
    // -1 = not forced.
    virtual void SetForceCullMode(int cullMode) = 0;
    virtual void SetWireframe(bool wireframe) = 0;
    virtual bool GetWireframe() const = 0;

    // Bit 2 of transformType (an odd negative scale) inverts culling.
    virtual void SetWorldMatrixAndType(const Matrix4x4f& matrix, uint32_t transformType);
    virtual void SetWorldMatrix(const Matrix4x4f& matrix) = 0;
    virtual void SetViewMatrix(const Matrix4x4f& matrix) = 0;
    virtual void SetProjectionMatrix(const Matrix4x4f& matrix) = 0;
    virtual const Matrix4x4f& GetWorldViewMatrix() = 0;
    virtual const Matrix4x4f& GetWorldMatrix() const = 0;
    virtual const Matrix4x4f& GetViewMatrix() const = 0;
    virtual const Matrix4x4f& GetProjectionMatrix() const = 0;
    virtual const Matrix4x4f& GetDeviceProjectionMatrix() const = 0;
    virtual void SetLODFade(float fade);
    virtual void SetLightmapST(const Vector4f& scaleOffset);
    virtual void SetInvertCulling(bool invert) = 0;

    // Fixed-function state; the base ignores it.
    virtual void SetLighting(bool on, bool separateSpecular, int colorMaterialMode) {}
    virtual void SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                             const float emissive[4], float shininess) {}
    virtual void SetColor(const float color[4]) {}
    virtual void EnableFog(const GfxFogParams& fog) {}
    virtual void DisableFog() {}
    // Null when the device cannot run `count` stages; the stages are copied.
    virtual TextureCombiners* CreateTextureCombiners(int count, const TextureStageDescription* stages)
    {
        return nullptr;
    }
    // Accepts null; clears the pointer.
    virtual void DeleteTextureCombiners(TextureCombiners*& combiners) { combiners = nullptr; }

    // Rectangles are {x, y, width, height}.
    virtual void SetViewport(const int rect[4]) = 0;
    virtual void GetViewport(int rect[4]) const = 0;
    // The size of the target being rendered to; 0 on back ends that do not track it.
    virtual int GetCurrentTargetWidth() const { return 0; }
    virtual int GetCurrentTargetHeight() const { return 0; }
    // Enables scissoring.
    virtual void SetScissorRect(const int rect[4]) = 0;
    virtual void DisableScissor() = 0;
    virtual bool IsScissorEnabled() const = 0;
    virtual void GetScissorRect(int rect[4]) const = 0;

    // Textures by ID. dimension: TextureDimension; filter 0 point, 1 bilinear, 2 trilinear;
    // wrap 0 repeat, 1 clamp; colorSpace 1 or 2 selects sRGB storage. Upload slots read at most
    // dataSize bytes; data shorter than the image is refused.
    virtual void SetTexture(int stage, int unit, int samplerUnit, TextureID texture, int dimension, float mipBias) = 0;
    virtual void SetTextureParams(TextureID texture, int dimension, int filter, int wrap, int anisoLevel, bool hasMips,
                                  int colorSpace) = 0;
    virtual void UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, int dataSize, int width,
                                 int height, int format, int mipCount, uint32_t flags, int usage, int colorSpace) = 0;
    virtual void UploadTextureSubData2D(TextureID texture, const uint8_t* data, int dataSize, int mip, int x, int y,
                                        int width, int height, int format, int colorSpace) = 0;
    virtual void UploadTextureCube(TextureID texture, const uint8_t* data, int dataSize, int faceDataSize, int size,
                                   int format, int mipCount, uint32_t flags, int colorSpace) = 0;
    virtual void UploadTexture3D(TextureID texture, const uint8_t* data, int dataSize, int width, int height,
                                 int depth, int format, int mipCount, uint32_t flags) = 0;
    virtual void DeleteTexture(TextureID texture) = 0;
    virtual void SetTextureName(TextureID texture, const char* name) {}
    // Drops the reference an upload took on a texture's shared pixel block; without a render
    // thread nothing reads the block after the upload returns, so it goes at once.
    virtual void ReleaseSharedTextureData(ThreadSharedObject* data) { data->Release(); }
    // The same for the reference an upload took on a mesh's shared data block.
    virtual void ReleaseSharedMeshData(ThreadSharedObject* data) { data->Release(); }

    // Turns a program text into a program for this device, or null (see GetGpuProgramRequest).
    virtual GpuProgram* CreateGpuProgram(const std::string& text, CreateGpuProgramOutput& output);
    // Null is ignored.
    virtual void DestroyGpuProgram(GpuProgram* program);
    virtual void SetGpuProgramName(GpuProgram* program, const char* name) {}
    // Binds a pass's programs by slot (kGpuProgramSlotCount; null: none) with their parameter
    // layouts and the values laid out by them (null: built-in values only). The base binds
    // nothing.
    virtual void SetShaders(GpuProgram* const programs[], GpuProgramParameters* const params[],
                            const uint8_t* const values[], const size_t valueSizes[]) {}
    // Whether a program is bound for the slot.
    virtual bool IsShaderActive(int slot) const { return false; }
    // Overrides values and textures of the bound programs with a per-renderer property block for
    // the draws that follow (entries and their value words; no reference is retained). The base
    // has no programs to override.
    virtual void SetShaderPropertyBlock(const ShaderPropertyBlockEntry* entries, size_t entryCount,
                                        const uint32_t* values, size_t valueCount) {}
    // Runs destroy(subProgram) for the shader system, after the work recorded before it on a
    // device that forwards to a render thread; at once otherwise.
    virtual void DestroySubProgram(void (*destroy)(void* subProgram), void* subProgram) { destroy(subProgram); }
    virtual void RegisterConstantBuffer(int nameId, int size) {}

    virtual void DisableLights(int startIndex) = 0;
    virtual void SetLight(int index, const GfxVertexLight& light) = 0;
    virtual void SetAmbient(const float color[4]) = 0;

    // Buffers: null when the back end has none. usage 0 = static (written once).
    virtual IndexBuffer* CreateIndexBuffer() { return nullptr; }
    virtual void UpdateIndexBuffer(IndexBuffer* buffer, int usage, int flags, int size, const void* data) {}
    virtual void* BeginIndexBufferWrite(IndexBuffer* buffer, int offset, int size) { return nullptr; }
    virtual void EndIndexBufferWrite(IndexBuffer* buffer, int bytesWritten) {}
    virtual void DeleteIndexBuffer(IndexBuffer* buffer) {}
    virtual VertexBuffer* CreateVertexBuffer() { return nullptr; }
    virtual void UpdateVertexBuffer(VertexBuffer* buffer, int usage, int flags, int size, const void* data) {}
    virtual void* BeginVertexBufferWrite(VertexBuffer* buffer, int offset, int size) { return nullptr; }
    virtual void EndVertexBufferWrite(VertexBuffer* buffer, int bytesWritten) {}
    virtual void DeleteVertexBuffer(VertexBuffer* buffer) {}
    virtual void SetIndexBufferName(IndexBuffer* buffer, const char* name) {}
    virtual void SetVertexBufferName(VertexBuffer* buffer, const char* name) {}
    virtual VertexDeclaration* GetVertexDeclaration(const VertexChannelsLayout& layout) { return nullptr; }
    // indexBuffer may be null (non-indexed draws). Statistics are counted per range.
    virtual void DrawBuffers(IndexBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                             const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                             const ChannelAssigns& channels) {}
    virtual void DrawProcedural(GfxPrimitiveType topology, int vertexCount, int instanceCount) {}
    // Draws triangles with `indices` copied into the device's custom index buffer.
    virtual void DrawCustomIndexed(const uint16_t* indices, uint32_t indexCount, const VertexStreamSource* streams,
                                   int streamCount, int firstVertex, int vertexCount, VertexDeclaration* declaration,
                                   const ChannelAssigns& channels);
    // The device's index buffer for custom draws, grown to a power of two of at least `bytes`;
    // null when the back end has no buffers.
    IndexBuffer* GetCustomIndexBuffer(int bytes);
    // A static buffer of at least max(vertexCount, 1) 8-byte elements that stands in for a
    // channel a mesh lacks (read with stride 8): kind 0 holds 00 00 00 00 FF FF FF FF, kind 1
    // FF 00 00 00 00 00 FF 00. Null for other kinds or without buffers.
    VertexBuffer* GetDefaultVertexBuffer(int kind, int vertexCount);
    // Deletes the immediate-mode, custom index and default vertex buffers; back ends call it
    // in their destructor, while their buffer slots still work.
    void ReleaseHelperBuffers();

    // Immediate mode: vertices given one at a time with the current normal, colour and
    // texture coordinates, drawn at ImmediateEnd (and every 768 vertices). Null channels use
    // position, normal, colour and texture coordinates 0-3 on their usual inputs.
    // Calls outside Begin/End other than the attribute setters are ignored.
    virtual void ImmediateBegin(GfxPrimitiveType type, const ChannelAssigns* channels);
    virtual void ImmediateVertex(float x, float y, float z);
    virtual void ImmediateNormal(float x, float y, float z);
    virtual void ImmediateColor(float r, float g, float b, float a);
    virtual void ImmediateTexCoordAll(float s, float t, float r);
    // Units other than 0-3 are ignored.
    virtual void ImmediateTexCoord(int unit, float s, float t, float r);
    virtual void ImmediateEnd();
    // Shape 0 a cube of half-edge `size`, 1 a sphere of radius `size` (as a dodecahedron).
    virtual void ImmediateShape(int shape, float x, float y, float z, float size);

    // The device's dynamic vertex buffer, created on first use; null when the back end has
    // none. Back ends release it in their destructor, while their buffer slots still work.
    DynamicVBO* GetDynamicVBO();
    void ReleaseDynamicVBO();
    virtual DynamicVBO* CreateDynamicVBO() { return nullptr; }

    // Dynamic batching: the pieces appended between Begin and End are transformed to world
    // space on the CPU and drawn from the dynamic vertex buffer with one call per chunk of
    // maxVertices / maxIndices (quads count 4 indices each); a piece that does not fit starts
    // a new chunk. One batch at a time in the process.
    virtual void BeginDynamicBatching(const ChannelAssigns& channels, uint32_t channelMask, uint32_t stride,
                                      VertexDeclaration* declaration, int maxVertices, int maxIndices,
                                      GfxPrimitiveType topology);
    // flags: kBatchTransformNonUniformScale. Indices address the source's vertices.
    virtual void DynamicBatchMesh(const Matrix4x4f& world, const BatchVertexSource& source, uint32_t firstVertex,
                                  uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount,
                                  uint32_t transformFlags);
    virtual void EndDynamicBatching(uint32_t transformType);
    // Appends a sprite's vertices, placed by `world` and coloured with `color`, to a batch of
    // sprite vertices (GetSpriteBatchStride of its normal and tangent bits); triangle indices.
    virtual void DynamicBatchSprite(const Matrix4x4f& world, const BatchSpriteVertex* vertices, uint32_t vertexCount,
                                    const uint16_t* indices, uint32_t indexCount, ColorRGBA32 color);
    // Appends billboard instances (valueCount floats, eight per instance) through the billboard
    // module's batch writer; members are the module's records the instances refer to by slot.
    virtual void DynamicBatchBillboards(const BillboardBatchMember* const* members, int memberCount,
                                        const float* instances, int valueCount);

    // Geometry jobs: each instruction's buffer range is mapped here and filled by `function`
    // on a job-queue worker; the buffer is unmapped when its fence is ended. Fences come from
    // CreateGeometryJobFence (0 when none can be had); ending a fence twice does nothing.
    uint32_t CreateGeometryJobFence();
    // Frees a fence of this device; false when it is no longer valid (ended before).
    bool ReleaseGeometryJobFence(uint32_t fence);
    // Waits for the job of a fence's slot and unmaps its buffer; a device that schedules the jobs
    // for another one's fences (the threaded client's real device) ends them by slot.
    void FinishGeometryJob(uint32_t slot);
    virtual void ScheduleGeometryJobs(JobFunction function, const GeometryJobInstruction* instructions, int count);
    virtual void EndGeometryJob(uint32_t fence);
    // Ends every pending job and returns every fence; back ends call it first in their
    // destructor.
    virtual void EndGeometryJobs();

    // Adds {1 batch, drawCalls, primitives, vertices} to the static or dynamic batch counters.
    virtual void AddBatchStats(int primitives, int vertices, int drawCalls);
    virtual void AddDynamicBatchStats(int primitives, int vertices, int drawCalls);
    virtual void IncrementSetPassCount() { ++m_Stats.setPassCalls; }

    virtual bool IsRenderTargetSizeSupported(int width, int height) const;

    // Render surfaces. Back ends without render targets hand out none. dimension: TextureDimension;
    // format a render-texture format, depthFormat 0 none, 1 16-bit, 2 with stencil; flags
    // RenderSurfaceFlags. Destroying nulls the handle.
    virtual RenderSurfaceBase* CreateRenderColorSurface(TextureID texture, int width, int height, int samples, int depth,
                                                        int dimension, int format, uint32_t flags) { return nullptr; }
    virtual RenderSurfaceBase* CreateRenderDepthSurface(TextureID texture, int width, int height, int samples,
                                                        int dimension, int depthFormat, uint32_t flags) { return nullptr; }
    virtual void DestroyRenderSurface(RenderSurfaceBase*& surface) {}
    virtual void SetRenderTargets(const RenderTargetSetup& setup) {}
    virtual void ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination) {}
    virtual void DiscardContents(RenderSurfaceBase*& surface) {}
    virtual void ResolveDepthIntoTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth) {}
    virtual RenderSurfaceBase* GetActiveRenderColorSurface(int index) const { return nullptr; }
    virtual RenderSurfaceBase* GetActiveRenderDepthSurface() const { return nullptr; }
    virtual int GetActiveRenderTargetCount() const { return 0; }
    virtual void SetSurfaceFlags(RenderSurfaceBase* surface, int setBits, int keepMask) {}
    virtual void SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name) {}
    RenderSurfaceBase* GetBackBufferColorSurface() const { return m_BackBufferColor; }
    RenderSurfaceBase* GetBackBufferDepthSurface() const { return m_BackBufferDepth; }
    void SetBackBufferColorSurface(RenderSurfaceBase* surface) { m_BackBufferColor = surface; }
    void SetBackBufferDepthSurface(RenderSurfaceBase* surface) { m_BackBufferDepth = surface; }
    // Reads RGBA8 pixels of the target bound for drawing, bottom row first.
    virtual bool CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32) { return false; }
    // Reads a rectangle of the current target into the image at (destinationX, destinationY).
    virtual bool ReadbackImage(const ReadbackImageDesc& image, int left, int bottom, int width, int height,
                               int destinationX, int destinationY) { return false; }
    // Copies a rectangle of the current target into the surface's texture at (0, 0).
    virtual void GrabIntoRenderTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth, int x, int y, int width,
                                       int height) {}
    // The render texture engine code made the target (null: the back buffer). The device only keeps it.
    RenderTexture* GetActiveRenderTexture() const { return m_ActiveRenderTexture; }
    void SetActiveRenderTexture(RenderTexture* texture) { m_ActiveRenderTexture = texture; }
    // Bytes of the live render textures, kept by the render-texture code.
    int64_t GetRenderTextureBytes() const { return m_RenderTextureBytes; }
    void AddRenderTextureBytes(int64_t bytes) { m_RenderTextureBytes += bytes; }

    // Texture IDs: process-wide, from 11 upwards, never reused; any thread may create them.
    virtual TextureID CreateTextureID();
    virtual void FreeTextureID(TextureID id) {}
    // Adds or replaces the native texture of an ID in the texture-ID map.
    virtual void RegisterNativeTexture(TextureID id, void* nativeTexture);
    virtual void UnregisterNativeTexture(TextureID id);
    virtual void* GetNativeTexturePointer(TextureID id) { return nullptr; }
    // The registered native value, 0 when the ID has none.
    virtual uint32_t GetNativeTextureID(TextureID id);

    virtual bool IsDeviceReady() const = 0;
    virtual void BeginFrame() = 0;
    virtual void EndFrame() = 0;
    virtual void PresentFrame() = 0;
    virtual bool IsValidState() = 0;
    // True when the device is usable again.
    virtual bool HandleInvalidState() { return true; }
    virtual void FinishRendering() = 0;
    // CPU fences order the freeing of CPU data that queued draws still read. Without a render
    // thread draws never outlive the call, so fences are 0 and waiting returns at once.
    virtual uint32_t InsertCPUFence() { return 0; }
    virtual uint32_t GetNextCPUFence() { return 0; }
    virtual void WaitOnCPUFence(uint32_t fence) {}
    virtual void AcquireGraphicsContext() {}
    virtual void ReleaseGraphicsContext() {}
    // Brings pending state to GL or Metal before a draw.
    virtual void BeforeDrawCall() = 0;
    virtual void RestoreDefaultState(uintptr_t contextKey) {}

    virtual void ResetFrameStats() { m_Stats.ResetFrameStats(); }
    virtual void BeginFrameStats() { m_Stats.BeginFrameStats(); }
    virtual void EndFrameStats() { m_Stats.EndFrameStats(); }
    virtual void SaveStats();
    virtual void RestoreStats();
    virtual void SetGlobalDepthBias(float bias, float slopeBias);

    // Leaves m unchanged with OpenGL conventions; otherwise flips y when asked and maps
    // depth -1..1 to 0..1.
    virtual void CalculateDeviceProjectionMatrix(Matrix4x4f& m, bool usesOpenGLConventions, bool invertY) const;
    // Rebuilds every GPU resource after a lost context.
    virtual void ReloadResources() = 0;
    virtual int GetDefaultRTFormat() const { return 0; }
    virtual int GetDefaultHDRRTFormat() const { return 2; }

    // Compute-buffer IDs: process-wide, from 1 upwards.
    virtual uint32_t CreateComputeBufferID();
    virtual void FreeComputeBufferID(uint32_t id) {}

    // Compute (ComputeTypes.h). The base runs no compute work: it makes no programs or buffers
    // and ignores the rest. Buffer IDs without a buffer make every buffer call do nothing.
    virtual void SetComputeBufferData(ComputeBufferID buffer, const void* data, int size) {}
    virtual void GetComputeBufferData(ComputeBufferID buffer, void* destination, int size) {}
    // Copies the 4-byte counter of `source` into `destination` at the byte offset.
    virtual void CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, int offset) {}
    // Targets shaders of later draws may write, slots 0-7; setting one kind in a slot clears the other.
    virtual void SetRandomWriteTargetTexture(int index, TextureID texture) {}
    virtual void SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer) {}
    virtual void ClearRandomWriteTargets() {}
    // Null when the device cannot run compute or the code does not compile.
    virtual ComputeProgram* CreateComputeProgram(const uint8_t* code, int size) { return nullptr; }
    // Accepts null; clears the pointer.
    virtual void DestroyComputeProgram(ComputeProgram*& program) { program = nullptr; }
    // Reads the program's resources into the kernel's lists, adds its constant buffers (by name)
    // to `constantBuffers` and appends its loose uniforms; with `updateOnly` the kernel's
    // existing entries only get the program's bind points.
    virtual void ResolveComputeProgramResources(ComputeProgram* program, ComputeKernelResources& kernel,
                                                std::vector<ComputeConstantBufferLayout>& constantBuffers,
                                                std::vector<ComputeUniformInfo>& uniforms, bool updateOnly)
    {
    }
    // One device buffer per size into `buffers`; the device may leave them null.
    virtual void CreateComputeConstantBuffers(int count, const int sizes[], ComputeConstantBuffer* buffers[]) {}
    // Destroys the non-null buffers among the first `count` and nulls them.
    virtual void DestroyComputeConstantBuffers(int count, ComputeConstantBuffer* buffers[]) {}
    // count elements of stride bytes, zero-filled; flags ComputeBufferFlags.
    virtual void CreateComputeBuffer(ComputeBufferID buffer, int count, int stride, uint32_t flags) {}
    virtual void DestroyComputeBuffer(ComputeBufferID buffer) {}
    virtual void SetComputeUniform(ComputeProgram* program, const ComputeUniformInfo& info, int byteCount,
                                   const void* data) {}
    // For each buffer with a binding slot that is not negative: a buffer whose bit is set in
    // dirtyMask receives sizes[i] bytes from data + offsets[i]; then it is bound at the slot.
    virtual void UpdateComputeResources(int count, ComputeConstantBuffer* const buffers[], uint32_t dirtyMask,
                                        const uint8_t* data, const int sizes[], const int offsets[],
                                        const int bindSlots[]) {}
    virtual void SetComputeTextures(const ComputeTextureBinding* textures, int textureCount,
                                    const ComputeBufferBinding* buffers, int bufferCount,
                                    const ComputeImageBinding* images, int imageCount) {}
    virtual void BindComputeProgram(ComputeProgram*& program) {}
    virtual void DispatchComputeProgram(ComputeProgram*& program, int x, int y, int z) {}
    // Draws with the arguments stored in the buffer at argsOffset.
    virtual void DrawProceduralIndirect(GfxPrimitiveType topology, ComputeBufferID buffer, int argsOffset) {}

    // True while the device records a display list; only a recording client ever does.
    virtual bool IsRecording() const { return false; }
    // Display-list recording of fixed-function state whose values are still property
    // references. Only a recording client can keep them; these devices log "GfxDevice does not
    // support recording" and do nothing.
    virtual void RecordSetBlendState(const DeviceBlendState* state, const GfxFloatProperty& alphaRef,
                                     const GfxPropertyLookup& properties);
    virtual void RecordSetMaterial(const GfxColorProperty& ambient, const GfxColorProperty& diffuse,
                                   const GfxColorProperty& specular, const GfxColorProperty& emissive,
                                   const GfxFloatProperty& shininess, const GfxPropertyLookup& properties);
    virtual void RecordSetColor(const GfxColorProperty& color, const GfxPropertyLookup& properties);
    virtual void RecordEnableFog(int fogMode, const GfxFloatProperty& start, const GfxFloatProperty& end,
                                 const GfxFloatProperty& density, const GfxColorProperty& color,
                                 const GfxPropertyLookup& properties);
    // Binds the stages of `combiners` with their textures, placements and constant colours as
    // `properties` hold them now. Null combiners do nothing; the base ignores the call.
    virtual void SetTextureCombiners(TextureCombiners* combiners, const GfxPropertyLookup& properties) {}
    // Binds a pass's programs by slot (kGpuProgramSlotCount) and sets their parameters from
    // `properties`, for devices that cannot take values laid out in advance. Threadable devices
    // refuse it with an error: they take SetShaders.
    virtual void SetShadersMainThread(GpuProgram* const programs[], GpuProgramParameters* const params[],
                                      const GfxPropertyLookup& properties) = 0;

    // GPU skinning: bone matrices go into a pose buffer, and SkinOnGPU writes the skinned
    // vertices of `source` (weights and bone indices in `boneWeights`; channelMask bit 0
    // position, 1 normal, 7 tangent) into `destination`, the queued requests drawn when
    // flushNow is set. A device without GPU skinning hands out no pose buffers.
    virtual GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() { return nullptr; }
    virtual void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* buffer) {}
    virtual void UpdateSkinPoseBuffer(GPUSkinPoseBuffer* buffer, const Matrix4x4f* bones, int boneCount) {}
    virtual void SkinOnGPU(const VertexStreamSource& source, VertexBuffer* destination, GPUSkinPoseBuffer* pose,
                           const VertexStreamSource& boneWeights, int vertexCount, int bonesPerVertex,
                           uint32_t channelMask, bool flushNow)
    {
    }

    // Stereo rendering. The three hooks reach the registered VR device, when there is one.
    virtual void SetStereoActiveEye(int eye) {}
    virtual void StereoHookA(int value);
    virtual void StereoHookB(int value);
    virtual void StereoHookC(int value);
    virtual bool StereoHookD() { return true; }
    // Changes whenever a recording client's device state does; 0 on a real device.
    virtual uint32_t GetDeviceStateKey() const { return 0; }
    virtual int StereoHookE() { return 0; }
    virtual bool StereoHookF(int value) { return false; }

    // Writes the vertex-light built-ins of light `index` (colour, view-space position,
    // spot direction and attenuation) from the current view matrix.
    void SetupVertexLightParams(int index, const GfxVertexLight& light);

    // Every live buffer of the back end is linked in one of these; linking moves a buffer
    // that is on another list.
    void LinkIndexBuffer(IndexBuffer* buffer);
    void UnlinkIndexBuffer(IndexBuffer* buffer) { buffer->Unlink(); }
    void LinkVertexBuffer(VertexBuffer* buffer);
    void UnlinkVertexBuffer(VertexBuffer* buffer) { buffer->Unlink(); }
    int CountIndexBuffers() const;
    int CountVertexBuffers() const;

    int GetRenderer() const { return m_Renderer; }
    // Distinct for every device the process creates, so objects made by one device (vertex
    // declarations) are not taken for those of a later device at the same address.
    uint32_t GetDeviceSerial() const { return m_DeviceSerial; }
    bool UsesOpenGLConventions() const { return m_UsesOpenGLConventions; }
    bool UsesHalfTexelOffset() const { return m_UsesHalfTexelOffset; }
    // False on a device whose window origin is at the top left (the Metal device): pixel rectangles
    // of the back buffer are mirrored for it.
    bool IsWindowOriginBottomLeft() const { return m_WindowOriginBottomLeft; }
    bool IsInsideFrame() const { return m_InsideFrame; }
    bool IsInitialised() const { return m_Initialised; }
    int GetDeviceSetting() const { return m_DeviceSetting; }
    int GetStencilRefBits() const { return m_StencilRefBits; }
    float GetGlobalDepthBias() const { return m_GlobalDepthBias; }
    float GetGlobalSlopeDepthBias() const { return m_GlobalSlopeDepthBias; }
    bool GetUserBackfaceMode() const { return m_UserBackfaceMode; }
    int GetForcedCullMode() const { return m_ForcedCullMode; }
    const GfxFogParams& GetFogParams() const { return m_FogParams; }
    int GetActiveCubeFace() const { return m_ActiveCubeFace; }

    GfxDeviceStats& GetFrameStats() { return m_Stats; }
    const GfxDeviceStats& GetFrameStats() const { return m_Stats; }
    BuiltinShaderParamValues& GetBuiltinParamValues() { return m_BuiltinParamValues; }
    const BuiltinShaderParamValues& GetBuiltinParamValues() const { return m_BuiltinParamValues; }

protected:
    // Immediate mode then writes into the dynamic vertex buffer; call from the constructor.
    void UseDynamicVBOForImmediateMode();

    // Builds the program class of a GLSL or Metal request from `source` (the text after the
    // kind prefix for GLSL, the whole text for Metal); null when the back end has none.
    virtual GpuProgram* CreateGpuProgramOfKind(GpuProgramRequest request, const char* source,
                                               CreateGpuProgramOutput& output);

    BuiltinShaderParamValues m_BuiltinParamValues;
    GfxFogParams m_FogParams;
    GfxDeviceStats m_Stats;
    GfxDeviceStats m_SavedStats;
    bool m_InsideFrame;
    bool m_Initialised;
    int m_ActiveCubeFace;
    float m_GlobalDepthBias;
    float m_GlobalSlopeDepthBias;
    int m_StencilRefBits;
    bool m_InvertProjectionMatrix;
    bool m_UserBackfaceMode;
    int m_ForcedCullMode;
    int m_Renderer;
    bool m_UsesOpenGLConventions;
    bool m_UsesHalfTexelOffset;
    bool m_WindowOriginBottomLeft = true;
    int m_DeviceSetting;
    int m_BackEndOption;
    RenderSurfaceBase* m_BackBufferColor = nullptr;
    RenderSurfaceBase* m_BackBufferDepth = nullptr;
    RenderTexture* m_ActiveRenderTexture = nullptr;
    int64_t m_RenderTextureBytes = 0;

private:
    bool OpenDynamicBatchChunk(uint32_t vertices, uint32_t indices);
    void DrawDynamicBatchChunk(uint32_t transformType);
    // Room in the open chunk for a piece; false when it cannot be batched.
    bool MakeRoomInDynamicBatch(uint32_t vertexCount, uint32_t indexCount, const char* what);

    DynamicVBO* m_DynamicVBO = nullptr;
    uint32_t m_DeviceSerial;
    std::unique_ptr<ImmediateModeData> m_Immediate;
    IndexBuffer* m_CustomIndexBuffer = nullptr;
    uint32_t m_CustomIndexBufferSize = 0;
    VertexBuffer* m_DefaultVertexBuffers[2] = {nullptr, nullptr};
    uint32_t m_DefaultVertexBufferSizes[2] = {0, 0};
    std::vector<GeometryJobEntry> m_GeometryJobs;
    HandleManager m_GeometryJobFences{kMemGfxDevice};
    GfxBuffer m_IndexBufferList;
    GfxBuffer m_VertexBufferList;
};

// A device that the threaded client may drive from a render thread.
class GfxThreadableDevice : public GfxDevice
{
public:
    // Logs "Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead".
    void SetShadersMainThread(GpuProgram* const programs[], GpuProgramParameters* const params[],
                              const GfxPropertyLookup& properties) override;
    // 0 when the client was created on the main thread, 1 on the render thread.
    virtual void OnClientCreated(int phase) {}
    virtual bool IsCombinerSupported(uint32_t stageDescription) const { return true; }
    // Binds each stage's texture and records its scale-offset, constant colour and combine
    // modes for the fixed-function draws that follow; no program is current afterwards.
    // The arrays hold one entry per stage of `combiners`.
    virtual void SetTextureCombinersThreadable(TextureCombiners* combiners, const TextureCombinerBinding* textures,
                                               const Vector4f* scaleOffsets, const Vector4f* colors)
    {
    }
};

// The current device. Written only during start-up and shut-down on the main thread.
GfxDevice& GetGfxDevice();
GfxDevice& GetUncheckedGfxDevice();
bool IsGfxDevice();
void SetGfxDevice(GfxDevice* device);
// The device that owns the GPU context: the real device when a threaded client is in use,
// else the current device.
GfxDevice& GetRealGfxDevice();
GfxDevice& GetUncheckedRealGfxDevice();
void SetRealGfxDevice(GfxDevice* device);
void SetRealGfxDeviceThread();
bool IsRealGfxDeviceThread();
// Destroys and frees the real device (or, without one, the current device) and clears both.
void DestroyRealGfxDevice();
// 0 none, 1 threaded client, 2 client without a render thread.
void SetGfxThreadingMode(int mode);
int GetGfxThreadingMode();
// Asks InitializeGfxDevice for the client in front of the real device: 1 threaded, 2 without a
// render thread, 0 (the default) the real device alone. Set before graphics start-up.
void SetForcedGfxThreading(int setting);
int GetForcedGfxThreading();

// Picks the renderer from the shell's rendering-API choice, creates the device on the
// calling (main) thread, completes the capability record and creates the texture-ID map.
// False when no device could be created. It first runs the before-creation hook.
bool InitializeGfxDevice();
// Run first by InitializeGfxDevice, before any device exists: the cameras install the firing of
// their before-device-creation callbacks here. Null removes it.
void SetBeforeGfxDeviceCreateHook(void (*hook)());
// The renderer kind of a shell rendering-API value: 2 -> 8, 3 -> 11, 4 -> 16, else 4.
int GetRendererForRenderingAPI(int renderingAPI);
// 8, 11 and 17 create the OpenGL ES back end, 16 the Metal one; anything else null.
GfxDevice* CreateRealGfxDevice(int renderer);

// The process-wide texture-ID map; created with the device, null before.
TextureIdMap* GetTextureIdMap();
void CreateTextureIdMap();
void DestroyTextureIdMap();
