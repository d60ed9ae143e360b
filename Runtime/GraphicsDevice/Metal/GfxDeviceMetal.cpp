/*
 * Drives Metal rendering for the one device of the process: it opens and closes render passes on
 * the current command buffer, tracks targets, viewport and scissor, and hands out cached state
 * objects. A target switch only records the setup; the encoder is created later, by the first
 * clear or the first request for an encoder, so that a clear can become a load action. Pass data
 * lives in one shared state object, which static and free functions use as well as the device.
 * State setters compare, store and raise dirty flags. A new encoder inherits nothing, so each
 * target switch also invalidates the cached bindings.
 */
#include "Runtime/GraphicsDevice/Metal/GfxDeviceMetal.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "Platform/Metal/Metal.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GraphicsDevice/GfxShellInterface.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/GraphicsHelpers.h"
#include "Runtime/GraphicsDevice/Metal/FinalBlitStateMetal.h"
#include "Runtime/GraphicsDevice/Metal/FixedFunctionMetal.h"
#include "Runtime/GraphicsDevice/Metal/GpuProgramMetal.h"

namespace
{
// Idle means targets are set but no pass has begun on them, the one state in which Clear works
// through load actions. Encoding means an encoder is open and may be given commands. Ended means
// the last pass was closed without new targets being set.
enum PassState
{
    kPassIdle,
    kPassEncoding,
    kPassEnded
};

// The process-wide Metal objects and frame state: the device is one per process.
struct MetalState
{
    std::shared_ptr<MTLDevice> device;
    std::shared_ptr<MTLCommandBuffer> commandBuffer;
    std::shared_ptr<MTLRenderCommandEncoder> encoder;
    // Atomic because the completion handler added in EndFrameMetal can run on a thread of Metal's
    // own while the render thread reads these counters.
    std::atomic<int32_t> frameCounter{0};
    std::atomic<int32_t> lastCompletedFrame{0};
    // Pointers in the setup are borrowed: the surfaces have to stay alive until another setup
    // replaces this one or the pass ends.
    RenderTargetSetup currentSetup = {};
    // Viewport and scissor are kept outside the encoder so that they can be set before a pass
    // exists; BeginRenderPassMetal applies them to every encoder it opens.
    int currentViewport[4] = {};
    int currentScissor[4] = {};
    PassState passState = kPassIdle;
    RenderSurfaceMetal backBufferColor;
    RenderSurfaceMetal backBufferDepth;
    const MTLClass* descriptorClasses[14] = {};
    GfxDeviceMetal* instance = nullptr;
};

// Built on first use and alive until the process exits, so it outlasts the device; the destructor
// therefore has to empty it by hand.
MetalState& State()
{
    static MetalState state;
    return state;
}

// An unchecked downcast: the surface must really be a RenderSurfaceMetal. Null stays null, so
// callers test the result.
RenderSurfaceMetal* Metal(RenderSurfaceBase* surface)
{
    return static_cast<RenderSurfaceMetal*>(surface);
}

// Keeps a command buffer that is already open, so it may be called freely. Without a queue the
// buffer stays empty, which is why callers test it before encoding.
void AcquireCommandBufferMetal()
{
    MetalState& s = State();
    if (s.commandBuffer)
        return;
    if (MTLCommandQueue* queue = GetGfxShellInterface().getMainDisplayCommandQueueMetal())
        s.commandBuffer = queue->commandBuffer();
}

// Does nothing unless a pass is encoding, so a setup on which nothing was drawn or cleared is left
// as it is.
void EndRenderPassMetal()
{
    MetalState& s = State();
    if (s.passState != kPassEncoding)
        return;
    s.encoder->endEncoding();
    s.encoder.reset();
    RenderSurfaceMetal* color = Metal(s.currentSetup.color[0]);
    // Mipmaps are rebuilt here because the top level is complete only now, and because a command
    // buffer allows one open encoder at a time: the render encoder must end before the blit
    // encoder starts. Only colour slot 0 is treated this way.
    if (color && color->texture && (color->flags & kSurfaceMipMaps) && (color->flags & kSurfaceAutoGenerateMips) && s.commandBuffer)
    {
        std::shared_ptr<MTLBlitCommandEncoder> blit = s.commandBuffer->blitCommandEncoder();
        blit->generateMipmapsForTexture(color->texture);
        blit->endEncoding();
    }
    s.passState = kPassEnded;
    // The next switch never finds its setup equal to this one.
    s.currentSetup.color[0] = nullptr;
    s.currentSetup.depth = nullptr;
}

// The rectangle is x, y, width, height; the depth range is fixed at 0 to 1.
MTLViewport Viewport(const int rect[4])
{
    return {double(rect[0]), double(rect[1]), double(rect[2]), double(rect[3]), 0.0, 1.0};
}

// The fields are unsigned, so negatives are raised to 0 first: an x of -5 would otherwise turn
// into 4294967291.
MTLScissorRect Scissor(const int rect[4])
{
    return {uint32_t(std::max(rect[0], 0)), uint32_t(std::max(rect[1], 0)), uint32_t(std::max(rect[2], 0)),
            uint32_t(std::max(rect[3], 0))};
}

// Opens an encoder on the current setup, with the requested clears expressed as load actions.
// Colour, depth and stencil values matter only for the bits set in clearFlags. If no command
// buffer or encoder can be had, the pass state is left unchanged and a later call tries again.
void BeginRenderPassMetal(int clearFlags, const float color[4], uint32_t stencil, float depth)
{
    MetalState& s = State();
    AcquireCommandBufferMetal();
    if (!s.commandBuffer)
        return;
    const RenderTargetSetup& setup = s.currentSetup;
    // A setup without a cube face may carry a negative one: -1 gives slice 0, while 0 to 5 pass
    // through as the slice of that face.
    const uint32_t slice = uint32_t(std::clamp(setup.cubeFace, 0, 5));
    MTLRenderPassDescriptor pass;
    for (int i = 0; i < setup.colorCount && i < 8; ++i)
    {
        RenderSurfaceMetal* surface = Metal(setup.color[i]);
        // An empty slot is skipped, not closed up: with slots 0 and 2 filled, the surfaces stay at
        // attachments 0 and 2, matching the indices the fragment shader writes to.
        if (!surface || !surface->texture)
            continue;
        MTLRenderPassColorAttachmentDescriptor& a = pass.colorAttachments[uint32_t(i)];
        a.texture = surface->texture;
        a.slice = slice;
        a.clearColor = {color[0], color[1], color[2], color[3]};
        a.level = uint32_t(setup.mipLevel);
        // An explicit clear wins over the setup. Without one, kSurfaceLoadClear becomes DontCare,
        // which leaves the contents undefined and clears nothing; other settings load the old
        // contents.
        a.loadAction = (clearFlags & kGfxClearColor)                   ? MTLLoadActionClear
                       : setup.colorLoadAction[i] == kSurfaceLoadClear ? MTLLoadActionDontCare
                                                                       : MTLLoadActionLoad;
        a.storeAction = setup.colorStoreAction[i] == kSurfaceStoreDiscard ? MTLStoreActionDontCare : MTLStoreActionStore;
        // A multisampled surface always resolves into its single-sample texture.
        if (surface->samples > 1)
        {
            // This replaces the action chosen above, even a discard. The resolve store action
            // writes the resolved image and does not keep the samples themselves.
            a.storeAction = MTLStoreActionMultisampleResolve;
            a.resolveTexture = surface->secondaryTexture;
        }
    }
    if (RenderSurfaceMetal* surface = Metal(setup.depth); surface && surface->texture)
    {
        // Multisampled depth is not stored, whatever the setup asks for, so a later pass cannot
        // load it back.
        const bool dontStore = setup.depthStoreAction == kSurfaceStoreDiscard || surface->samples > 1;
        pass.depthAttachment.texture = surface->texture;
        pass.depthAttachment.slice = slice;
        pass.depthAttachment.clearDepth = depth;
        pass.depthAttachment.loadAction = (clearFlags & kGfxClearDepth)                ? MTLLoadActionClear
                                          : setup.depthLoadAction == kSurfaceLoadClear ? MTLLoadActionDontCare
                                                                                       : MTLLoadActionLoad;
        pass.depthAttachment.storeAction = dontStore ? MTLStoreActionDontCare : MTLStoreActionStore;
        // The second texture has two meanings: on a colour surface it is the resolve target, on a
        // depth surface it is the separate stencil texture. Without one the pass has no stencil
        // attachment.
        if (surface->secondaryTexture)
        {
            pass.stencilAttachment.texture = surface->secondaryTexture;
            pass.stencilAttachment.slice = slice;
            pass.stencilAttachment.clearStencil = stencil;
            // Stencil has its own clear flag but otherwise follows the depth load setting, so
            // clearing depth alone still loads or drops the stencil as the setup says.
            pass.stencilAttachment.loadAction = (clearFlags & kGfxClearStencil)              ? MTLLoadActionClear
                                                : setup.depthLoadAction == kSurfaceLoadClear ? MTLLoadActionDontCare
                                                                                             : MTLLoadActionLoad;
            pass.stencilAttachment.storeAction = pass.depthAttachment.storeAction;
        }
    }
    s.encoder = s.commandBuffer->renderCommandEncoderWithDescriptor(pass);
    if (!s.encoder)
        return;
    // The state changes only once an encoder exists, since other methods use the encoder without a
    // null test while the state is kPassEncoding.
    s.passState = kPassEncoding;
    // A new encoder starts with Metal's defaults, so the remembered rectangles have to be applied
    // again.
    s.encoder->setViewport(Viewport(s.currentViewport));
    s.encoder->setScissorRect(Scissor(s.currentScissor));
}

// Begins a pass without clearing. The colour, stencil and depth passed here are placeholders,
// because with clearFlags 0 no attachment selects the clear action.
void EnsureRenderPassMetal()
{
    if (State().passState != kPassEncoding)
    {
        const float none[4] = {0, 0, 0, 0};
        BeginRenderPassMetal(0, none, 0, 1.0f);
    }
}

// A null source leaves the target with its earlier contents. Otherwise the whole base part is
// overwritten, flags included, and the two textures are shared, not copied.
void CopySurfaceFields(RenderSurfaceMetal& to, const RenderSurfaceMetal* from)
{
    if (!from)
        return;
    static_cast<RenderSurfaceBase&>(to) = *from;
    to.texture = from->texture;
    to.secondaryTexture = from->secondaryTexture;
}

// Each vertex packs its clip-space position in xy and its texture coordinate in zw. The sampler is
// declared in the shader itself, so the draw has no sampler to bind.
const char* const kBlitSource = R"(#include <metal_stdlib>
using namespace metal;
struct AppData
{
    float4 in_pos [[attribute(0)]];
};
struct VProgOutput
{
    float4 out_pos [[position]];
    float2 texcoord;
};
struct FShaderOutput
{
    half4 frag_data [[color(0)]];
};
vertex VProgOutput vprog(AppData input [[stage_in]])
{
    VProgOutput out;
    out.out_pos = float4(input.in_pos.xy, 0.0, 1.0);
    out.texcoord = input.in_pos.zw;
    return out;
}
constexpr sampler blit_tex_sampler(address::clamp_to_edge, filter::linear);
fragment FShaderOutput fshader(VProgOutput input [[stage_in]], texture2d<half> tex [[texture(0)]])
{
    FShaderOutput out;
    out.frag_data = tex.sample(blit_tex_sampler, input.texcoord);
    return out;
}
)";
} // namespace

