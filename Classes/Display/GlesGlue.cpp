/*
 * Joins the engine's OpenGL ES device to the shell through a table of callbacks, and lets the
 * shell's own GL buffers serve as engine render surfaces. InstallGLESGlue fills the table; Create
 * then fetches the contexts that the acquire and release callbacks use. Shell buffers are wrapped
 * as surfaces, a framebuffer is recorded for a colour and depth pair, and only then can that pair
 * become the back buffer. The contexts and the copy program live in file-level variables that are
 * not locked, so calls must stay on the thread that owns the device.
 */
#include "Classes/Display/GlesGlue.h"

#include "Classes/Display/DisplayManager.h"
#include "Classes/Display/GlesHelper.h"
#include "Classes/ZolvaAppController.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIKitBackend.h"
#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GraphicsDevice/GLES/BlitShaderGLES.h"
#include "Runtime/GraphicsDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GraphicsDevice/GLES/RenderSurfaceGLES.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/GfxShellInterface.h"
#include "Runtime/GraphicsDevice/GraphicsHelpers.h"
#include "Runtime/GraphicsDevice/TextureIdMap.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Textures/LowerResBlitTexture.h"

namespace
{
// Decides whether Create succeeds and is the fallback for ReleaseForThread; the context made
// current for rendering is s_RenderingContext. Both pointers are borrowed.
GLESContext* s_MainContext = nullptr;
GLESContext* s_RenderingContext = nullptr;
BlitShaderGLES s_BlitShader;
// The device the copy program was made on; its GL names and state objects are that device's.
GfxDeviceGLES* s_BlitShaderDevice = nullptr;

// Reads the context from the main display's surface record, so it gives null until the controller
// and that record exist. A controller must already have its main display here, and the record must
// not be of another API, since surfaceGLES stops the process then.
GLESContext* LookUpRenderingContext()
{
    ZolvaAppController* controller = GetAppController();
    const ZolvaDisplaySurfaceGLES* surface = controller ? controller->mainDisplay()->surfaceGLES() : nullptr;
    return surface ? surface->context : nullptr;
}

// The cast gives null when the real device is of another kind, and the functions below use that to
// detect that there is no OpenGL ES device to work on.
GfxDeviceGLES* DeviceGLES()
{
    return IsGfxDevice() ? dynamic_cast<GfxDeviceGLES*>(&GetRealGfxDevice()) : nullptr;
}

// Which device counter fills which field is this platform's choice; the shell reads none.
void FillFrameStats(ZolvaFrameStats& stats)
{
    const FrameTimingStats& timing = GetFrameTimingStats();
    stats.u64a[0] = timing.fixedBehaviourTicks;
    stats.u64a[1] = timing.physicsTicks;
    stats.u64a[2] = timing.updateTicks;
    stats.u64a[3] = timing.delayedCallTicks;
    stats.u64a[4] = timing.skinningTicks;
    stats.u64a[5] = timing.animationTicks;
    stats.u64a[6] = timing.renderTicks;
    stats.i32a[0] = static_cast<int32_t>(timing.fixedStepCount);
    // The player loop's timings above need no device. Without one, the device fields keep the
    // zeros that GLESPresentFrame starts from.
    if (!IsGfxDevice())
        return;
    const GfxDeviceStats& device = GetRealGfxDevice().GetFrameStats();
    stats.u64a[7] = device.reportedCounterA;
    stats.u64a[8] = device.reportedCounterB;
    stats.i32a[1] = device.drawCalls;
    stats.u64b = device.dynamicBatchingTime;
    stats.i32b[0] = device.setPassCalls;
    stats.i32b[1] = device.vertices;
    stats.i32b[2] = device.primitives1;
    stats.u64c = device.clearTime;
    // Position in this list decides the slot: renderTargetChanges, the fifth entry, lands in
    // i32c[4]. Reordering the list changes what each slot reports.
    const int32_t counters[8] = {device.dynamicBatch.batches, device.dynamicBatch.batchedDraws, device.staticBatch.batches,
                                 device.staticBatch.batchedDraws, device.renderTargetChanges, device.vertexBufferUpdates,
                                 device.bufferWrites, device.shadowCasters};
    for (int i = 0; i < 8; ++i)
        stats.i32c[i] = counters[i];
}
}

bool GLESContextGlue::Create()
{
    s_MainContext = ZolvaGetMainGLESContext();
    unsigned width = 0, height = 0;
    // Must come before the lookup below, because this call brings the main display's surface
    // record, and with it the context, into being. The size it returns becomes the engine's window
    // rectangle.
    ZolvaGetScreenSizeAndGLContext(&width, &height);
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->SetWindowRect(Rectf(0.0f, 0.0f, float(width), float(height)));
    s_RenderingContext = LookUpRenderingContext();
    if (s_RenderingContext)
        s_RenderingContext->MakeCurrent();
    // A missing rendering context does not count as failure here, as AcquireForThread looks it up
    // again.
    return s_MainContext != nullptr;
}

