#include "Classes/PlayerInterface/ShellEngine.h"

#include <GLES3/gl3.h>

#include "Classes/Display/DisplayManager.h"
#include "Classes/Display/GlesGlue.h"
#include "Classes/Display/GlesHelper.h"
#include "Classes/Display/MetalHelper.h"
#include "Classes/Input/Gamepads.h"
#include "Classes/Input/MotionSensors.h"
#include "Classes/UI/ZolvaView.h"
#include "Classes/Video/MPVideoContext.h"
#include "Classes/ZolvaAppController.h"
#include "Platform/Metal/Metal.h"
#include "Platform/UIKit/UIScreen.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Startup/RuntimeInitialize.h"
#include "Runtime/CoreServices/Utilities/CommandLine.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/RenderSurface.h"
#include "Runtime/Player/iOS/PlayerPrefs.h"
#include "Runtime/Player/iOS/Screenshot.h"
#include "Runtime/Player/iOS/TouchTracking.h"

namespace
{
ShellEngine s_StandIn;
// Not owned; the installed engine must outlive its use here.
ShellEngine* s_Engine = nullptr;

UIView* TouchMainView()
{
    return ZolvaGetMainView();
}

// Asks the current engine on every call, so the answer follows a later SetShellEngine.
void TouchScreenSize(int& width, int& height)
{
    width = GetShellEngine().GetScreenWidth();
    height = GetShellEngine().GetScreenHeight();
}
}

void SetShellEngine(ShellEngine* engine)
{
    s_Engine = engine;
}

ShellEngine& GetShellEngine()
{
    return s_Engine ? *s_Engine : s_StandIn;
}

void ShellEngine::StartRuntime(int argc, char** argv)
{
    InitializeRuntime();
    SetupCommandLine(argc, argv);
}

// The base engine starts nothing from the data folder; it only tells the touch code which view and
// screen size to use.
void ShellEngine::StartEngineWithoutGraphics(const char* dataFolder)
{
    SetTouchEnvironment({TouchMainView, TouchScreenSize});
}

void ShellEngine::StartEngineGraphics()
{
    // As the device's creation does: the screen size, and with it the main display's record.
    if (ZolvaSelectedRenderingAPI() == apiMetal)
    {
        unsigned width = 0, height = 0;
        ZolvaGetScreenSizeAndGLContext(&width, &height);
    }
    else
    {
        GLESContextGlue::Create();
    }
    // Called directly, as this path creates no player graphics device that would call it back.
    ZolvaGfxInitedCallback();
    ZolvaStartMotionSensors();
    InputInit();
}

void ShellEngine::PausePlayer(bool paused)
{
    m_Paused = paused;
    PlayerPrefs::Sync();
}

void ShellEngine::FinishActiveMovie()
{
    ZolvaFinishFullScreenMovie();
}

// Metal only starts the display's frame. On OpenGL ES the surfaces are bound first, unless a
// threaded client passes the same pair as last time; if the binding fails, the rendering
// framebuffer is bound by hand.
void ShellEngine::StartFrameOnSurfaces(void* colorSurface, void* depthSurface)
{
    if (ZolvaSelectedRenderingAPI() == apiMetal)
    {
        ZolvaStartFrameRendering();
        return;
    }
    const bool threaded = GetGfxThreadingMode() == 1;
    // With a threaded client, the first frame on a pair binds and records it, and the next frame
    // on that pair takes this shortcut. The null test keeps a null surface from matching the
    // cleared members.
    if (threaded && colorSurface != nullptr && colorSurface == m_BoundColorSurface && depthSurface == m_BoundDepthSurface)
    {
        ZolvaStartFrameRendering();
        return;
    }
    ScopedGraphicsContext context;
    // The present runs on the render thread behind a threaded client, where no engine object may
    // be made: the copy's texture is made here first.
    if (threaded)
        BlitTexture();
    if (ZolvaSetBackBufferSurfacesGLES(colorSurface, depthSurface))
    {
        // Without threading null is stored, so the shortcut never applies and each frame binds
        // again.
        m_BoundColorSurface = threaded ? colorSurface : nullptr;
        m_BoundDepthSurface = threaded ? depthSurface : nullptr;
        ZolvaStartFrameRendering();
        return;
    }
    // Forget the pair after a failed binding, or a later frame could skip binding surfaces that
    // are not bound.
    m_BoundColorSurface = m_BoundDepthSurface = nullptr;
    ZolvaAppController* controller = GetAppController();
    ZolvaDisplaySurfaceGLES* surface = controller ? controller->mainDisplay()->surfaceGLES() : nullptr;
    if (!surface || !surface->systemFramebuffer)
        return;
    ZolvaBindFramebufferGLES(0, RenderingFramebufferGLES(surface));
    glViewport(0, 0, static_cast<GLsizei>(surface->renderWidth), static_cast<GLsizei>(surface->renderHeight));
}