// Creation -----------------------------------------------------------------------------------

GfxDevice* CreateGfxDeviceMetal()
{
    return GfxDeviceMetal::CreateGfxDeviceMetal();
}

GfxDeviceMetal* GfxDeviceMetal::CreateGfxDeviceMetal()
{
    const GfxShellInterface& shell = GetGfxShellInterface();
    int width = 0, height = 0;
    shell.getScreenSizeMetal(&width, &height);
    ConsolePrintf("Init: screen size %ix%i\n", width, height);
    std::shared_ptr<MTLDevice> device = shell.getMetalDevice();
    if (!device)
    {
        ErrorString("Metal: the shell has no Metal device");
        return nullptr;
    }
    InitializeCapsMetal(*device);
    // This must come before the device is constructed: the constructor's initializer list already
    // reads the Metal device from the shared state to build the constant ring.
    State().device = device;
    return ZOLVA_NEW(GfxDeviceMetal, kMemGfxDevice)();
}

void GfxDeviceMetal::InitializeCapsMetal(const MTLDevice& device)
{
    ConsolePrintf("Initializing Metal device caps\n");
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.rendererString = device.name();
    caps.vendorString = "Apple";
    caps.driverVersionString = caps.deviceVersionString = caps.versionString = "Metal";
    caps.shaderLevel = 30;
    caps.alwaysAvailableVertexChannels = 0;
    // Rounds system memory up to a power of two and reports a quarter of it: 3000 MB becomes 4096,
    // giving 1024 MB. An exact power such as 2048 stays as it is and gives 512.
    int memory = 1;
    while (memory < GetSystemMemorySizeMB())
        memory <<= 1;
    caps.videoMemoryMB = float(memory / 4);
    caps.maxLights = 8;
    caps.maxAnisotropy = caps.maxTextureImageUnits = caps.maxTextureStages = 16;
    caps.maxTextureSize = caps.maxCubeMapSize = caps.maxRenderBufferSize = 4096;
    caps.maxColorAttachments = 4;
    caps.hasAnisoFilter = caps.hasMipLevelBias = caps.hasMipMaxLevel = caps.hasMultiSample = caps.hasBlendMinMax = true;
    caps.hasMipMappedRenderTextures = caps.has3DTextures = caps.hasSRGBReadWrite = caps.hasRenderToTexture = true;
    caps.hasRenderToCubemap = caps.hasStencil = true;
    caps.hasTimerQuery = caps.clearHonorsViewport = false;
    caps.npotSupport = caps.npotRenderTextureSupport = 2;
    // What this back end does: separate alpha blending, subtraction, two-sided stencil, native
    // depth textures with their stencil, half vertex formats; no shadow comparison sampling yet.
    caps.hasSeparateAlphaBlend = caps.hasBlendSubtract = caps.hasTwoSidedStencil = caps.hasNativeDepthTexture = true;
    caps.hasStencilInDepthTexture = caps.hasHalfVertexFormat = caps.hasRenderTextureDepthTexture = true;
    caps.isMobileGPU = true;
    caps.hasNativeShadowMap = caps.hasShadowComparison = false;
    // Passes without programs draw through the programs generated for their fixed-function state.
    caps.hasFixedFunction = true;
    // The format numbers are checked against kTextureFormatCount so that a smaller enumeration
    // cannot make them write past the table.
    for (int format : {30, 31, 32, 33, 41, 42, 43, 44, 45, 46, 47})
        if (format < kTextureFormatCount)
            caps.supportsTextureFormat[format] = true;
    if (9 < kTextureFormatCount)
        caps.supportsTextureFormat[9] = false;
    for (int format = 0; format < kRenderTextureFormatCount && format < 20; ++format)
        caps.supportsRenderTextureFormat[format] = format != 10;
    caps.supportsDeferredLighting = caps.supportsDeferredShading = true;
}

