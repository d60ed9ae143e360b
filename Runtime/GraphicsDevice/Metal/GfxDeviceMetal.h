#pragma once

#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "Runtime/GraphicsDevice/GfxBuffers.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/Metal/ConstantBufferRingMetal.h"

class GpuProgramMetal;
class MTLBuffer;
class MTLCommandBuffer;
class MTLDepthStencilState;
class MTLDevice;
class MTLRenderCommandEncoder;
class MTLRenderPipelineState;
class MTLSamplerState;
class MTLTexture;
struct FinalBlitStateMetal;

// What a pipeline state is made of, compared byte for byte: programs, vertex layout, blending,
// the streams' strides, the attachments' formats and samples, and how inputs read their data.
struct PipelineStateKeyMetal
{
    const GpuProgramMetal* vertexProgram;
    const GpuProgramMetal* fragmentProgram;
    const VertexDeclaration* declaration;
    const DeviceBlendState* blend;
    ChannelAssigns channels;
    uint8_t strides[4];
    uint64_t colorFormats[8];
    uint64_t depthFormat;
    uint64_t stencilFormat;
    int32_t sampleCount;
    uint8_t depthWrite;
    bool hasStencil;
    bool legacyInputs;
    bool needsDefaultStream;
};

struct DepthStencilKeyMetal
{
    const DeviceDepthState* depth;
    const DeviceStencilState* stencil;
    uint8_t invertProjection;
};

// A copy of a vertex layout, which the pipeline builder turns into a vertex descriptor.
class VertexDeclarationMetal : public VertexDeclaration
{
public:
    explicit VertexDeclarationMetal(const VertexChannelsLayout& layout) : layout(layout) {}
    VertexChannelsLayout layout;
};

class VertexDeclarationCacheMetal : public VertexDeclarationCache
{
public:
    ~VertexDeclarationCacheMetal() override { Clear(); }

protected:
    VertexDeclaration* CreateDeclaration(const VertexChannelsLayout& layout) override;
    void DestroyDeclaration(VertexDeclaration* declaration) override;
};

// One shared-storage Metal buffer the CPU writes directly; no storage before its first update.
template<class Base>
class BufferMetalImpl : public Base
{
public:
    int32_t usage = 0;
    int32_t value = 0;
    int32_t size = 0;
    std::shared_ptr<MTLBuffer> buffer;
};
using VertexBufferMetal = BufferMetalImpl<VertexBuffer>;
using IndexBufferMetal = BufferMetalImpl<IndexBuffer>;

// Reuses `buffer` when it has `length` bytes and forceNew is false (copying data into it when
// given); otherwise a new one, with the data when given. *resultLength is the buffer's length.
std::shared_ptr<MTLBuffer> UpdateBufferMetal(const std::shared_ptr<MTLBuffer>& buffer, bool forceNew, const void* data,
                                             size_t length, size_t* resultLength);

// A fixed-function texture stage as the device keeps it for the generated programs.
struct TextureStageMetal
{
    Vector4f color;
    Vector4f scaleOffset;
    uint32_t colorCombiner;
    uint32_t alphaCombiner;
    uint8_t dimension;
    uint8_t lightmap;
};

// The Metal form of a render surface: the base fields, then the texture and, for a multisampled
// colour surface, its single-sample resolve texture, or, for a depth surface with stencil, its
// stencil texture. Both are strong references the record owns.
struct RenderSurfaceMetal : RenderSurfaceBase
{
    std::shared_ptr<MTLTexture> texture;
    std::shared_ptr<MTLTexture> secondaryTexture;
};

// The Metal device. Main thread only. Frames: the shell opens one on its display surfaces
// (BeginFrameMetal), presents through the frame's command buffer (GetCurrentCommandBufferMetal)
// and takes the buffer to commit it (EndFrameMetal). Passes open lazily at the first clear or
// draw after a target switch; a clear right after a switch becomes the pass's load actions.
//
// A draw builds a pipeline key from the current programs, layout, blending and targets and
// takes its pipeline from a cache that keeps every one made (a refused one as null, which draws
// nothing). Constants are written per draw into the ring (ConstantBufferRingMetal).
class GfxDeviceMetal : public GfxThreadableDevice
{
public:
    GfxDeviceMetal();
    ~GfxDeviceMetal() override;