// The remembered pair is cleared first because a recreated surface may have the same address as
// the old one; a pointer comparison alone would then skip the binding. If the new surfaces cannot
// be bound, rendering is not redirected.
void ShellEngine::BindRecreatedSurface(void* colorSurface, void* depthSurface)
{
    ScopedGraphicsContext context;
    m_BoundColorSurface = m_BoundDepthSurface = nullptr;
    if (!ZolvaSetBackBufferSurfacesGLES(colorSurface, depthSurface))
        return;
    ZolvaRenderToBackBufferGLES(GetGfxDevice());
}

void ShellEngine::EndFrameCommit()
{
    if (ZolvaSelectedRenderingAPI() != apiMetal)
        return;
    // EndFrameMetal may return null, as the base version does, and then there is nothing to
    // commit.
    if (std::shared_ptr<MTLCommandBuffer> buffer = EndFrameMetal())
        buffer->commit();
}

// Only the OpenGL ES copy needs the BlitTexture, which a threaded client has already asked for in
// StartFrameOnSurfaces.
void ShellEngine::BlitToSystemSurfaces(void* sourceSurface, void* systemColorSurface, void* systemDepthSurface)
{
    if (ZolvaSelectedRenderingAPI() == apiMetal)
        ZolvaBlitToSystemSurfacesMTL(sourceSurface, systemColorSurface, systemDepthSurface);
    else
        ZolvaBlitToSystemSurfacesGLES(sourceSurface, systemColorSurface, systemDepthSurface, BlitTexture());
}

// The surfaces are ignored. On OpenGL ES, glFinish blocks until all commands issued so far have
// completed, so no earlier drawing is still in progress on return.
void ShellEngine::ResetCamerasTargeting(void*, void*)
{
    if (ZolvaSelectedRenderingAPI() == apiMetal)
        return;
    ScopedGraphicsContext context;
    glFinish();
}

// The base engine keeps no Metal records, so the creation methods return null and the other Metal
// entries do nothing or report failure.
void* ShellEngine::CreateExternalColorSurfaceMTL(void*, const std::shared_ptr<MTLTexture>&, const std::shared_ptr<MTLTexture>&,
                                                 const RenderSurfaceDesc&)
{
    return nullptr;
}

void* ShellEngine::CreateExternalDepthSurfaceMTL(void*, const std::shared_ptr<MTLTexture>&, const std::shared_ptr<MTLTexture>&,
                                                 const RenderSurfaceDesc&)
{
    return nullptr;
}

void* ShellEngine::CreateDummySurfaceMTL(void*, bool, const RenderSurfaceDesc&)
{
    return nullptr;
}

void ShellEngine::DestroyExternalSurfaceMTL(void*) {}

void ShellEngine::SetReadSurfacesMTL(void*, void*) {}

MTLCommandBuffer* ShellEngine::CurrentCommandBufferMetal()
{
    return nullptr;
}

std::shared_ptr<MTLCommandBuffer> ShellEngine::EndFrameMetal()
{
    return nullptr;
}

// False tells the caller that no copy was drawn.
bool ShellEngine::FinalBlitMetal(FinalBlitStateMetal&, const std::shared_ptr<MTLDevice>&, void*, void*)
{
    return false;
}

bool ShellEngine::ScreenshotPending()
{
    return IsScreenshotPending();
}

// Captures the whole render area from the origin, in render pixels and not screen points; without
// a surface the request is left alone.
void ShellEngine::CaptureScreenshot()
{
    ZolvaAppController* controller = GetAppController();
    const ZolvaDisplaySurfaceBase* surface = controller ? controller->mainDisplay()->surface() : nullptr;
    if (surface)
        CaptureScreenshotIfRequested(0, 0, static_cast<int>(surface->renderWidth), static_cast<int>(surface->renderHeight));
}