// Expects the Metal device to be in the shared state already. The order matters inside too: the
// back-buffer surfaces are filled in before they are registered, and the counters are read only to
// start the constant ring.
GfxDeviceMetal::GfxDeviceMetal() : m_ConstantRing(State().device)
{
    MetalState& s = State();
    s.instance = this;
    static const char* const kClasses[14] = {
        "MTLDepthStencilDescriptor", "MTLStencilDescriptor",
        "MTLRenderPipelineDescriptor", "MTLRenderPipelineColorAttachmentDescriptor",
        "MTLRenderPassDescriptor", "MTLRenderPassAttachmentDescriptor",
        "MTLRenderPassColorAttachmentDescriptor", "MTLRenderPassDepthAttachmentDescriptor",
        "MTLRenderPassStencilAttachmentDescriptor", "MTLSamplerDescriptor",
        "MTLVertexDescriptor", "MTLVertexAttributeDescriptor",
        "MTLVertexBufferLayoutDescriptor", "MTLTextureDescriptor"};
    for (int i = 0; i < 14; ++i)
        s.descriptorClasses[i] = MTLGetFrameworkBundle().classNamed(kClasses[i]);
    // The surfaces belong to the process, not the device, so they are reset before their fixed
    // fields are set. They are registered by address below; later frames swap the textures inside
    // them, and the pointers stay valid.
    s.backBufferColor = RenderSurfaceMetal();
    s.backBufferColor.samples = 1;
    s.backBufferColor.colorSurface = true;
    s.backBufferColor.backBuffer = true;
    s.backBufferDepth = RenderSurfaceMetal();
    s.backBufferDepth.samples = 1;
    s.backBufferDepth.backBuffer = true;
    SetBackBufferColorSurface(&s.backBufferColor);
    SetBackBufferDepthSurface(&s.backBufferDepth);
    m_ConstantRing.NextFrame(s.frameCounter.load(), s.lastCompletedFrame.load());
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    m_DefaultColorBuffer = s.device ? s.device->newBufferWithBytes(white, sizeof(white), 0) : nullptr;
    // Only the comparison is set here; the other fields keep the defaults of GfxDepthState. The
    // resulting object sits in the same cache as requested states, so an identical request returns
    // this pointer.
    GfxDepthState lessEqual;
    lessEqual.depthFunc = kFuncLEqual;
    m_DefaultDepth = CreateDepthState(lessEqual);
    InvalidateState();
    ResetFrameStats();
    m_Renderer = kGfxRendererMetal;
    m_UsesOpenGLConventions = false;
    m_UsesHalfTexelOffset = false;
    m_WindowOriginBottomLeft = false;
    m_Initialised = true;
    m_GlobalDepthBias = m_GlobalSlopeDepthBias = 0;
    m_DeviceSetting = -1;
    m_BackEndOption = 2;
    m_UserBackfaceMode = false;
    m_World.SetIdentity();
    m_Projection.SetIdentity();
    m_WorldView.SetIdentity();
}