    // The device over the shell's Metal device, or null (logged) without one.
    static GfxDeviceMetal* CreateGfxDeviceMetal();
    static void InitializeCapsMetal(const MTLDevice& device);

    // The shell's frame calls (process-wide, as the device is one per process).
    static void BeginFrameMetal(RenderSurfaceMetal* color, RenderSurfaceMetal* depth);
    static std::shared_ptr<MTLCommandBuffer> EndFrameMetal();
    static void SetBackBufferMetal(RenderSurfaceMetal* color, RenderSurfaceMetal* depth);
    static void SetRenderTargetsMetal(const RenderTargetSetup& setup);
    static MTLCommandBuffer* GetCurrentCommandBufferMetal();
    // Copies the colour texture of an ID into the target surface; false without a pipeline.
    static bool FinalBlitMetal(FinalBlitStateMetal& state, const std::shared_ptr<MTLDevice>& device,
                               RenderSurfaceMetal* target);
    static void FinalBlitDrawMetal(FinalBlitStateMetal& state, const std::shared_ptr<MTLDevice>& device, TextureID source);
    static void RegisterNativeTextureMetal(TextureID id, const std::shared_ptr<MTLTexture>& texture);
    static void UnregisterTextureMetal(TextureID id);
    static std::shared_ptr<MTLTexture> GetTextureMetal(TextureID id);
    // Every texture record goes, with the device.
    static void ReleaseTextureRecordsMetal();
    // The frame numbers the constant storage compares: frames begun, frames the GPU finished.
    static int32_t FrameCounterMetal();
    static int32_t LastCompletedFrameMetal();

    void InvalidateState() override;
    void Clear(int flags, const float color[4], float depth, uint32_t stencil) override;
    void SetInvertProjectionMatrix(bool invert) override;

