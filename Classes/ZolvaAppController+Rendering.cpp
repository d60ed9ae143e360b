/*
 * Chooses the rendering API at launch and then drives frames from the display link. Each link tick
 * defers a repaint to the main thread, where the view's surface is refreshed before an engine
 * frame runs and ends through the display manager. The choice, the GLES context, the Metal device
 * and the frame counter are process-wide statics, so they outlive a controller until
 * ZolvaResetRenderingState() clears them. selectRenderingAPI() has to run before renderingAPI(),
 * which asserts while nothing is selected. The free functions at the end are the entry points that
 * find the current controller, or read those statics directly.
 */
#include "Classes/Display/DisplayManager.h"
#include "Classes/Display/GlesGlue.h"
#include "Classes/Display/GlesHelper.h"
#include "Classes/Display/MetalHelper.h"
#include "Classes/PlayerInterface/EngineCalls.h"
#include "Classes/ShellFlags.h"
#include "Classes/UI/ZolvaView.h"
#include "Classes/ZolvaAppController.h"
#include "Platform/Metal/Metal.h"
#include "Platform/UIKit/CADisplayLink.h"
#include "Platform/UIKit/PlatformAssert.h"
#include "Platform/UIKit/UIKitBackend.h"

namespace
{
const char* const kFile = "Classes/ZolvaAppController+Rendering";

int32_t s_SelectedAPI = apiNone;
std::unique_ptr<GLESContext> s_MainGLESContext;
std::shared_ptr<MTLDevice> s_MetalDevice;
uint64_t s_FrameCount = 0;
// Zero means no limit; ZolvaRunFrame() tests for it before comparing.
uint64_t s_FrameLimit = 0;
void (*s_FrameObserver)(uint64_t) = nullptr;

bool CreateGLESContext(int api)
{
    UIKitBackend* backend = UIApplication::shared().backend();
    if (!backend)
        return false;
    // The result replaces the previous main context, so a failed creation leaves the pointer null
    // and the next candidate starts from nothing.
    s_MainGLESContext = backend->CreateGLESContext(api);
    return s_MainGLESContext != nullptr;
}

// The Metal layer draws on an OpenGL ES 3 context of the back end.
class BackendMetalContext : public MTLGLContext
{
public:
    explicit BackendMetalContext(std::unique_ptr<GLESContext> context) : m_Context(std::move(context)) {}
    bool MakeCurrent() override { return m_Context->MakeCurrent(); }

private:
    // Never null: the factory below returns early when the back end gives no context, so
    // MakeCurrent() can dereference it unchecked.
    std::unique_ptr<GLESContext> m_Context;
};

// The layer is linked in, so there is no framework to load: its device takes its context from the
// back end, and its presents go to the back end's screen. Without a context of OpenGL ES 3.1 with
// buffer storage there is no device, and the caller falls back to OpenGL ES. A factory already
// installed (a test's headless one) is kept.
bool CreateMetalDevice()
{
    if (!MTLHasContextFactory())
    {
        MTLSetContextFactory([]() -> std::unique_ptr<MTLGLContext> {
            // The back end is looked up when a device asks for a context, not when the factory is
            // installed.
            UIKitBackend* backend = UIApplication::shared().backend();
            std::unique_ptr<GLESContext> context = backend ? backend->CreateGLESContext(3) : nullptr;
            if (!context)
                return nullptr;
            return std::make_unique<BackendMetalContext>(std::move(context));
        });
    }
    // Set on every call, even when an already installed factory is kept.
    MTLSetPresenter([](uint32_t framebuffer, uint32_t width, uint32_t height) {
        UIApplication::shared().PresentFramebuffer(framebuffer, width, height);
    });
    s_MetalDevice = MTLCreateSystemDefaultDevice();
    return s_MetalDevice != nullptr;
}

// Turns a frame rate into display refreshes per frame, on a base of 60 per second, truncating: 30
// gives 2, 25 gives 2 (from 2.4), and 120 gives 0 (from 0.5). The rate must not be zero, and
// callers have to deal with a result below 1.
int FrameInterval(int rate)
{
    return static_cast<int>(60.0 / rate);
}
}