// Helper buffers, texture records, programs and pipelines go first, while the shared Metal device
// is still held; that reference is dropped last. Everything in the shared state that refers to
// this device is cleared, so that another device can be created afterwards.
GfxDeviceMetal::~GfxDeviceMetal()
{
    MetalState& s = State();
    ReleaseHelperBuffers();
    ReleaseDynamicVBO();
    m_VertexDeclarations.Clear();
    ReleaseTextureRecordsMetal();
    // The generated programs belong to this device's context.
    ClearFixedFunctionCachesMetal();
    m_ConstantRing.Reset();
    m_Pipelines.clear();
    m_DepthStencilStates.clear();
    m_CurrentPipeline.reset();
    m_DefaultColorBuffer.reset();
    m_SamplerCache.clear();
    // BeginFrameMetal tests this pointer and stops before touching device members once it is null.
    s.instance = nullptr;
    s.encoder.reset();
    s.commandBuffer.reset();
    s.backBufferColor = RenderSurfaceMetal();
    s.backBufferDepth = RenderSurfaceMetal();
    s.currentSetup = {};
    s.passState = kPassIdle;
    s.device.reset();
}

int32_t GfxDeviceMetal::FrameCounterMetal()
{
    return State().frameCounter.load();
}

// Frames up to this number have finished on the GPU. Together with the frame counter it is passed
// to the constant ring at each new frame.
int32_t GfxDeviceMetal::LastCompletedFrameMetal()
{
    return State().lastCompletedFrame.load();
}

// State --------------------------------------------------------------------------------------

void GfxDeviceMetal::InvalidateState()
{
    // Called whenever the encoder is or will be replaced: nothing set on the old one carries over,
    // so every cached binding must count as unset.
    m_RasterDirty = m_DepthStencilDirty = m_TexturesDirty = true;
    std::fill(m_CachedStreamBuffers, m_CachedStreamBuffers + 4, nullptr);
    // Offsets of -1 and a stencil reference of -1 are values no normal request uses, so the next
    // comparison against them sees a change.
    std::fill(m_CachedStreamOffsets, m_CachedStreamOffsets + 4, -1);
    m_CurrentPipeline.reset();
    m_StencilRef = -1;
    std::fill(m_Stages, m_Stages + 4, TextureStageMetal{});
    m_StageCount = 0;
}

// Opens a pass if needed. The result is still null when no command buffer or encoder could be
// made, so callers have to test it.
MTLRenderCommandEncoder* GfxDeviceMetal::EnsureEncoderMetal()
{
    EnsureRenderPassMetal();
    return CurrentEncoderMetal();
}

// Never opens a pass: outside one it returns null, even if an encoder object is still held.
MTLRenderCommandEncoder* GfxDeviceMetal::CurrentEncoderMetal()
{
    MetalState& s = State();
    return s.passState == kPassEncoding ? s.encoder.get() : nullptr;
}

const RenderTargetSetup& GfxDeviceMetal::CurrentSetupMetal()
{
    return State().currentSetup;
}

void GfxDeviceMetal::GetCurrentScissorMetal(int rect[4])
{
    std::copy(State().currentScissor, State().currentScissor + 4, rect);
}

void GfxDeviceMetal::SetInvertProjectionMatrix(bool invert)
{
    if (invert == m_InvertProjectionMatrix)
        return;
    GfxDevice::SetInvertProjectionMatrix(invert);
    m_RasterDirty = m_DepthStencilDirty = true;
}