    const DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    const DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    const DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    const DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState* state, float alphaRef) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void SetSRGBWrite(bool) override {}
    bool GetSRGBWrite() override { return false; }
    void SetUserBackfaceMode(bool enable) override;
    void SetForceCullMode(int cullMode) override;
    void SetWireframe(bool wireframe) override;
    bool GetWireframe() const override { return m_Wireframe; }
    void SetInvertCulling(bool invert) override;

    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    const Matrix4x4f& GetWorldViewMatrix() override;
    const Matrix4x4f& GetWorldMatrix() const override { return m_World; }
    const Matrix4x4f& GetViewMatrix() const override { return m_BuiltinParamValues.matrices[kShaderMatView]; }
    const Matrix4x4f& GetProjectionMatrix() const override { return m_Projection; }
    const Matrix4x4f& GetDeviceProjectionMatrix() const override { return m_BuiltinParamValues.matrices[kShaderMatProj]; }

    void SetLighting(bool on, bool separateSpecular, int colorMaterialMode) override;
    void SetColor(const float color[4]) override;
    void EnableFog(const GfxFogParams& fog) override;
    void DisableFog() override;
    TextureCombiners* CreateTextureCombiners(int count, const TextureStageDescription* stages) override;
    void DeleteTextureCombiners(TextureCombiners*& combiners) override;
    void SetTextureCombiners(TextureCombiners* combiners, const GfxPropertyLookup& properties) override;
    void SetTextureCombinersThreadable(TextureCombiners* combiners, const TextureCombinerBinding* textures,
                                       const Vector4f* scaleOffsets, const Vector4f* colors) override;
    int GetTextureStageCount() const { return m_StageCount; }
    const TextureStageMetal& GetTextureStage(int stage) const { return m_Stages[stage]; }

    void SetShaders(GpuProgram* const programs[], GpuProgramParameters* const params[], const uint8_t* const values[],
                    const size_t valueSizes[]) override;
    bool IsShaderActive(int stage) const override;
    void SetShaderPropertyBlock(const ShaderPropertyBlockEntry* entries, size_t entryCount, const uint32_t* values,
                                size_t valueCount) override;
    void DestroyGpuProgram(GpuProgram* program) override;
    void SetGpuProgramName(GpuProgram* program, const char* name) override;

    IndexBuffer* CreateIndexBuffer() override;
    void UpdateIndexBuffer(IndexBuffer* buffer, int usage, int flags, int size, const void* data) override;
    void* BeginIndexBufferWrite(IndexBuffer* buffer, int offset, int size) override;
    void EndIndexBufferWrite(IndexBuffer*, int) override {}
    void DeleteIndexBuffer(IndexBuffer* buffer) override;
    VertexBuffer* CreateVertexBuffer() override;
    void UpdateVertexBuffer(VertexBuffer* buffer, int usage, int flags, int size, const void* data) override;
    void* BeginVertexBufferWrite(VertexBuffer* buffer, int offset, int size) override;
    void EndVertexBufferWrite(VertexBuffer*, int) override {}
    void DeleteVertexBuffer(VertexBuffer* buffer) override;
    void SetIndexBufferName(IndexBuffer* buffer, const char* name) override;
    void SetVertexBufferName(VertexBuffer* buffer, const char* name) override;
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsLayout& layout) override;
    DynamicVBO* CreateDynamicVBO() override;
    void DrawBuffers(IndexBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                     const ChannelAssigns& channels) override;
    // The pipeline of a key, made on first use; null (cached, logged once) when refused.
    std::shared_ptr<MTLRenderPipelineState> GetPipelineStateMetal(const PipelineStateKeyMetal& key);
    std::shared_ptr<MTLDepthStencilState> GetDepthStencilStateMetal(const DepthStencilKeyMetal& key);
    size_t GetPipelineCacheSize() const { return m_Pipelines.size(); }
    // Whether the shell's OS has the fixed stencil faces (8.1 and later); 8.0 swaps them under
    // an inverted projection.
    static void SetOSVersionAtLeast81Metal(bool atLeast81);

    void SetViewport(const int rect[4]) override;
    void GetViewport(int rect[4]) const override;
    int GetCurrentTargetWidth() const override;
    int GetCurrentTargetHeight() const override;
    void SetScissorRect(const int rect[4]) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override { return false; }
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
    void RegisterNativeTexture(TextureID id, void* nativeTexture) override;
    void UnregisterNativeTexture(TextureID id) override;
    void* GetNativeTexturePointer(TextureID id) override;
    // The sampler of a record's settings, shared by all textures with equal settings.
    std::shared_ptr<MTLSamplerState> GetSamplerStateMetal(uint64_t samplerKey);

    // Lights from startIndex to the last one go dark: colour 0, position (0, 0, 1, 0).
    void DisableLights(int startIndex) override;
    // The material's colours, and its shininess as the generated programs' exponent (x 128).
    void SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4], const float emissive[4],
                     float shininess) override;
    ConstantBufferRingMetal& GetConstantRing() { return m_ConstantRing; }

protected:
    GpuProgram* CreateGpuProgramOfKind(GpuProgramRequest request, const char* source, CreateGpuProgramOutput& output) override;

public:
    void SetLight(int index, const GfxVertexLight& light) override;
    void SetAmbient(const float color[4]) override;

    RenderSurfaceBase* CreateRenderColorSurface(TextureID texture, int width, int height, int samples, int depth,
                                                int dimension, int format, uint32_t flags) override;
    RenderSurfaceBase* CreateRenderDepthSurface(TextureID texture, int width, int height, int samples, int dimension,
                                                int depthFormat, uint32_t flags) override;
    void DestroyRenderSurface(RenderSurfaceBase*& surface) override;
    void SetRenderTargets(const RenderTargetSetup& setup) override;
    void ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination) override;
    void DiscardContents(RenderSurfaceBase*& surface) override;
    RenderSurfaceBase* GetActiveRenderColorSurface(int index) const override;
    RenderSurfaceBase* GetActiveRenderDepthSurface() const override;
    int GetActiveRenderTargetCount() const override;
    void SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name) override;
    bool CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32) override;
    bool ReadbackImage(const ReadbackImageDesc& image, int left, int bottom, int width, int height, int destinationX,
                       int destinationY) override;

    bool IsDeviceReady() const override { return true; }
    void BeginFrame() override;
    void EndFrame() override { m_InsideFrame = false; }
    void PresentFrame() override;
    bool IsValidState() override { return true; }
    void FinishRendering() override {}
    void BeforeDrawCall() override;
    void ReloadResources() override {}
    bool IsCombinerSupported(uint32_t) const override { return true; }
    int StereoHookE() override { return 0; }
    bool StereoHookF(int) override { return false; }

    // The encoder of the pass, opening it when none is encoding; null without a command buffer.
    static MTLRenderCommandEncoder* EnsureEncoderMetal();
    static MTLRenderCommandEncoder* CurrentEncoderMetal();
    static const RenderTargetSetup& CurrentSetupMetal();
    // The scissor rectangle the pass applies (or will apply when it opens).
    static void GetCurrentScissorMetal(int rect[4]);