bool GLESContextGlue::HandleInvalid(bool* reloadResources)
{
    *reloadResources = false;
    return true;
}

bool GLESContextGlue::AcquireForThread()
{
    // Only a null pointer is looked up again. A context once found is kept until Create runs again
    // or ResetGLESGlue clears it.
    if (!s_RenderingContext)
        s_RenderingContext = LookUpRenderingContext();
    return s_RenderingContext && s_RenderingContext->MakeCurrent();
}

void GLESContextGlue::ReleaseForThread()
{
    if (GLESContext* context = s_RenderingContext ? s_RenderingContext : s_MainContext)
        context->ReleaseCurrent();
}

// The device test comes first so that the threading mode is not queried without a device. The
// outcome is stored, so the destructor releases exactly when this constructor acquired, even if
// the mode changes in between.
ScopedGraphicsContext::ScopedGraphicsContext()
    : m_Taken(IsGfxDevice() && GetGfxThreadingMode() == 1 && !IsRealGfxDeviceThread())
{
    if (m_Taken)
        GetGfxDevice().AcquireGraphicsContext();
}

ScopedGraphicsContext::~ScopedGraphicsContext()
{
    if (m_Taken)
        GetGfxDevice().ReleaseGraphicsContext();
}

GLESContext* GetEngineMainGLESContext()
{
    return s_MainContext;
}

void GLESPresentFrame()
{
    ZolvaFrameStats stats{};
    FillFrameStats(stats);
    ZolvaPresentCallback(&stats);
}

void GLESFinishPresent()
{
    if (UIKitBackend* backend = UIApplication::shared().backend())
        backend->FinishPresent();
}

void InstallGLESGlue()
{
    // Starts from a copy of the current table, so callbacks not assigned below keep their values
    // when the copy is set back.
    GfxShellInterface shell = GetGfxShellInterface();
    shell.getSelectedRenderingAPI = [] { return int(ZolvaSelectedRenderingAPI()); };
    shell.createContextGLES = [](int) { return GLESContextGlue::Create(); };
    shell.isContextValidGLES = &GLESContextGlue::IsValid;
    shell.handleInvalidContextGLES = &GLESContextGlue::HandleInvalid;
    shell.acquireContextForThreadGLES = &GLESContextGlue::AcquireForThread;
    shell.releaseContextForThreadGLES = &GLESContextGlue::ReleaseForThread;
    shell.presentFrameGLES = &GLESPresentFrame;
    shell.finishPresentGLES = &GLESFinishPresent;
    shell.releaseBlitShaderGLES = &ReleaseBlitShaderGLES;
    SetGfxShellInterface(&shell);
}

// Leaves the copy program alone: it belongs to a device and goes through ReleaseBlitShaderGLES.
void ResetGLESGlue()
{
    s_MainContext = nullptr;
    s_RenderingContext = nullptr;
}

bool ZolvaEngineSurfacesAvailableGLES()
{
    return DeviceGLES() != nullptr;
}

void* ZolvaCreateExternalSurfaceGLES(void* surface, bool colour, uint32_t texture, uint32_t renderbuffer, uint32_t format,
                                     const RenderSurfaceDesc& desc)
{
    GfxDeviceGLES* device = DeviceGLES();
    if (!device)
        return nullptr;
    return CreateExternalRenderSurfaceGLES(*device, static_cast<RenderSurfaceGLES*>(surface), colour, texture, renderbuffer,
                                           format, desc);
}

void* ZolvaCreateDummySurface(void* surface, bool colour, const RenderSurfaceDesc& desc)
{
    const int32_t api = ZolvaSelectedRenderingAPI();
    if (!DeviceGLES() || (api != apiOpenGLES2 && api != apiOpenGLES3))
        return nullptr;
    return CreateDummyRenderSurfaceGLES(static_cast<RenderSurfaceGLES*>(surface), colour, desc);
}

void ZolvaDestroyExternalSurface(void* surface)
{
    // Does not return early without a device; the record is still handed over for freeing, with a
    // null device.
    DestroyExternalRenderSurfaceGLES(DeviceGLES(), static_cast<RenderSurfaceGLES*>(surface));
}