// Returns one object per distinct description, using its raw bytes as the key. Desc must therefore
// be plain data, and padding bytes count as part of the key. The objects are held by unique_ptr,
// so the returned pointers survive later insertions, and setters can compare pointers instead of
// contents.
template<class State, class Desc>
static const State* CachedState(std::map<std::string, std::unique_ptr<State>>& cache, const Desc& desc)
{
    const std::string key(reinterpret_cast<const char*>(&desc), sizeof(Desc));
    // Indexing inserts an empty entry for an unknown key, so a null pointer here means the
    // description is new.
    std::unique_ptr<State>& entry = cache[key];
    if (!entry)
    {
        entry = std::make_unique<State>();
        entry->sourceState = desc;
    }
    return entry.get();
}

const DeviceBlendState* GfxDeviceMetal::CreateBlendState(const GfxBlendState& state) { return CachedState(m_BlendStates, state); }
const DeviceDepthState* GfxDeviceMetal::CreateDepthState(const GfxDepthState& state) { return CachedState(m_DepthStates, state); }
const DeviceStencilState* GfxDeviceMetal::CreateStencilState(const GfxStencilState& state) { return CachedState(m_StencilStates, state); }
const DeviceRasterState* GfxDeviceMetal::CreateRasterState(const GfxRasterState& state) { return CachedState(m_RasterStates, state); }

void GfxDeviceMetal::SetBlendState(const DeviceBlendState* state, float alphaRef)
{
    m_Blend = state;
    // Written on every call, since the same blend state can come with another reference value. It
    // is repeated in all four components, so a shader may read any of them.
    m_BuiltinParamValues.vectors[kShaderVecFFAlphaTestRef] = Vector4f(alphaRef, alphaRef, alphaRef, alphaRef);
}

void GfxDeviceMetal::SetRasterState(const DeviceRasterState* state)
{
    // Comparing pointers is enough, because CachedState gives equal descriptions the same object.
    if (state != m_Raster)
    {
        m_Raster = state;
        m_RasterDirty = true;
    }
}

void GfxDeviceMetal::SetDepthState(const DeviceDepthState* state)
{
    if (state != m_Depth)
    {
        m_Depth = state;
        m_DepthStencilDirty = true;
    }
}

void GfxDeviceMetal::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    // The reference value is not part of the cached state, so a change of it alone also has to
    // mark the state dirty.
    if (state != m_Stencil || stencilRef != m_StencilRef)
    {
        m_Stencil = state;
        m_StencilRef = stencilRef;
        m_DepthStencilDirty = true;
    }
}

void GfxDeviceMetal::SetUserBackfaceMode(bool enable)
{
    if (enable != m_UserBackfaceMode)
    {
        m_UserBackfaceMode = enable;
        m_RasterDirty = true;
    }
}

void GfxDeviceMetal::SetForceCullMode(int cullMode)
{
    if (cullMode != m_ForcedCullMode)
    {
        m_ForcedCullMode = cullMode;
        m_RasterDirty = true;
    }
}

void GfxDeviceMetal::SetWireframe(bool wireframe)
{
    if (wireframe != m_Wireframe)
    {
        m_Wireframe = wireframe;
        m_RasterDirty = true;
    }
}

void GfxDeviceMetal::SetInvertCulling(bool invert)
{
    if (invert != m_InvertCulling)
    {
        m_InvertCulling = invert;
        m_RasterDirty = true;
    }
}

// Requests of any other kind yield null without looking at the source.
GpuProgram* GfxDeviceMetal::CreateGpuProgramOfKind(GpuProgramRequest request, const char* source, CreateGpuProgramOutput&)
{
    return request == kGpuProgramRequestMetal ? GpuProgramMetal::Create(State().device, source) : nullptr;
}

// Sets the number of active lights and blanks the slots from there up. With 8 lights allowed and
// startIndex 2, the count becomes 2 and slots 2 to 7 turn black, so a program that reads them adds
// no light. A startIndex above the maximum is cut to it and blanks nothing.
void GfxDeviceMetal::DisableLights(int startIndex)
{
    const int maxLights = GetGraphicsCaps().maxLights;
    m_LightCount = std::min(startIndex, maxLights);
    for (int i = std::max(startIndex, 0); i < maxLights; ++i)
    {
        m_BuiltinParamValues.vectors[kShaderVecLightColor0 + i] = Vector4f(0, 0, 0, 0);
        m_BuiltinParamValues.vectors[kShaderVecLightPosition0 + i] = Vector4f(0, 0, 1, 0);
    }
}

void GfxDeviceMetal::SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                                 const float emissive[4], float shininess)
{
    // Ambient, specular and emission are opaque; the diffuse alpha is the lit colour's.
    auto vector = [](const float v[4], float w) { return Vector4f(v[0], v[1], v[2], w); };
    m_BuiltinParamValues.vectors[kShaderVecFFMatAmbient] = vector(ambient, 1.0f);
    m_BuiltinParamValues.vectors[kShaderVecFFMatDiffuse] = vector(diffuse, diffuse[3]);
    m_BuiltinParamValues.vectors[kShaderVecFFMatSpecular] = vector(specular, 1.0f);
    m_BuiltinParamValues.vectors[kShaderVecFFMatEmission] = vector(emissive, 1.0f);
    // Maps shininess from 0..1 to an exponent of 0..128: 0.5 gives 64, while 2.0 is held at 128
    // and negative values at 0.
    const float exponent = std::clamp(shininess * 128.0f, 0.0f, 128.0f);
    m_BuiltinParamValues.vectors[kShaderVecFFMatShininess] = Vector4f(exponent, exponent, exponent, exponent);
}