private:
    // Binds a registered texture and its sampler on the pass's encoder (vertex or fragment stage).
    bool SetTextureMetal(int stage, int unit, int samplerUnit, TextureID id);
    // A draw without programs: the generated programs of the fixed-function state, and their
    // constants from the built-in values.
    void PrepareFixedFunctionMetal(const ChannelAssigns& channels);
    // Read-back: ends the frame's command buffer and waits for it; then continues on a new one.
    void FinishPendingWorkMetal();
    void ResumeAfterReadbackMetal();

    template<class State, class Desc>
    using StateCache = std::map<std::string, std::unique_ptr<State>>;

    StateCache<DeviceBlendState, GfxBlendState> m_BlendStates;
    StateCache<DeviceDepthState, GfxDepthState> m_DepthStates;
    StateCache<DeviceStencilState, GfxStencilState> m_StencilStates;
    StateCache<DeviceRasterState, GfxRasterState> m_RasterStates;
    const DeviceBlendState* m_Blend = nullptr;
    const DeviceRasterState* m_Raster = nullptr;
    const DeviceDepthState* m_Depth = nullptr;
    const DeviceStencilState* m_Stencil = nullptr;
    int32_t m_StencilRef = -1;
    bool m_RasterDirty = true;
    bool m_DepthStencilDirty = true;
    bool m_TexturesDirty = true;
    TextureID m_BoundTextures[6][32] = {};
    int m_ViewportRect[4] = {};
    int m_ScissorRect[4] = {};
    std::map<uint64_t, std::shared_ptr<MTLSamplerState>> m_SamplerCache;
    int32_t m_LastBackBufferFrame = -1;
    bool m_InvertCulling = false;
    bool m_Wireframe = false;
    int m_LightCount = 0;
    int m_LightTypes[8] = {};
    bool m_Lighting = false;
    bool m_SeparateSpecular = false;
    int m_ColorMaterial = 0;
    bool m_VertexColorPresent = false;
    TextureStageMetal m_Stages[4] = {};
    int m_StageCount = 0;
    ConstantBufferRingMetal m_ConstantRing;
    GpuProgramMetal* m_Programs[6] = {};
    GpuProgramParameters* m_Params[6] = {};
    bool m_ConstantsDropped = false;
    bool m_FixedFunctionActive = false;
    Matrix4x4f m_World, m_Projection, m_WorldView;
    uint32_t m_TransformDirty = 7;

    struct KeyLess
    {
        template<class Key>
        bool operator()(const Key& a, const Key& b) const
        {
            return memcmp(&a, &b, sizeof(Key)) < 0;
        }
    };
    VertexDeclarationCacheMetal m_VertexDeclarations;
    std::map<PipelineStateKeyMetal, std::shared_ptr<MTLRenderPipelineState>, KeyLess> m_Pipelines;
    std::map<DepthStencilKeyMetal, std::shared_ptr<MTLDepthStencilState>, KeyLess> m_DepthStencilStates;
    std::shared_ptr<MTLRenderPipelineState> m_CurrentPipeline;
    std::shared_ptr<MTLBuffer> m_DefaultColorBuffer;
    const DeviceDepthState* m_DefaultDepth = nullptr;
    MTLBuffer* m_CachedStreamBuffers[4] = {};
    int64_t m_CachedStreamOffsets[4] = {-1, -1, -1, -1};
};

GfxDevice* CreateGfxDeviceMetal();
