#pragma once

#include <cstring>
#include <memory>
#include <set>

#include "Runtime/GraphicsDevice/GLES/ApiGLES.h"
#include "Runtime/GraphicsDevice/GLES/ComputeGLES.h"
#include "Runtime/GraphicsDevice/GLES/ConstantBufferGLES.h"
#include "Runtime/GraphicsDevice/GLES/DrawBufferGLES.h"
#include "Runtime/GraphicsDevice/GLES/FramebufferManagerGLES.h"
#include "Runtime/GraphicsDevice/GLES/GfxContextGLES.h"
#include "Runtime/GraphicsDevice/GLES/GlslGpuProgramGLES.h"
#include "Runtime/GraphicsDevice/GLES/RenderStateGLES.h"
#include "Runtime/GraphicsDevice/GLES/RenderSurfaceGLES.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"

// The OpenGL ES back end of GfxDevice. It owns its ApiGLES (the only caller of GL), the
// per-context state and the cached render state; state objects are deduplicated at
// creation and applied by comparing with the current ones, so only changed GL state is
// set. Created by CreateGfxDeviceGLES on the thread that owns the GL context and used only
// there.
//
// Draws without a GLSL program (after texture combiners are set, or the program is cleared)
// use programs generated for the fixed-function state (FixedFunctionProgramGLES.h).
//
// Uniform buffers carry the built-in matrices only.
class GfxDeviceGLES : public GfxThreadableDevice
{
public:
    GfxDeviceGLES();
    ~GfxDeviceGLES() override;

    // Takes the shell's context for `level`, loads GL and probes the capabilities. `type`
    // is 5 (newest ES) or 15 (newest desktop) unless a concrete level is wanted.
    bool Init(GfxDeviceLevelGL level, GfxDeviceLevelGL type);

    void InvalidateState() override;
    int GetDeviceLevel() const override { return m_Api.GetDeviceLevel(); }

    void Clear(int flags, const float color[4], float depth, uint32_t stencil) override;
    // The GLES device leaves projection flips to the render loops.
    void SetInvertProjectionMatrix(bool invert) override {}
    void BlendBarrier() override;