// Ignores an index outside the allowed range. It fills one slot and leaves the light count alone;
// that comes from DisableLights.
void GfxDeviceMetal::SetLight(int index, const GfxVertexLight& light)
{
    if (index < 0 || index >= GetGraphicsCaps().maxLights)
        return;
    // The index is capped at 7 to stay inside the type array even if the light limit is ever
    // raised above 8.
    m_LightTypes[std::min(index, 7)] = light.type;
    SetupVertexLightParams(index, light);
}

void GfxDeviceMetal::SetAmbient(const float color[4])
{
    m_BuiltinParamValues.vectors[kShaderVecLightModelAmbient] = Vector4f(color[0], color[1], color[2], color[3]);
}

// Frames and passes --------------------------------------------------------------------------

void GfxDeviceMetal::BeginFrameMetal(RenderSurfaceMetal* color, RenderSurfaceMetal* depth)
{
    MetalState& s = State();
    // The counter advances before anything else, so that all work of this frame, including the
    // handler added at its end, carries the new number.
    s.frameCounter.fetch_add(1, std::memory_order_seq_cst);
    AcquireCommandBufferMetal();
    SetBackBufferMetal(color, depth);
    // Declares the old back-buffer contents unneeded, so that they do not have to be loaded.
    s.backBufferColor.loadAction = s.backBufferDepth.loadAction = kSurfaceLoadClear;
    RenderSurfaceBase* colors[1] = {&s.backBufferColor};
    // The counter, command buffer and back buffers are prepared even without a device; only the
    // steps that need one are left out.
    if (!s.instance)
        return;
    ::SetRenderTargets(*s.instance, 1, colors, &s.backBufferDepth, 0, -1, 0);
    s.instance->m_ConstantRing.NextFrame(s.frameCounter.load(), s.lastCompletedFrame.load());
}

std::shared_ptr<MTLCommandBuffer> GfxDeviceMetal::EndFrameMetal()
{
    MetalState& s = State();
    // Ownership moves to the caller and the shared slot is emptied, so the next acquire starts a
    // new buffer. The buffer is returned uncommitted, and its open pass must have been ended
    // before the caller commits it. The result is null if nothing was acquired.
    std::shared_ptr<MTLCommandBuffer> buffer = std::move(s.commandBuffer);
    s.commandBuffer.reset();
    if (buffer)
    {
        // The number is captured by value because the counter may have moved on when the GPU
        // finishes. Metal requires the handler to be added before the commit.
        const int32_t frame = s.frameCounter.load();
        buffer->addCompletedHandler([frame](MTLCommandBuffer*) { State().lastCompletedFrame.store(frame); });
    }
    return buffer;
}

void GfxDeviceMetal::SetBackBufferMetal(RenderSurfaceMetal* color, RenderSurfaceMetal* depth)
{
    MetalState& s = State();
    CopySurfaceFields(s.backBufferColor, color);
    CopySurfaceFields(s.backBufferDepth, depth);
    // Set again because copying the base fields has just overwritten the flag with the source's
    // own.
    s.backBufferColor.backBuffer = s.backBufferDepth.backBuffer = true;
}

void GfxDeviceMetal::SetRenderTargetsMetal(const RenderTargetSetup& setup)
{
    MetalState& s = State();
    // Must run before the new setup is stored: it reads the old colour surface to decide on
    // mipmaps and clears slots in the current setup.
    EndRenderPassMetal();
    s.currentSetup = setup;
    s.passState = kPassIdle;
    const RenderSurfaceBase* color = setup.color[0];
    // Sizes are those of the chosen mip level: a 1024x512 surface at level 2 gives 256x128.
    // Viewport and scissor both restart at this full area, so callers set their own rectangles
    // after the switch.
    const int width = color ? color->width >> setup.mipLevel : 0, height = color ? color->height >> setup.mipLevel : 0;
    const int rect[4] = {0, 0, width, height};
    std::copy(rect, rect + 4, s.currentViewport);
    std::copy(rect, rect + 4, s.currentScissor);
}

MTLCommandBuffer* GfxDeviceMetal::GetCurrentCommandBufferMetal()
{
    return State().commandBuffer.get();
}

void GfxDeviceMetal::SetRenderTargets(const RenderTargetSetup& setup)
{
    // Only surfaces, count, mip level and cube face are compared. A setup that differs just in its
    // load or store actions counts as the same and keeps the current pass going.
    const RenderTargetSetup& current = State().currentSetup;
    if (std::equal(setup.color, setup.color + 8, current.color) && setup.depth == current.depth &&
        setup.colorCount == current.colorCount && setup.mipLevel == current.mipLevel && setup.cubeFace == current.cubeFace)
        return;
    ++m_Stats.renderTargetChanges;
    InvalidateState();
    SetRenderTargetsMetal(setup);
}

void GfxDeviceMetal::Clear(int flags, const float color[4], float depth, uint32_t stencil)
{
    // Before the pass has begun, the clear costs no draw because it becomes the load action.
    // Later, Metal has no clear command inside a pass, so a draw has to do it. Clearing right
    // after a target switch is therefore the cheap order.
    if (State().passState == kPassIdle)
        BeginRenderPassMetal(flags, color, stencil, depth);
    else
        ClearRenderTargetWithShader(flags, color, nullptr);
}

void GfxDeviceMetal::BeginFrame()
{
    MetalState& s = State();
    // Runs the shell's frame start once per counter value, so repeated BeginFrame calls within one
    // frame do not fetch the surfaces again.
    if (m_LastBackBufferFrame != s.frameCounter.load())
    {
        const GfxShellInterface& shell = GetGfxShellInterface();
        shell.startFrameRenderingMetal();
        SetBackBufferMetal(Metal(shell.getMainDisplayColorSurfaceMetal()), Metal(shell.getMainDisplayDepthSurfaceMetal()));
        // Read again after the shell calls instead of reusing the earlier value, so that a counter
        // advanced by them is the one remembered.
        m_LastBackBufferFrame = s.frameCounter.load();
    }
    m_InsideFrame = true;
    AcquireCommandBufferMetal();
}

