/*
 * Keeps the main view's layer, pixel size, orientation and rendering surface in step with the
 * screen and the engine. layoutSubviews reports the pixel size and sets m_RecreateView when the
 * size has changed; didRotate or recreateGLESSurfaceIfNeeded acts on that flag later.
 * recreateGLESSurface gathers the current settings, lets the render delegate see them, rebuilds
 * the main display's surface and binds it to the engine. InitializeForAPI has to run before
 * metalLayer can give a layer.
 */
#include "Classes/UI/ZolvaView.h"

#include <cstring>

#include "Classes/Display/DisplayManager.h"
#include "Classes/Display/GlesGlue.h"
#include "Classes/PlayerInterface/EngineCalls.h"
#include "Classes/ShellFlags.h"
#include "Classes/UI/OrientationSupport.h"
#include "Classes/ZolvaAppController.h"
#include "Platform/Metal/Metal.h"
#include "Platform/UIKit/UIScreen.h"

namespace
{
const char* s_LayerClass = nullptr;
}

void ZolvaRenderingView::InitializeForAPI(int32_t api)
{
    // Any other value leaves the earlier choice in place.
    if (api == 2 || api == 3)
        s_LayerClass = "CAEAGLLayer";
    else if (api == 4)
        s_LayerClass = "CAMetalLayer";
}

const char* ZolvaRenderingView::layerClass()
{
    return s_LayerClass;
}

const std::shared_ptr<CAMetalLayer>& ZolvaRenderingView::metalLayer()
{
    // The layer is made once and then kept, so later calls return the same object.
    if (!m_MetalLayer && s_LayerClass != nullptr && strcmp(s_LayerClass, "CAMetalLayer") == 0)
        m_MetalLayer = std::make_shared<CAMetalLayer>();
    return m_MetalLayer;
}

float ZolvaScreenScale()
{
    return static_cast<float>(UIScreen::mainScreen().scale());
}

float ZolvaScreenScale(const UIScreen* screen)
{
    return static_cast<float>(screen->nativeScale());
}

ZolvaView::ZolvaView(CGRect frame, double scale) : ZolvaRenderingView(frame)
{
    initImpl(frame, scale);
}

std::shared_ptr<ZolvaView> ZolvaView::initFromMainScreen()
{
    return std::make_shared<ZolvaView>(UIScreen::mainScreen().bounds(), ZolvaScreenScale());
}

void ZolvaView::initImpl(CGRect frame, double scale)
{
    multipleTouchEnabled = true;
    exclusiveTouch = true;
    // The scale must be set before onUpdateSurfaceSize, which reads it back to turn points into
    // pixels.
    setContentScaleFactor(scale);
    isAccessibilityElement = true;
    accessibilityTraits = UIAccessibilityTraitAllowsDirectInteraction;
    onUpdateSurfaceSize(frame.size);
}

void ZolvaView::onUpdateSurfaceSize(CGSize size)
{
    m_SurfaceSize = size;
    const double scale = contentScaleFactor();
    // Points times scale gives pixels, with fractions cut off: 320 x 480 at scale 2 is reported as
    // 640 x 960. The engine's answer replaces the content orientation.
    m_CurOrientation = ZolvaUpdateScreenSize(static_cast<unsigned>(size.width * scale), static_cast<unsigned>(size.height * scale),
                                             m_CurOrientation);
}

void ZolvaView::layoutSubviews()
{
    const CGSize size = bounds().size;
    // This comparison has to come before onUpdateSurfaceSize, which stores the new size and would
    // hide the change. The flag is just set here; the rebuild waits for didRotate or the next
    // settings check.
    if (size.width != m_SurfaceSize.width || size.height != m_SurfaceSize.height)
        m_RecreateView = true;
    onUpdateSurfaceSize(size);
    // Walks a copy of the list, so a listener may add or remove subviews, and the copied pointers
    // keep each one alive during the loop.
    for (const auto& sub : std::vector<std::shared_ptr<UIView>>(subviews()))
    {
        if (auto* listener = dynamic_cast<ZolvaViewLayoutListener*>(sub.get()))
            listener->onZolvaUpdateViewLayout();
    }
    ZolvaRenderingView::layoutSubviews();
}

