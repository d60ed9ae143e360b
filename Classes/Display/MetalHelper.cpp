/*
 * Builds and presents the Metal textures behind a display record and gives the engine the shell's
 * Metal entry points. Unlike the other textures, the system colour texture is not created here: it
 * is borrowed from the layer's drawable between FrameStartMTL and FrameEndMTL.
 * WrapEngineSurfacesMTL therefore leaves surfaces without storage where the drawable belongs, and
 * FrameStartMTL points them at the real texture. After rendering, PreparePresentMTL copies an
 * off-screen target to the drawable and PresentFrameMTL queues it, both before FrameEndMTL lets go
 * of it.
 */
#include "Classes/Display/MetalHelper.h"

#include <algorithm>

#include "Classes/Display/CMVideoSampling.h"
#include "Classes/PlayerInterface/EngineCalls.h"
#include "Classes/PlayerInterface/ShellEngine.h"
#include "Classes/ZolvaAppController.h"
#include "Platform/Metal/Metal.h"
#include "Platform/UIKit/PlatformAssert.h"
#include "Platform/VideoBufferKit/VideoBufferKit.h"
#include "Runtime/GraphicsDevice/GLES/RenderSurfaceGLES.h"
#include "Runtime/GraphicsDevice/GfxShellInterface.h"
#include "Runtime/GraphicsDevice/RenderSurface.h"

namespace
{
const char* const kFile = "Classes/Zolva/MetalHelper";

// The layer, the off-screen target and the multisampled texture all take their format from here.
// Metal resolves samples only between textures of the same pixel format, so they have to agree.
uint32_t ColorPixelFormat(const ZolvaDisplaySurfaceMTL* s)
{
    return s->srgb ? MTLPixelFormatBGRA8Unorm_sRGB : MTLPixelFormatBGRA8Unorm;
}

RenderSurfaceDesc RenderingDesc(const ZolvaDisplaySurfaceMTL* s)
{
    return {static_cast<int32_t>(s->renderWidth), static_cast<int32_t>(s->renderHeight), 1, s->msaaSamples, true};
}

RenderSurfaceDesc SystemDesc(const ZolvaDisplaySurfaceMTL* s)
{
    return {static_cast<int32_t>(s->systemWidth), static_cast<int32_t>(s->systemHeight), 1, 1, true};
}

// The off-screen and multisampled colour textures share one description but for type and samples.
MTLTextureDescriptor ColorDescriptor(const ZolvaDisplaySurfaceMTL* s, bool multisampled)
{
    MTLTextureDescriptor descriptor;
    // With msaaSamples at 4, the multisampled texture gets 4 samples and the off-screen one still
    // gets 1, as a resolve target must be single-sampled.
    descriptor.textureType = multisampled ? MTLTextureType2DMultisample : MTLTextureType2D;
    descriptor.sampleCount = multisampled ? static_cast<uint32_t>(s->msaaSamples) : 1;
    descriptor.width = s->renderWidth;
    descriptor.height = s->renderHeight;
    descriptor.depth = 1;
    descriptor.pixelFormat = ColorPixelFormat(s);
    descriptor.arrayLength = 1;
    descriptor.mipmapLevelCount = 1;
    return descriptor;
}

std::shared_ptr<MTLTexture> NewDepthTexture(const ZolvaDisplaySurfaceMTL* s, uint32_t pixelFormat)
{
    MTLTextureDescriptor descriptor;
    descriptor.pixelFormat = pixelFormat;
    descriptor.width = s->renderWidth;
    descriptor.height = s->renderHeight;
    descriptor.mipmapLevelCount = 1;
    // Depth and stencil must match the sample count of the colour attachment, so they become
    // multisampled under the same condition as targetAAColorRT. With one sample or fewer the
    // descriptor keeps its default type and count.
    if (s->msaaSamples > 1)
    {
        descriptor.textureType = MTLTextureType2DMultisample;
        descriptor.sampleCount = static_cast<uint32_t>(s->msaaSamples);
    }
    return s->device ? s->device->newTextureWithDescriptor(descriptor) : nullptr;
}

// The engine's storage-less surfaces and their destruction, always the Metal device's here.
void* CreateDummySurface(void* surface, bool colour, const RenderSurfaceDesc& desc)
{
    return GetShellEngine().CreateDummySurfaceMTL(surface, colour, desc);
}

void DestroySurface(void* surface)
{
    GetShellEngine().DestroyExternalSurfaceMTL(surface);
}

void SetLabel(const std::shared_ptr<MTLTexture>& texture, const char* label)
{
    if (texture)
        texture->label = label;
}
} // namespace