void GfxDeviceMetal::PresentFrame()
{
    // The encoder must be closed before the shell presents, since a command buffer cannot be
    // committed while one is open.
    EndRenderPassMetal();
    GetGfxShellInterface().presentFrameGLES();
    InvalidateState();
}

// Submits everything recorded so far and blocks until the GPU is done, so that results can be read
// by the CPU. It leaves no command buffer, and the pass state is not reset:
// ResumeAfterReadbackMetal has to follow before drawing goes on.
void GfxDeviceMetal::FinishPendingWorkMetal()
{
    MetalState& s = State();
    // The pass that follows keeps what was drawn.
    for (RenderSurfaceBase* surface : {s.currentSetup.color[0], s.currentSetup.depth})
        if (surface)
            surface->loadAction = kSurfaceLoadKeep;
    // The setup carries its own copies of the load actions, and those are what the next pass
    // reads, so they are changed along with the surfaces.
    s.currentSetup.colorLoadAction[0] = s.currentSetup.depthLoadAction = kSurfaceLoadKeep;
    if (s.encoder)
    {
        // Ended directly and not through EndRenderPassMetal, which would drop the targets; they
        // are needed to resume the same pass afterwards.
        s.encoder->endEncoding();
        s.encoder.reset();
    }
    if (s.commandBuffer)
    {
        s.commandBuffer->commit();
        s.commandBuffer->waitUntilCompleted();
        s.commandBuffer.reset();
    }
}

void GfxDeviceMetal::ResumeAfterReadbackMetal()
{
    AcquireCommandBufferMetal();
    // Idle makes the next draw or clear open a new pass on the unchanged setup, whose first colour
    // surface and depth are now loaded instead of discarded.
    State().passState = kPassIdle;
    InvalidateState();
}

void GfxDeviceMetal::SetViewport(const int rect[4])
{
    std::copy(rect, rect + 4, m_ViewportRect);
    MetalState& s = State();
    // Stored for the next pass and also sent at once if one is open. Both are needed, as an
    // encoder takes the stored rectangle only when it is created.
    std::copy(rect, rect + 4, s.currentViewport);
    if (s.passState == kPassEncoding)
        s.encoder->setViewport(Viewport(rect));
}

void GfxDeviceMetal::GetViewport(int rect[4]) const
{
    std::copy(m_ViewportRect, m_ViewportRect + 4, rect);
}

void GfxDeviceMetal::SetScissorRect(const int rect[4])
{
    std::copy(rect, rect + 4, m_ScissorRect);
    MetalState& s = State();
    std::copy(rect, rect + 4, s.currentScissor);
    if (s.passState == kPassEncoding)
        s.encoder->setScissorRect(Scissor(rect));
}

void GfxDeviceMetal::DisableScissor()
{
    // Between a present and the next switch there is no colour surface: nothing to do.
    const RenderSurfaceBase* color = State().currentSetup.color[0];
    if (!color)
        return;
    MetalState& s = State();
    // Metal has no switch to turn the scissor test off, so the rectangle is opened to the whole
    // surface instead. GetScissorRect still returns the last rectangle passed to SetScissorRect.
    const int rect[4] = {0, 0, color->width, color->height};
    std::copy(rect, rect + 4, s.currentScissor);
    if (s.passState == kPassEncoding)
        s.encoder->setScissorRect(Scissor(rect));
}

void GfxDeviceMetal::GetScissorRect(int rect[4]) const
{
    std::copy(m_ScissorRect, m_ScissorRect + 4, rect);
}

int GfxDeviceMetal::GetCurrentTargetWidth() const
{
    // Reports the surface's full width whatever mip level is bound, and 0 when there is no colour
    // target.
    const RenderSurfaceBase* color = State().currentSetup.color[0];
    return color ? color->width : 0;
}

int GfxDeviceMetal::GetCurrentTargetHeight() const
{
    const RenderSurfaceBase* color = State().currentSetup.color[0];
    return color ? color->height : 0;
}

RenderSurfaceBase* GfxDeviceMetal::GetActiveRenderColorSurface(int index) const
{
    // The setup has eight colour slots; an index outside them gives null, as does an empty slot.
    return index >= 0 && index < 8 ? State().currentSetup.color[index] : nullptr;
}

RenderSurfaceBase* GfxDeviceMetal::GetActiveRenderDepthSurface() const
{
    return State().currentSetup.depth;
}

int GfxDeviceMetal::GetActiveRenderTargetCount() const
{
    return State().currentSetup.colorCount;
}

void GfxDeviceMetal::DiscardContents(RenderSurfaceBase*& surface)
{
    // Only a mark for a later pass: nothing is cleared here, and the caller's pointer is left
    // unchanged.
    if (surface)
        surface->loadAction = kSurfaceLoadClear;
}

void GfxDeviceMetal::ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination)
{
    // The store action resolved it already.
    if (!source || !destination)
        return;
    // No pixels are copied: the destination shares the source's resolve texture, so later resolves
    // of the source show up in it too. The texture is registered again so that lookups by the
    // destination's ID find the new one.
    Metal(destination)->texture = Metal(source)->secondaryTexture;
    RegisterNativeTextureMetal(TextureID(destination->textureID), Metal(destination)->texture);
}