void ZolvaAppController::selectRenderingAPI()
{
    if (s_SelectedAPI != apiNone)
        PlatformAssertionFailure(kFile, "[ZolvaAppController selectRenderingApi] called twice");

    int32_t candidates[3] = {};
    const int count = ZolvaCandidateRenderingAPIs(3, candidates);
    bool askedForMetal = false;
    // Candidates are tried in the order given, and the first one that yields a context or device
    // ends the loop. If everything fails, the selection stays apiNone and the renderingAPI() call
    // that follows at launch asserts.
    for (int i = 0; i < count && s_SelectedAPI == apiNone; ++i)
    {
        switch (candidates[i])
        {
            case apiOpenGLES2:
                if (CreateGLESContext(2))
                    s_SelectedAPI = apiOpenGLES2;
                break;
            case apiOpenGLES3:
                if (osAtLeast7_0 && CreateGLESContext(3))
                    s_SelectedAPI = apiOpenGLES3;
                break;
            case apiMetal:
                // Remembered even if the version check or the device creation fails, because the
                // fallback after the loop depends on the request, not on its outcome.
                askedForMetal = true;
                if (osAtLeast8_0 && CreateMetalDevice())
                    s_SelectedAPI = apiMetal;
                break;
            default:
                break;
        }
    }
    // This platform has no Metal: a build that asks only for Metal still runs, on OpenGL ES 3.
    if (s_SelectedAPI == apiNone && askedForMetal && osAtLeast7_0 && CreateGLESContext(3))
        s_SelectedAPI = apiOpenGLES3;
}

int32_t ZolvaAppController::renderingAPI()
{
    if (s_SelectedAPI == apiNone)
        PlatformAssertionFailure(kFile, "[ZolvaAppController renderingAPI] called before [ZolvaAppController selectRenderingApi]");
    return s_SelectedAPI;
}

void ZolvaAppController::createDisplayLink()
{
    // Rates above 60 truncate to an interval of 0 and fail the assertion here, whereas
    // callbackFramerateChange() raises them to 1.
    const int interval = FrameInterval(ZolvaTargetFrameRate());
    if (!(interval >= 1))
        PlatformAssertionFailure(kFile, "animationFrameInterval >= 1");
    m_DisplayLink = std::make_unique<CADisplayLink>([this](CADisplayLink*) { repaintDisplayLink(); });
    m_DisplayLink->setFrameInterval(interval);
    m_DisplayLink->addToRunLoop(UIApplication::shared());
}

void ZolvaAppController::repaintDisplayLink()
{
    // No further link callbacks while this frame waits, so frames never queue up.
    m_DisplayLink->setPaused(true);
    UIApplication::shared().performOnMainThread([this] {
        if (!resignedActive)
            repaint();
        // The link is tested again because this block runs later than the tick that queued it. It
        // is resumed even when the repaint was skipped, so ticks go on while the application is
        // inactive.
        if (m_DisplayLink)
            m_DisplayLink->setPaused(false);
    });
}

void ZolvaAppController::repaint()
{
    // Orientation and surface come first because the frame below fetches the main display's
    // surfaces as it starts. Keyboard events are dispatched even while the player is paused; just
    // the engine frame is skipped.
    checkOrientationRequest();
    m_ZolvaView->recreateGLESSurfaceIfNeeded();
    ZolvaDispatchKeyboardEvents();
    if (!ZolvaPlayerIsPaused())
        ZolvaRunFrame();
}

void ZolvaRunFrame()
{
    // A rotation can ask for a frame in the same run-loop turn as the last one; the limit holds.
    if (s_FrameLimit != 0 && s_FrameCount >= s_FrameLimit)
        return;
    // The observer sees the number of frames completed so far, before input is updated, so what it
    // injects can count for this same frame.
    if (s_FrameObserver)
        s_FrameObserver(s_FrameCount);
    ZolvaUpdateInputIfRunning();
    ZolvaStartFrameOnSurfaces(ZolvaGetMainDisplayColorSurface(), ZolvaGetMainDisplayDepthSurface());
    ZolvaRunPlayerLoop();
    DisplayManager::Instance().endFrameRendering();
    ZolvaEndFrameCommit();
    ++s_FrameCount;
    // With a limit of 3, frames 0, 1 and 2 run; the count then reaches 3 and the run loop is told
    // to stop. A further call returns at the top without reaching the observer.
    if (s_FrameLimit != 0 && s_FrameCount >= s_FrameLimit)
        UIApplication::shared().Stop();
}

void ZolvaAppController::callbackGfxInited()
{
    ScopedGraphicsContext context;
    if (ZolvaSelectedRenderingAPI() == apiMetal)
        EnableMetalMultisampling();
    else
        InitRenderingGLES();
    graphicsReady = true;
    // The hook runs before the delegate is tested, so a subclass can attach one here and still
    // have it receive mainDisplayInited().
    shouldAttachRenderDelegate();
    if (m_RenderDelegate)
        m_RenderDelegate->mainDisplayInited(m_MainDisplay->surface());
    m_ZolvaView->recreateGLESSurface();
    m_MainDisplay->surface()->screenshotSource = 1;
}