// One state serves all final copies, whichever display they are for.
FinalBlitStateMetal& FinalBlitStateMetalInstance()
{
    // Constructed by the first copy, which registers the destructor to run at exit.
    static FinalBlitStateMetal state;
    return state;
}

std::unique_ptr<ZolvaDisplaySurfaceMTL> CreateDisplaySurfaceMTL(std::shared_ptr<CAMetalLayer> layer,
                                                                std::shared_ptr<MTLDevice> device)
{
    auto surface = std::make_unique<ZolvaDisplaySurfaceMTL>();
    surface->layer = std::move(layer);
    surface->device = std::move(device);
    // The parameters have been moved from, so the record's own field is tested. Without a device
    // the record simply has no command queue.
    if (surface->device)
        surface->commandQueue = surface->device->newCommandQueue();
    return surface;
}

// Allocates nothing: it sets up the layer from which FrameStartMTL later takes drawables. It has
// to run again when the system size or the sRGB setting changes. Without a layer only the colour
// format is recorded.
void MakeSystemBufferMTL(ZolvaDisplaySurfaceMTL* s)
{
    s->systemColorTexture = nullptr;
    const uint32_t format = ColorPixelFormat(s);
    if (CAMetalLayer* layer = s->layer.get())
    {
        layer->presentsWithTransaction = false;
        layer->drawsAsynchronously = true;
        const float opaqueBlack[4] = {0, 0, 0, 1};
        std::copy(opaqueBlack, opaqueBlack + 4, layer->backgroundColor);
        layer->device = s->device;
        layer->pixelFormat = format;
        // Its textures are sampled and copied, not only presented.
        layer->framebufferOnly = false;
        // This platform's layer does not follow its view's size: its drawables take the system size.
        layer->drawableWidth = s->systemWidth;
        layer->drawableHeight = s->systemHeight;
    }
    s->colorFormat = format;
}

void FreeSystemBufferMTL(ZolvaDisplaySurfaceMTL* s)
{
    s->systemColorTexture = nullptr;
}

void MakeRenderBufferMTL(ZolvaDisplaySurfaceMTL* s)
{
    FreeRenderBufferMTL(s);
    // Multisampling alone does not call for an off-screen target here. At equal sizes with 4
    // samples only targetAAColorRT is made, and FrameStartMTL supplies the drawable's texture to
    // resolve into.
    if (s->renderWidth != s->systemWidth || s->renderHeight != s->systemHeight || s->useCVTextureCache)
    {
        if (s->useCVTextureCache)
            s->cvTextureCache = MakeCVTextureCache();
        // When a cache was asked for but could not be made, an ordinary texture from the device
        // takes its place.
        if (s->cvTextureCache)
        {
            PixelBuffer* pixelBuffer = nullptr;
            CacheTexture* texture = MakeCVTextureWithNewPixelBuffer(static_cast<TextureCache*>(s->cvTextureCache),
                                                                    static_cast<int>(s->renderWidth),
                                                                    static_cast<int>(s->renderHeight), &pixelBuffer);
            s->cvPixelBuffer = pixelBuffer;
            s->cvTextureCacheTexture = texture;
            s->targetColorRT = GetMetalTextureFromCVTextureCache(texture);
        }
        else if (s->device)
        {
            s->targetColorRT = s->device->newTextureWithDescriptor(ColorDescriptor(s, false));
        }
        SetLabel(s->targetColorRT, "targetColorRT");
    }
    if (s->msaaSamples > 1 && s->device)
    {
        s->targetAAColorRT = s->device->newTextureWithDescriptor(ColorDescriptor(s, true));
        SetLabel(s->targetAAColorRT, "targetAAColorRT");
    }
}