// Final blit ---------------------------------------------------------------------------------

bool GfxDeviceMetal::FinalBlitMetal(FinalBlitStateMetal& state, const std::shared_ptr<MTLDevice>& device,
                                    RenderSurfaceMetal* target)
{
    // Prepares the copy and remembers its target; FinalBlitDrawMetal does the drawing and must
    // come after it. Functions, buffers and vertex layout are made once per state object, the
    // pipeline again when the target's pixel format changes.
    if (!device || !target || !target->texture)
        return false;
    // The vertex function doubles as the mark that the one-time setup has been done; after a
    // failed compile it stays empty and the next call tries again.
    if (!state.vertexFunction)
    {
        std::shared_ptr<MTLError> error;
        std::shared_ptr<MTLLibrary> library = device->newLibraryWithSource(kBlitSource, nullptr, &error);
        if (!library)
        {
            ErrorStringMsg("%s\n%s\n\n", error ? error->localizedDescription.c_str() : "<unknown>",
                           error ? error->localizedFailureReason.c_str() : "");
            return false;
        }
        state.vertexFunction = library->newFunctionWithName("vprog");
        state.fragmentFunction = library->newFunctionWithName("fshader");
        // Four vertices of x, y, u, v, starting top left and going round by bottom left. The top
        // edge (y = 1) has v = 0, because Metal textures start at the top row. The indices split
        // the quad into triangles 0-1-2 and 2-3-0.
        const float quad[16] = {-1, 1, 0, 0, -1, -1, 0, 1, 1, -1, 1, 1, 1, 1, 1, 0};
        const uint16_t indices[6] = {0, 1, 2, 2, 3, 0};
        state.vertexBuffer = device->newBufferWithBytes(quad, sizeof(quad), 0);
        state.indexBuffer = device->newBufferWithBytes(indices, sizeof(indices), 0);
        state.vertexDescriptor = MTLVertexDescriptor::vertexDescriptor();
        state.vertexDescriptor->attributes[0] = {MTLVertexFormatFloat4, 0, 0};
        // The stride of 16 bytes is four floats per vertex and has to match the quad above.
        state.vertexDescriptor->layouts[0] = {16, MTLVertexStepFunctionPerVertex, 1};
    }
    RenderSurfaceMetal* last = static_cast<RenderSurfaceMetal*>(state.lastDestination);
    // A pipeline is tied to its attachment's pixel format, so it is kept while the format stays
    // the same. The previous destination is a plain pointer that is read here, so that surface
    // must still exist.
    if (!(last && last->texture && state.pipelineState && last->texture->pixelFormat() == target->texture->pixelFormat()))
    {
        MTLRenderPipelineDescriptor d;
        d.colorAttachments[0].pixelFormat = target->texture->pixelFormat();
        d.vertexFunction = state.vertexFunction;
        d.fragmentFunction = state.fragmentFunction;
        d.vertexDescriptor = state.vertexDescriptor;
        d.label = "Final Blit";
        std::shared_ptr<MTLError> error;
        state.pipelineState = device->newRenderPipelineStateWithDescriptor(d, &error);
        if (!state.pipelineState)
            ErrorStringMsg("Metal: Error creating pipeline state: %s\n%s\n", error ? error->localizedDescription.c_str() : "",
                           error ? error->localizedFailureReason.c_str() : "");
    }
    state.lastDestination = target;
    // Tells only that the functions exist. A failed pipeline still returns true, and the draw call
    // checks for it separately.
    return state.vertexFunction != nullptr;
}

void GfxDeviceMetal::FinalBlitDrawMetal(FinalBlitStateMetal& state, const std::shared_ptr<MTLDevice>&, TextureID source)
{
    MetalState& s = State();
    RenderSurfaceMetal* target = static_cast<RenderSurfaceMetal*>(state.lastDestination);
    // Without a pipeline the copy draws nothing (the failure was logged when it was made).
    if (!target || !target->texture || !state.pipelineState)
        return;
    // Only one encoder may be open on a command buffer, so the current pass is closed first. The
    // targets stay in the setup, and the Ended state lets a later draw open a new pass on them.
    if (s.encoder)
    {
        s.encoder->endEncoding();
        s.encoder.reset();
        s.passState = kPassEnded;
    }
    AcquireCommandBufferMetal();
    if (!s.commandBuffer)
        return;
    MTLRenderPassDescriptor pass;
    pass.colorAttachments[0].texture = target->texture;
    // The quad covers the whole target, so its old contents need not be loaded.
    pass.colorAttachments[0].loadAction = MTLLoadActionDontCare;
    pass.colorAttachments[0].storeAction = MTLStoreActionStore;
    // Held locally and never stored as the shared encoder, so the viewport, scissor and bindings
    // tracked for normal passes do not mix with the blit. No viewport is set, as Metal's default
    // covers the whole attachment.
    std::shared_ptr<MTLRenderCommandEncoder> encoder = s.commandBuffer->renderCommandEncoderWithDescriptor(pass);
    if (!encoder)
        return;
    encoder->setRenderPipelineState(state.pipelineState);
    encoder->setCullMode(MTLCullModeNone);
    encoder->setVertexBuffer(state.vertexBuffer, 0, 0);
    encoder->setFragmentTexture(GetTextureMetal(source), 0);
    encoder->drawIndexedPrimitives(MTLPrimitiveTypeTriangle, 6, MTLIndexTypeUInt16, state.indexBuffer, 0);
    // The encoder has to be ended here, since no other method knows about it and the command
    // buffer could not be committed with it open.
    encoder->endEncoding();
}
