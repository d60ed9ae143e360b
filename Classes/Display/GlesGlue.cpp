#include "Classes/Display/GlesGlue.h"

#include "Classes/Display/DisplayManager.h"
#include "Classes/Display/GlesHelper.h"
#include "Classes/ZolvaAppController.h"
#include "Platform/UIKit/UIKitBackend.h"
#include "Runtime/GraphicsDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GraphicsDevice/GLES/RenderSurfaceGLES.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/GfxShellInterface.h"
#include "Runtime/Player/Loop/PlayerLoop.h"

namespace
{
GLESContext* s_MainContext = nullptr;
GLESContext* s_RenderingContext = nullptr;

GLESContext* LookUpRenderingContext()
{
    ZolvaAppController* controller = GetAppController();
    const ZolvaDisplaySurfaceGLES* surface = controller ? controller->mainDisplay()->surfaceGLES() : nullptr;
    return surface ? surface->context : nullptr;
}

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
    if (!IsGfxDevice())
        return;
    const GfxDeviceStats& device = GetGfxDevice().GetFrameStats();
    stats.u64a[7] = device.reportedCounterA;
    stats.u64a[8] = device.reportedCounterB;
    stats.i32a[1] = device.drawCalls;
    stats.u64b = device.dynamicBatchingTime;
    stats.i32b[0] = device.setPassCalls;
    stats.i32b[1] = device.vertices;
    stats.i32b[2] = device.primitives1;
    stats.u64c = device.clearTime;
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
    ZolvaGetScreenSizeAndGLContext(&width, &height);
    s_RenderingContext = LookUpRenderingContext();
    if (s_RenderingContext)
        s_RenderingContext->MakeCurrent();
    return s_MainContext != nullptr;
}

bool GLESContextGlue::HandleInvalid(bool* reloadResources)
{
    *reloadResources = false;
    return true;
}

bool GLESContextGlue::AcquireForThread()
{
    if (!s_RenderingContext)
        s_RenderingContext = LookUpRenderingContext();
    return s_RenderingContext && s_RenderingContext->MakeCurrent();
}

void GLESContextGlue::ReleaseForThread()
{
    if (GLESContext* context = s_RenderingContext ? s_RenderingContext : s_MainContext)
        context->ReleaseCurrent();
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

void InstallGLESGlue()
{
    GfxShellInterface shell = GetGfxShellInterface();
    shell.getSelectedRenderingAPI = [] { return int(ZolvaSelectedRenderingAPI()); };
    shell.createContextGLES = [](int) { return GLESContextGlue::Create(); };
    shell.isContextValidGLES = &GLESContextGlue::IsValid;
    shell.handleInvalidContextGLES = &GLESContextGlue::HandleInvalid;
    shell.acquireContextForThreadGLES = &GLESContextGlue::AcquireForThread;
    shell.releaseContextForThreadGLES = &GLESContextGlue::ReleaseForThread;
    shell.presentFrameGLES = &GLESPresentFrame;
    SetGfxShellInterface(&shell);
}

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
    DestroyExternalRenderSurfaceGLES(DeviceGLES(), static_cast<RenderSurfaceGLES*>(surface));
}

void ZolvaSetFramebufferSurfaces(void* colour, void* depth, uint32_t framebuffer)
{
    GfxDeviceGLES* device = DeviceGLES();
    if (!device)
        return;
    FramebufferSetupGLES setup;
    InitFramebufferSetupGLES(setup, static_cast<RenderSurfaceBase*>(static_cast<RenderSurfaceGLES*>(colour)),
                             static_cast<RenderSurfaceBase*>(static_cast<RenderSurfaceGLES*>(depth)));
    device->GetFramebufferCache().SetFramebufferName(setup, framebuffer);
}