void FreeRenderBufferMTL(ZolvaDisplaySurfaceMTL* s)
{
    // The record drops its reference to the texture before the cache objects it may have come from
    // are released.
    s->targetColorRT = nullptr;
    s->targetAAColorRT = nullptr;
    VideoBufferRelease(static_cast<CacheTexture*>(s->cvTextureCacheTexture));
    VideoBufferRelease(static_cast<PixelBuffer*>(s->cvPixelBuffer));
    VideoBufferRelease(static_cast<TextureCache*>(s->cvTextureCache));
    s->cvTextureCacheTexture = s->cvPixelBuffer = s->cvTextureCache = nullptr;
}

// Depth and stencil are two separate textures, both of the render size. Without a device both stay
// null.
void MakeDepthBufferMTL(ZolvaDisplaySurfaceMTL* s)
{
    FreeDepthBufferMTL(s);
    s->depthTexture = NewDepthTexture(s, MTLPixelFormatDepth32Float);
    s->stencilTexture = NewDepthTexture(s, MTLPixelFormatStencil8);
}

void FreeDepthBufferMTL(ZolvaDisplaySurfaceMTL* s)
{
    s->depthTexture = nullptr;
    s->stencilTexture = nullptr;
}

void WrapEngineSurfacesMTL(ZolvaDisplaySurfaceMTL* s)
{
    const RenderSurfaceDesc rendering = RenderingDesc(s);
    const RenderSurfaceDesc system = SystemDesc(s);
    // The third argument is the texture that samples are resolved into. It is null here when there
    // is no off-screen target, until FrameStartMTL passes the drawable's texture in its place.
    if (s->targetAAColorRT)
        s->renderColorSurface = ZolvaCreateExternalColorSurfaceMTL(s->renderColorSurface, s->targetAAColorRT, s->targetColorRT, rendering);
    else if (s->targetColorRT)
        s->renderColorSurface = ZolvaCreateExternalColorSurfaceMTL(s->renderColorSurface, s->targetColorRT, nullptr, rendering);
    else
    {
        // Each frame start points it at the drawable.
        s->renderColorSurface = CreateDummySurface(s->renderColorSurface, true, system);
    }
    // Runs in all three cases, because depth does not come from the drawable and needs no change
    // from frame to frame.
    s->renderDepthSurface = ZolvaCreateExternalDepthSurfaceMTL(s->renderDepthSurface, s->depthTexture, s->stencilTexture, rendering);

    if (s->targetColorRT)
    {
        // PreparePresentMTL requires both surfaces. Only the colour one is pointed at the drawable
        // each frame; the depth one stays without storage.
        s->systemColorBuffer = CreateDummySurface(s->systemColorBuffer, true, system);
        s->systemDepthBuffer = CreateDummySurface(s->systemDepthBuffer, false, system);
    }
    else
    {
        // Wrappers left from an earlier off-screen target are freed, not just dropped.
        DestroySurface(s->systemColorBuffer);
        DestroySurface(s->systemDepthBuffer);
        s->systemColorBuffer = s->systemDepthBuffer = nullptr;
    }
}

// The pointers are cleared because WrapEngineSurfacesMTL hands the old ones back in for reuse.
void FreeEngineSurfacesMTL(ZolvaDisplaySurfaceMTL* s)
{
    DestroySurface(s->renderColorSurface);
    DestroySurface(s->systemColorBuffer);
    s->renderColorSurface = s->systemColorBuffer = nullptr;
    DestroySurface(s->renderDepthSurface);
    DestroySurface(s->systemDepthBuffer);
    s->renderDepthSurface = s->systemDepthBuffer = nullptr;
}

void FrameStartMTL(ZolvaDisplaySurfaceMTL* s)
{
    // The drawable is null without a layer or when the layer has none to give. The frame then goes
    // on with the surfaces as they were, and PresentFrameMTL does nothing.
    s->drawable = s->layer ? s->layer->nextDrawable() : nullptr;
    if (!s->drawable)
        return;
    s->systemColorTexture = s->drawable->texture();
    if (!s->systemColorTexture)
    {
        ZolvaResetCamerasTargeting(s->renderColorSurface, s->renderDepthSurface);
        return;
    }
    // The drawable's texture goes where the last step of the frame writes: the system surface when
    // a target is copied, the resolve texture when only multisampling is on, and otherwise the
    // surface the engine draws into.
    if (s->targetColorRT)
        s->systemColorBuffer = ZolvaCreateExternalColorSurfaceMTL(s->systemColorBuffer, s->systemColorTexture, nullptr, SystemDesc(s));
    else if (s->targetAAColorRT)
        s->renderColorSurface =
            ZolvaCreateExternalColorSurfaceMTL(s->renderColorSurface, s->targetAAColorRT, s->systemColorTexture, RenderingDesc(s));
    else
        s->renderColorSurface = ZolvaCreateExternalColorSurfaceMTL(s->renderColorSurface, s->systemColorTexture, nullptr, RenderingDesc(s));
}