void ZolvaAppController::callbackPresent(const ZolvaFrameStats*)
{
    // applicationWillResignActive() sets resignedActive after its last repaint, so that final
    // frame can still be presented.
    if (!presentSuppressed && !resignedActive)
        DisplayManager::Instance().present();
}

void ZolvaAppController::callbackFramerateChange(int32_t rate)
{
    // Rates below 1 mean one frame per refresh, which also keeps zero out of the division.
    int interval = 1;
    if (rate >= 1)
    {
        interval = FrameInterval(rate);
        if (interval < 1)
            interval = 1;
    }
    // A change that arrives before the link exists is dropped here; createDisplayLink() reads the
    // target rate itself.
    if (m_DisplayLink)
        m_DisplayLink->setFrameInterval(interval);
}

bool ZolvaAppController::paused()
{
    return ZolvaPlayerIsPaused() != 0;
}

// Pauses the player, not the display link: repaint() is still called and goes on checking
// orientation and surfaces.
void ZolvaAppController::setPaused(bool paused)
{
    ZolvaPausePlayer(paused);
}

void ZolvaGfxInitedCallback()
{
    if (ZolvaAppController* controller = GetAppController())
        controller->callbackGfxInited();
}

void ZolvaPresentCallback(const ZolvaFrameStats* stats)
{
    if (ZolvaAppController* controller = GetAppController())
        controller->callbackPresent(stats);
}

void ZolvaFramerateChangeCallback(int32_t rate)
{
    if (ZolvaAppController* controller = GetAppController())
        controller->callbackFramerateChange(rate);
}

void ZolvaGetScreenSizeAndGLContext(unsigned* width, unsigned* height)
{
    unsigned w = 0, h = 0;
    ZolvaTargetResolutionSize(&w, &h);
    // The resolution is requested before the display sets up its rendering. The size is returned
    // even when there is no controller.
    ZolvaRequestScreenResolution(w, h);
    if (ZolvaAppController* controller = GetAppController())
        controller->mainDisplay()->initRendering();
    *width = w;
    *height = h;
}

int32_t ZolvaSelectedRenderingAPI()
{
    return s_SelectedAPI;
}

GLESContext* ZolvaGetMainGLESContext()
{
    return s_MainGLESContext.get();
}

const std::shared_ptr<MTLDevice>& ZolvaGetMetalDevice()
{
    return s_MetalDevice;
}

MTLCommandQueue* ZolvaGetMainDisplayCommandQueue()
{
    ZolvaAppController* controller = GetAppController();
    ZolvaDisplaySurfaceMTL* surface = controller ? controller->mainDisplay()->surfaceMTL() : nullptr;
    // The surface keeps ownership of the queue; callers get a plain pointer that must not outlive
    // it.
    return surface ? surface->commandQueue.get() : nullptr;
}

void* ZolvaGetMainDisplayColorSurface()
{
    ZolvaAppController* controller = GetAppController();
    ZolvaDisplaySurfaceBase* surface = controller ? controller->mainDisplay()->surface() : nullptr;
    return surface ? surface->renderColorSurface : nullptr;
}

void* ZolvaGetMainDisplayDepthSurface()
{
    ZolvaAppController* controller = GetAppController();
    ZolvaDisplaySurfaceBase* surface = controller ? controller->mainDisplay()->surface() : nullptr;
    return surface ? surface->renderDepthSurface : nullptr;
}

void ZolvaSetFrameLimit(uint64_t frames)
{
    s_FrameLimit = frames;
}

void ZolvaSetFrameObserver(void (*observer)(uint64_t frame))
{
    s_FrameObserver = observer;
}

uint64_t ZolvaFrameCount()
{
    return s_FrameCount;
}

void ZolvaResetRenderingState()
{
    // Back to apiNone, otherwise the next launch would trip the "called twice" assertion in
    // selectRenderingAPI().
    s_SelectedAPI = apiNone;
    // The glue is reset while the main context still exists.
    ResetGLESGlue();
    s_MainGLESContext.reset();
    s_MetalDevice.reset();
    s_FrameCount = 0;
    s_FrameLimit = 0;
    s_FrameObserver = nullptr;
}