void ZolvaView::willRotateToOrientation(int64_t to, int64_t from)
{
    to = SanitizeInterfaceOrientation(to);
    from = SanitizeInterfaceOrientation(from);
    // Without a previous orientation the new one is taken as it is. Otherwise the turn from the
    // old to the new is applied to the content orientation, which need not equal the interface's.
    if (from == 0)
        m_CurOrientation = static_cast<int32_t>(to);
    else
        m_CurOrientation = static_cast<int32_t>(OrientationAfterTransform(m_CurOrientation, RotationBetweenOrientations(from, to)));
}

void ZolvaView::didRotate()
{
    // The rebuild comes before the frame, so that the frame is drawn at the new size.
    if (m_RecreateView)
        recreateGLESSurface();
    if (engineReady && !ZolvaPlayerIsPaused())
        ZolvaRunFrame();
}

void ZolvaView::recreateGLESSurfaceIfNeeded()
{
    int width = 0, height = 0;
    ZolvaRenderingSize(&width, &height);
    const int antiAliasing = ZolvaQualityAntiAliasing(0);
    const int linear = ZolvaIsLinearColorSpace();
    ZolvaAppController* controller = GetAppController();
    const ZolvaDisplaySurfaceBase* surface = controller ? controller->mainDisplay()->surface() : nullptr;
    // The surface is tested for null before its fields are read. Sample counts are compared only
    // where multisampling is supported; elsewhere a requested count the surface can't have would
    // force a rebuild at every call.
    const bool unchanged = !m_RecreateView && surface && surface->renderWidth == static_cast<uint32_t>(width) &&
                           surface->renderHeight == static_cast<uint32_t>(height) &&
                           surface->noDepthStencil == ZolvaDepthStencilDisabled() &&
                           (!IsMultisampleSupported() || surface->msaaSamples == antiAliasing) && surface->srgb == linear;
    if (!unchanged)
        recreateGLESSurface();
}

void ZolvaView::recreateGLESSurface()
{
    // Declared first, so it stays in effect for the whole rebuild and ends on the early return as
    // well.
    ScopedGraphicsContext context;
    ZolvaAppController* controller = GetAppController();
    if (graphicsReady && controller)
    {
        RenderingSurfaceParams params{};
        params.msaaSamples = ZolvaQualityAntiAliasing(0);
        ZolvaRenderingSize(&params.renderWidth, &params.renderHeight);
        params.srgb = ZolvaIsLinearColorSpace();
        params.noDepthStencil = ZolvaDepthStencilDisabled();
        params.useCVTextureCache = 0;

        // The delegate gets the parameters by pointer before they are used, so its changes reach
        // recreateSurface.
        if (ZolvaRenderDelegate* delegate = controller->renderDelegate())
            delegate->onBeforeMainDisplaySurfaceRecreate(&params);
        DisplayConnection* display = controller->mainDisplay();
        // An incomplete surface is not handed to the engine as its back buffer.
        if (!display->recreateSurface(params))
        {
            // Cleared on failure too, so didRotate does not retry by itself; a new size or a
            // settings mismatch triggers the next attempt.
            m_RecreateView = false;
            return;
        }
        ZolvaBindRecreatedSurface(display->surface()->renderColorSurface, display->surface()->renderDepthSurface);
        if (ZolvaRenderDelegate* delegate = controller->renderDelegate())
            delegate->onAfterMainDisplaySurfaceRecreate();

        // A running engine draws one frame into the new surface with presentSuppressed set, and
        // the flag is cleared again whether or not the player was paused.
        if (engineReady)
        {
            presentSuppressed = true;
            if (!ZolvaPlayerIsPaused())
                ZolvaRunFrame();
            presentSuppressed = false;
        }
    }
    m_RecreateView = false;
}

void ZolvaView::touchesBegan(const UITouchSet& touches, UIEvent* event)
{
    ZolvaForwardTouchesBegan(touches, event);
}

void ZolvaView::touchesMoved(const UITouchSet& touches, UIEvent* event)
{
    ZolvaForwardTouchesMoved(touches, event);
}

void ZolvaView::touchesEnded(const UITouchSet& touches, UIEvent* event)
{
    ZolvaForwardTouchesEnded(touches, event);
}

void ZolvaView::touchesCancelled(const UITouchSet& touches, UIEvent* event)
{
    ZolvaForwardTouchesCancelled(touches, event);
}