// PlayerIsPaused is asked through the engine, so an override decides what counts as paused.
void ShellEngine::UpdateInputIfRunning()
{
    if (!PlayerIsPaused())
        UpdateInput();
}

void ShellEngine::UpdateInput()
{
    ZolvaUpdateMotionSensors();
    AgeTouchesAndUpdateInput();
    ZolvaUpdateGamepads();
}

// The capacity test guards the write to apis[0]; the result is the number of entries written.
int ShellEngine::CandidateRenderingAPIs(int capacity, int32_t* apis)
{
    // No build settings are loaded: the list is empty, which selects OpenGL ES 2.
    if (capacity < 1)
        return 0;
    apis[0] = 2;
    return 1;
}

int ShellEngine::TargetFrameRate()
{
    return DisplayLinkFrameRate(m_TargetFrameRate);
}

// Keeps the rate within 1 to 60, with 30 for an unset or negative one: 0 gives 30, 45 stays 45 and
// 120 gives 60.
int ShellEngine::DisplayLinkFrameRate(int rate)
{
    if (rate <= 0)
        return 30;
    return rate > 60 ? 60 : rate;
}

// Bounds are in points, so they are multiplied by the scale to get pixels: 375 by 667 at scale 2
// gives 750 by 1334. Fractions are cut off.
void ShellEngine::TargetResolutionSize(unsigned& width, unsigned& height)
{
    const UIScreen& screen = UIScreen::mainScreen();
    const CGRect bounds = screen.bounds();
    width = static_cast<unsigned>(bounds.size.width * screen.scale());
    height = static_cast<unsigned>(bounds.size.height * screen.scale());
}

// Only logs; the requested size that RenderingSize prefers is not changed here.
void ShellEngine::RequestScreenResolution(unsigned width, unsigned height)
{
    ConsolePrintf("Requesting Resolution: %ux%u\n", width, height);
}

// Makes the orientation agree with the shape of the surface. At 1920 by 1080, 1 becomes 3 and 2
// becomes 4; at 1080 by 1920, 3 becomes 2 and 4 becomes 1. A square surface keeps the value given.
int ShellEngine::UpdateScreenSize(unsigned width, unsigned height, int orientation)
{
    m_ScreenWidth = static_cast<int>(width);
    m_ScreenHeight = static_cast<int>(height);
    // 0 is stored and returned at once, leaving m_RequestedOrientation as it was.
    if (orientation == 0)
    {
        m_ScreenOrientation = 0;
        return 0;
    }
    if ((orientation == 1 || orientation == 2) && width > height)
        orientation = orientation == 1 ? 3 : 4;
    else if ((orientation == 3 || orientation == 4) && height > width)
        orientation = orientation == 3 ? 2 : 1;
    m_ScreenOrientation = orientation;
    // With autorotation off, the request follows the actual orientation; with it on, the earlier
    // request is kept.
    if (!AutoRotationRequested())
        m_RequestedOrientation = orientation;
    return orientation;
}

// A requested dimension wins over the actual one only when positive, and each is decided on its
// own.
void ShellEngine::RenderingSize(int& width, int& height)
{
    width = m_RequestedWidth > 0 ? m_RequestedWidth : m_ScreenWidth;
    height = m_RequestedHeight > 0 ? m_RequestedHeight : m_ScreenHeight;
}

// Passes on both the touches that changed and the event's full set; the event is dereferenced, so
// it must not be null.
void ShellEngine::ForwardTouches(const UITouchSet& touches, UIEvent* event)
{
    UpdateTouches(touches, event->allTouches());
}

// The raw rate is stored and reported, and limiting happens only on reading: after setting 120 the
// callback gets 120, but TargetFrameRate returns 60.
void ShellEngine::SetTargetFrameRate(int rate)
{
    m_TargetFrameRate = rate;
    ZolvaFramerateChangeCallback(rate);
}

// The mask is stored before the rotation attempt, so orientation checks made during it see the new
// value.
void ShellEngine::SetEnabledOrientations(unsigned mask)
{
    m_EnabledOrientations = mask;
    ZolvaAttemptRotation();
}
