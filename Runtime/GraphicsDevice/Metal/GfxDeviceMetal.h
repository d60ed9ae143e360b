#pragma once

#include <map>
#include <memory>
#include <string>

#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/Metal/ConstantBufferRingMetal.h"

class MTLCommandBuffer;
class MTLDevice;
class MTLSamplerState;
class MTLTexture;
struct FinalBlitStateMetal;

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
// Built: creation and capabilities, frames and render passes, clears, viewport and scissor,
// textures and their samplers, render surfaces, read-back, the final blit, the state objects.
// Not built: making programs current (SetShaders), transforms beyond storing the matrices, most
// fixed-function inputs, buffers and draw submission (draws open the pass and draw nothing).
// Programs are made (GpuProgramMetal) and write their constants into the ring when applied.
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

    void SetWorldMatrix(const Matrix4x4f& matrix) override { m_World = matrix; }
    void SetViewMatrix(const Matrix4x4f& matrix) override { m_View = matrix; }
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    const Matrix4x4f& GetWorldViewMatrix() override;
    const Matrix4x4f& GetWorldMatrix() const override { return m_World; }
    const Matrix4x4f& GetViewMatrix() const override { return m_View; }
    const Matrix4x4f& GetProjectionMatrix() const override { return m_Projection; }
    const Matrix4x4f& GetDeviceProjectionMatrix() const override { return m_DeviceProjection; }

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

private:
    // Read-back: ends the frame's command buffer and waits for it; then continues on a new one.
    void FinishPendingWorkMetal();
    void ResumeAfterReadbackMetal();

    template <class State, class Desc>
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
    ConstantBufferRingMetal m_ConstantRing;
    Matrix4x4f m_World, m_View, m_Projection, m_DeviceProjection, m_WorldView;
};

GfxDevice* CreateGfxDeviceMetal();