    const DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    const DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    const DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    const DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState* state, float alphaRef) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void SetSRGBWrite(bool enable) override {}
    bool GetSRGBWrite() override { return false; }
    void SetUserBackfaceMode(bool enable) override;
    void SetForceCullMode(int cullMode) override;
    void SetWireframe(bool wireframe) override {}
    bool GetWireframe() const override { return false; }
    void SetInvertCulling(bool invert) override;

    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    const Matrix4x4f& GetWorldViewMatrix() override;
    const Matrix4x4f& GetWorldMatrix() const override { return m_WorldMatrix; }
    const Matrix4x4f& GetViewMatrix() const override { return m_BuiltinParamValues.matrices[kShaderMatView]; }
    const Matrix4x4f& GetProjectionMatrix() const override { return m_ProjectionMatrix; }
    const Matrix4x4f& GetDeviceProjectionMatrix() const override { return m_ProjectionMatrix; }

    void SetLighting(bool on, bool separateSpecular, int colorMaterialMode) override;
    void SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4], const float emissive[4],
                     float shininess) override;
    void SetColor(const float color[4]) override;
    void EnableFog(const GfxFogParams& fog) override;
    void DisableFog() override;
    // Null when count + 3 reaches the vertex attribute limit.
    TextureCombiners* CreateTextureCombiners(int count, const TextureStageDescription* stages) override;
    void DeleteTextureCombiners(TextureCombiners*& combiners) override;
    void SetTextureCombinersThreadable(TextureCombiners* combiners, const TextureCombinerBinding* textures,
                                       const Vector4f* scaleOffsets, const Vector4f* colors) override;
    void RegisterConstantBuffer(int nameId, int size) override;
    // Reads each stage's texture, placement and constant colour from `properties` (at most four
    // stages), then binds them as SetTextureCombinersThreadable does.
    void SetTextureCombiners(TextureCombiners* combiners, const GfxPropertyLookup& properties) override;
    // Off: fixed-function draws take the colour given to SetColor instead of the vertex colour.
    void SetVertexColorEnabled(bool enabled) { m_FixedFunction.vertexColor = enabled; }

    void SetViewport(const int rect[4]) override;
    void GetViewport(int rect[4]) const override { memcpy(rect, m_Viewport, sizeof(m_Viewport)); }
    void SetScissorRect(const int rect[4]) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override { return m_ScissorEnabled; }
    void GetScissorRect(int rect[4]) const override { memcpy(rect, m_ScissorRect, sizeof(m_ScissorRect)); }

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
    // A draw without a declaration, or with a stream or index buffer that holds no GL
    // buffer, is refused with an error and never reaches GL.
    void DrawBuffers(IndexBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                     const ChannelAssigns& channels) override;
    void DrawProcedural(GfxPrimitiveType topology, int vertexCount, int instanceCount) override;
    // GPU skinning through transform feedback (TransformFeedbackSkinningGLES.h); a context
    // without transform feedback gets no pose buffers. Deleting null does nothing.
    GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() override;
    void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* buffer) override;
    void UpdateSkinPoseBuffer(GPUSkinPoseBuffer* buffer, const Matrix4x4f* bones, int boneCount) override;
    void SkinOnGPU(const VertexStreamSource& source, VertexBuffer* destination, GPUSkinPoseBuffer* pose,
                   const VertexStreamSource& boneWeights, int vertexCount, int bonesPerVertex, uint32_t channelMask,
                   bool flushNow) override;
    // A GenericDynamicVBO whose buffers take exactly the size of each chunk.
    DynamicVBO* CreateDynamicVBO() override;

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
    // The native value of these is the GL texture name.
    void RegisterNativeTexture(TextureID texture, void* nativeTexture) override;
    void UnregisterNativeTexture(TextureID texture) override;
    void* GetNativeTexturePointer(TextureID texture) override;
    uint32_t GetNativeTextureID(TextureID texture) override;
    // Binds a GL texture on a unit with a sampler kind (0-3 shared samplers, 4 none).
    void BindTexture(GLuint texture, int dimension, int unit, int samplerKind);

    bool IsDeviceReady() const override { return true; }
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrame() override;
    // Always true.
    bool CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32) override;

    // Render targets (GfxDeviceGLESRenderTargets.cpp).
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
    RenderSurfaceBase* GetActiveRenderDepthSurface() const override;
    int GetActiveRenderTargetCount() const override;
    void SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name) override;
    // The rectangle is clipped to the current target and to the image.
    bool ReadbackImage(const ReadbackImageDesc& image, int left, int bottom, int width, int height, int destinationX,
                       int destinationY) override;
    void GrabIntoRenderTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth, int x, int y, int width,
                               int height) override;
    int GetDefaultRTFormat() const override;
    int GetDefaultHDRRTFormat() const override;
    // Clears the bound target with the device's state objects; flags GfxClearFlags.
    void ClearBuffers(int flags, const float color[4], float depth, uint32_t stencil);
    // The clear a load action asks for: black, depth 1, stencil 0; the state objects stay as they were.
    void ClearOnLoad(int flags);
    // The GL name of a texture ID, generated (for the dimension) when its record has none.
    GLuint EnsureTextureName(TextureID texture, int dimension);
    bool IsValidState() override { return true; }
    bool HandleInvalidState() override;
    void FinishRendering() override;
    void AcquireGraphicsContext() override;
    void ReleaseGraphicsContext() override;
    void BeforeDrawCall() override;
    void RestoreDefaultState(uintptr_t contextKey) override;
    void ReloadResources() override;

    // Makes a GLSL program of this device current and sends its values from `values` (the
    // packed per-draw stream; null takes built-in values). Any other program, or null,
    // leaves no program current.
    void SetShadersThreadable(GpuProgram* program, GpuProgramParameters* params, const uint8_t* values,
                              size_t valuesSize);
    bool IsShaderActive() const { return m_CurrentProgram != nullptr; }
    // One GLSL program carries the vertex and fragment stages: it comes in the vertex slot.
    void SetShaders(GpuProgram* const programs[], GpuProgramParameters* const params[], const uint8_t* const values[],
                    const size_t valueSizes[]) override
    {
        SetShadersThreadable(programs[1], params[1], values[1], valueSizes[1]);
    }
    bool IsShaderActive(int slot) const override { return (slot == 1 || slot == 2) && m_CurrentProgram != nullptr; }
    // Only with a current program: textures bind to the program's sampler of that name and
    // dimension; values set the program's uniform of that name when both are matrices or both
    // vectors. Anything the program lacks, or holds in a uniform block, is skipped.
    void SetShaderPropertyBlock(const ShaderPropertyBlockEntry* entries, size_t entryCount, const uint32_t* values,
                                size_t valueCount) override;
    void DestroyGpuProgram(GpuProgram* program) override;

    // Compute, random-write targets and memory barriers (GfxDeviceGLESCompute.cpp); without
    // compute support no program or buffer is made.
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
    void DispatchComputeProgram(ComputeProgram*& program, int x, int y, int z) override;
    void DrawProceduralIndirect(GfxPrimitiveType topology, ComputeBufferID buffer, int argsOffset) override;
    MemoryBarriersGLES& GetMemoryBarriers() { return m_Compute.barriers; }
    const ComputeStateGLES& GetComputeState() const { return m_Compute; }

    ApiGLES& GetApi() { return m_Api; }
    GfxContextGLES* GetContext() const { return m_Context.get(); }
    // Which framebuffer renders to which surfaces; the shell records its own framebuffers here.
    FramebufferCacheGLES& GetFramebufferCache() { return m_Framebuffers.GetCache(); }
    FramebufferManagerGLES& GetFramebuffers() { return m_Framebuffers; }

    // Derived states: equal to `state` (the current one when null) except for one field.
    const DeviceBlendStateGLES* BlendStateWithWriteMask(const DeviceBlendStateGLES* state, uint8_t mask);
    const DeviceBlendStateGLES* BlendStateWithAlphaTest(const DeviceBlendStateGLES* state, int alphaTest);
    const DeviceDepthStateGLES* DepthStateWithWrite(const DeviceDepthStateGLES* state, bool write);
    const DeviceStencilStateGLES* StencilStateWithWriteMask(const DeviceStencilStateGLES* state, uint8_t mask);
    const DeviceRasterStateGLES* RasterStateWithBias(const DeviceRasterStateGLES* state, int bias, float slopeBias);

    const DeviceBlendStateGLES* GetCurrentBlendState() const { return m_CurrentBlend; }
    const DeviceDepthStateGLES* GetCurrentDepthState() const { return m_CurrentDepth; }
    const DeviceStencilStateGLES* GetCurrentStencilState() const { return m_CurrentStencil; }
    const DeviceRasterStateGLES* GetCurrentRasterState() const { return m_CurrentRaster; }
    size_t GetBlendStateCount() const { return m_BlendStates.size(); }