// Must come after PresentFrameMTL, which needs the drawable. A layer has only a few drawables, so
// holding on to one could leave a later frame without any.
void FrameEndMTL(ZolvaDisplaySurfaceMTL* s)
{
    s->systemColorTexture = nullptr;
    s->drawable = nullptr;
}

void PreparePresentMTL(ZolvaDisplaySurfaceMTL* s)
{
    // The screenshot reads the rendering surfaces, so it does not depend on a drawable being
    // there.
    if (s->screenshotSource && ZolvaScreenshotPending())
    {
        ZolvaSetReadSurfacesMTL(s->renderColorSurface, s->renderDepthSurface);
        ZolvaCaptureScreenshot();
    }
    // Without a drawable texture this frame the system wrapper still stands for the last one,
    // which went back to the layer: nothing is copied into it.
    if (s->targetColorRT && s->systemColorTexture)
    {
        if (!(s->systemColorBuffer != nullptr && s->systemDepthBuffer != nullptr))
            PlatformAssertionFailure(kFile, "surface->systemColorBuffer != 0 && surface->systemDepthBuffer != 0");
        ZolvaBlitToSystemSurfaces(s->renderColorSurface, s->systemColorBuffer, s->systemDepthBuffer);
    }
    // Called after the copy to the drawable, whereas PreparePresentGLES calls the delegate before
    // its copy.
    if (ZolvaAppController* controller = GetAppController(); controller && controller->renderDelegate())
        controller->renderDelegate()->onFrameResolved();
}

void PresentFrameMTL(ZolvaDisplaySurfaceMTL* s)
{
    if (!s->drawable)
        return;
    // This only registers the drawable with the current command buffer; it is shown once that
    // buffer is committed, so the commit has to come later. Without a current buffer nothing is
    // presented.
    if (MTLCommandBuffer* buffer = GetCurrentCommandBufferMetal())
        buffer->presentDrawable(s->drawable);
}

// The depth surface is accepted but not used, as only the colour surface is passed on.
void ZolvaBlitToSystemSurfacesMTL(void* sourceSurface, void* systemColorSurface, void*)
{
    FinalBlitStateMetal& state = FinalBlitStateMetalInstance();
    GetShellEngine().FinalBlitMetal(state, ZolvaGetMetalDevice(), sourceSurface, systemColorSurface);
}

void InstallMetalGlue()
{
    // Starts from a copy of the current interface, so entries not set below keep their values when
    // the whole is written back.
    GfxShellInterface shell = GetGfxShellInterface();
    // The lambdas ask for the device, queue and surfaces at each call, so objects replaced after
    // installation are still found.
    shell.getMetalDevice = [] { return ZolvaGetMetalDevice(); };
    shell.getMainDisplayCommandQueueMetal = [] { return ZolvaGetMainDisplayCommandQueue(); };
    shell.getMainDisplayColorSurfaceMetal = [] { return static_cast<RenderSurfaceBase*>(ZolvaGetMainDisplayColorSurface()); };
    shell.getMainDisplayDepthSurfaceMetal = [] { return static_cast<RenderSurfaceBase*>(ZolvaGetMainDisplayDepthSurface()); };
    shell.startFrameRenderingMetal = &ZolvaStartFrameRendering;
    shell.getScreenSizeMetal = [](int* width, int* height) {
        // The size comes back through unsigned variables, while the interface hands out int, hence
        // the temporaries.
        unsigned w = 0, h = 0;
        ZolvaGetScreenSizeAndGLContext(&w, &h);
        *width = int(w);
        *height = int(h);
    };
    SetGfxShellInterface(&shell);
}