void ZolvaSetFramebufferSurfaces(void* colour, void* depth, uint32_t framebuffer)
{
    GfxDeviceGLES* device = DeviceGLES();
    if (!device)
        return;
    FramebufferSetupGLES setup;
    // The untyped pointers are first read as RenderSurfaceGLES and only then converted to the
    // base, so the compiler can adjust the address if the base does not start the record.
    InitFramebufferSetupGLES(setup, static_cast<RenderSurfaceBase*>(static_cast<RenderSurfaceGLES*>(colour)),
                             static_cast<RenderSurfaceBase*>(static_cast<RenderSurfaceGLES*>(depth)));
    device->GetFramebufferCache().SetFramebufferName(setup, framebuffer);
}

bool ZolvaSetBackBufferSurfacesGLES(void* colour, void* depth)
{
    GfxDeviceGLES* device = DeviceGLES();
    if (!device || !colour)
        return false;
    auto* colourSurface = static_cast<RenderSurfaceGLES*>(colour);
    auto* depthSurface = static_cast<RenderSurfaceGLES*>(depth);
    FramebufferSetupGLES setup;
    InitFramebufferSetupGLES(setup, colourSurface, depthSurface);
    GLuint framebuffer = 0;
    // The pair itself is the lookup key, so these must be the same surfaces that were given to
    // ZolvaSetFramebufferSurfaces. Depth may be null, colour may not.
    if (!device->GetFramebufferCache().FindFramebufferName(setup, framebuffer))
        return false;
    device->GetFramebuffers().SetBackBuffer(colourSurface, depthSurface, framebuffer);
    return true;
}

bool ZolvaBlitToSystemSurfacesGLES(void* source, void* systemColour, void* systemDepth, LowerResBlitTexture* blitTexture)
{
    GfxDeviceGLES* device = DeviceGLES();
    const auto* sourceSurface = static_cast<const RenderSurfaceGLES*>(source);
    // A missing device or source becomes name 0, so the one name test below covers both as well as
    // a source without a texture.
    const GLuint sourceTexture = device && sourceSurface ? device->GetNativeTextureID(sourceSurface->textureID) : 0;
    TextureIdMap* map = GetTextureIdMap();
    if (!IsValidNameGLES(sourceTexture) || !systemColour || !blitTexture || !map)
    {
        ErrorString("The rendering surface has no texture to copy onto the display");
        return false;
    }
    // The blit texture's own record takes the source's GL name; the record is what the blit
    // texture's ID stands for in the device's map.
    const TextureID blitID = blitTexture->GetTextureID();
    device->RegisterNativeTexture(blitID, reinterpret_cast<void*>(uintptr_t(sourceTexture)));
    // Relies on the registration just above, which provides the map entry whose value is read
    // here.
    ZolvaSetBlitTextureSource(blitTexture, ZolvaSelectedRenderingAPI(), map->Find(blitID)->value, sourceSurface->width,
                              sourceSurface->height);

    RenderSurfaceBase* colorSurface = static_cast<RenderSurfaceGLES*>(systemColour);
    SetRenderTargets(*device, 1, &colorSurface, static_cast<RenderSurfaceGLES*>(systemDepth), 0, -1, 0);
    // OpenGL ES clips clears to the scissor rectangle, so one left over from the frame would keep
    // old pixels outside it.
    device->DisableScissor();
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    device->Clear(kGfxClearColor, black, 1.0f, 0);
    if (s_BlitShaderDevice != device)
    {
        // Whatever was made on an earlier device went with it.
        s_BlitShader = BlitShaderGLES();
        s_BlitShaderDevice = device;
    }
    s_BlitShader.Create(*device);
    s_BlitShader.Draw(*device, blitID);
    // The copy program was bound behind the device's program cache: the next draw binds its own.
    device->SetShadersThreadable(nullptr, nullptr, nullptr, 0);

    // The system pair belongs to the display, which may free it before the next frame.
    ZolvaRenderToBackBufferGLES(*device);
    return true;
}

void ZolvaRenderToBackBufferGLES(GfxDevice& device)
{
    RenderSurfaceBase* color = device.GetBackBufferColorSurface();
    SetRenderTargets(device, 1, &color, device.GetBackBufferDepthSurface(), 0, -1, 0);
}

void ReleaseBlitShaderGLES(GfxDevice& device)
{
    // A call for any other device is ignored, so that device going away cannot drop a program
    // still in use on this one.
    if (s_BlitShaderDevice == nullptr || static_cast<GfxDevice*>(s_BlitShaderDevice) != &device)
        return;
    // Without the device's context current its GL names cannot be deleted; they go with it.
    if (GetActiveApiGLES() == &s_BlitShaderDevice->GetApi())
        s_BlitShader.Destroy(*s_BlitShaderDevice);
    else
        s_BlitShader = BlitShaderGLES();
    // Forgetting the device makes the next copy start from a fresh program, even if a new device
    // is allocated at the same address.
    s_BlitShaderDevice = nullptr;
}