protected:
    GpuProgram* CreateGpuProgramOfKind(GpuProgramRequest request, const char* source,
                                       CreateGpuProgramOutput& output) override;

private:
    template<class T>
    struct DescriptorLess
    {
        bool operator()(const T& a, const T& b) const
        {
            return memcmp(&a.sourceState, &b.sourceState, sizeof(a.sourceState)) < 0;
        }
    };

    void ApplyBlendState(const DeviceBlendStateGLES* state, float alphaRef);
    void ApplyDepthState(const DeviceDepthStateGLES* state);
    void ApplyFrontFace();
    // Makes the default state objects current without touching GL (GL is at its defaults).
    void ResetDefaultStateObjects();
    void ResetFixedFunctionParams();
    void ResetTextureUnits();
    struct TextureGLES* FindTexture(TextureID texture);
    struct TextureGLES& GetOrCreateTexture(TextureID texture);
    // Frees the records of textures still registered when the device goes and takes them out of
    // the texture ID map; their GL names go with the context.
    void ReleaseTextureRecords();
    void UploadFull(TextureID texture, int dimension, const uint8_t* data, int dataSize, int faceStride, int width,
                    int height, int depth, int format, int mipCount, int colorSpace);
    void BindProgram(GlslGpuProgramGLES* program);
    void UploadBuiltinMatrices(const GpuProgramParameters& params, uint32_t dirty);
    // Fixed-function draws: writes the emulation's built-in values, makes the generated
    // program of the current state current and returns its parameters (null without one).
    GpuProgramParameters* PrepareFixedFunctionDraw();

    ApiGLES m_Api;
    std::unique_ptr<GfxContextGLES> m_Context;
    FramebufferManagerGLES m_Framebuffers;
    // The texture records this device made; the texture ID map only points at them.
    std::set<struct TextureGLES*> m_TextureRecords;

    std::set<DeviceBlendStateGLES, DescriptorLess<DeviceBlendStateGLES>> m_BlendStates;
    std::set<DeviceDepthStateGLES, DescriptorLess<DeviceDepthStateGLES>> m_DepthStates;
    std::set<DeviceStencilStateGLES, DescriptorLess<DeviceStencilStateGLES>> m_StencilStates;
    std::set<DeviceRasterStateGLES, DescriptorLess<DeviceRasterStateGLES>> m_RasterStates;
    const DeviceBlendStateGLES* m_CurrentBlend;
    const DeviceDepthStateGLES* m_CurrentDepth;
    const DeviceStencilStateGLES* m_CurrentStencil;
    const DeviceRasterStateGLES* m_CurrentRaster;
    // What SetRasterState was last asked for, before global bias and forced culling.
    const DeviceRasterStateGLES* m_RequestedRaster;
    const DeviceDepthStateGLES* m_DefaultDepth;
    const DeviceBlendStateGLES* m_NoColorBlend;
    const DeviceBlendStateGLES* m_DefaultBlend;
    const DeviceStencilStateGLES* m_DefaultStencil;
    const DeviceRasterStateGLES* m_DefaultRaster;
    int m_StencilRef;
    float m_AlphaRef;
    bool m_InvertCulling;

    int m_Viewport[4];
    int m_ScissorRect[4];
    bool m_ScissorEnabled;

    enum
    {
        kWorldDirty = 1,
        kViewDirty = 2,
        kProjectionDirty = 4
    };
    Matrix4x4f m_WorldMatrix;
    Matrix4x4f m_ProjectionMatrix;
    Matrix4x4f m_WorldViewMatrix;
    uint32_t m_TransformDirty;
    // Matrices the current program has not received yet. Kept apart from m_TransformDirty,
    // which GetWorldViewMatrix clears, so that a query between change and draw loses nothing.
    uint32_t m_MatrixUploadDirty;

    GlslGpuProgramGLES* m_CurrentProgram;
    GpuProgramParameters* m_CurrentParams;
    std::vector<uint8_t> m_ParamValues;

    struct FixedFunctionState
    {
        bool lighting = false;
        bool separateSpecular = false;
        int colorMaterial = 255; // none set yet
        float ambient[4] = {1, 1, 1, 1};
        float diffuse[4] = {1, 1, 1, 1};
        float specular[4] = {1, 1, 1, 1};
        float emission[4] = {1, 1, 1, 1};
        float shininess = 1.0f;
        float color[4] = {1, 1, 1, 1};
        int lightCount = 0;
        int lightTypes[8] = {1, 1, 1, 1, 1, 1, 1, 1};
        GfxFogParams fog;
        // Draws without a current program use the generated fixed-function programs; set by
        // the combiners and by clearing the program, so that a device nobody set up yet
        // draws with whatever GL program is bound.
        bool active = false;
        bool vertexColor = true; // false: "_glesFFColor" replaces the vertex colour
        int stageCount = 0;
        uint32_t lightmapStages = 0;
        Vector4f stageScaleOffsets[4];
        Vector4f stageColors[4];
    };
    FixedFunctionState m_FixedFunction;

    struct TextureUnitGLES
    {
        GLuint texture = kDeletedNameGLES;
        int samplerKind = 4;
        int dimension = 0;
        int colorCombiner = -1;
        int alphaCombiner = -1;
    };
    TextureUnitGLES m_TextureUnits[ApiGLES::kTextureUnitCount];
    int m_ActiveUnit;
    int m_UnitsUsed;
    GLuint m_Samplers[4];

    ConstantBufferListGLES m_ConstantBuffers;
    VertexDeclarationCacheGLES m_VertexDeclarations;
    uint32_t m_VertexSetupDirty;

    // Binds the random-write targets and issues the pending barriers before a draw.
    void PrepareComputeForDraw();
    void BindImageTexture(TextureID texture, int unit);
    void BindStorageBuffer(ComputeBufferID buffer, int binding, int counterBinding, bool resetCounter, bool read,
                           bool write);
    void ReleaseComputeBuffers();
    // Binds the compute buffers a program's values name for its storage blocks.
    void BindBufferParameters(const GpuProgramParameters& params, const uint8_t* values, size_t size);
    // Around a reload: the first gives the compute GL objects up before the pools are emptied,
    // the second makes them again once every stale name has been deleted.
    void ReleaseComputeObjectsForReload();
    void RecreateComputeObjects();
    // Copies into a texture a shader wrote wait for the writes.
    void IssueFramebufferBarrierFor(TextureID texture);
    ComputeStateGLES m_Compute;
};

// Creates and initialises the OpenGL ES device. Level 5 takes the level from the shell's
// rendering API (2, 3, 4, 5 -> levels 1, 2, 3, 4, anything else 5); null when Init fails.
GfxDeviceGLES* CreateGfxDeviceGLES(GfxDeviceLevelGL level);
