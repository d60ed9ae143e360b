/*
 * Keeps one DisplayConnection per screen, each with its window, view and a rendering surface for
 * either Metal or OpenGL ES. Screens are registered when the manager is built and when a connect
 * notification arrives; a surface is made only when rendering is initialised or the engine first
 * asks for that display. Each frame the manager walks the displays that have a surface to start,
 * end and present them. Size changes asked of a connection wait until its next present. The free
 * functions at the end are the engine's way in, and find the display by its screen.
 */
#include "Classes/Display/DisplayManager.h"

#include <cmath>

#include "Classes/Display/GlesGlue.h"
#include "Classes/Display/GlesHelper.h"
#include "Classes/Display/MetalHelper.h"
#include "Classes/PlayerInterface/EngineCalls.h"
#include "Classes/UI/ZolvaView.h"
#include "Classes/ZolvaAppController.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Metal/Metal.h"
#include "Platform/UIKit/PlatformAssert.h"
#include "Platform/UIKit/UIKitBackend.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIView.h"
#include "Platform/UIKit/UIWindow.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/TextureIdMap.h"
#include "Runtime/Player/iOS/Screenshot.h"
#include "Runtime/Textures/LowerResBlitTexture.h"

namespace
{
const char* const kFile = "Classes/Display/DisplayManager";
std::unique_ptr<DisplayManager> s_Manager;
}

DisplayConnection::DisplayConnection(UIScreen* screen) : m_Screen(screen)
{
    // This platform's screens have one mode and no overscan: the current mode's size is the
    // screen's size in pixels.
    const CGRect bounds = screen->bounds();
    // Points times scale gives pixels: 320 x 480 points at scale 2 make 640 x 960.
    m_ScreenWidth = bounds.size.width * screen->scale();
    m_ScreenHeight = bounds.size.height * screen->scale();
}

DisplayConnection::~DisplayConnection()
{
    if (ZolvaDisplaySurfaceMTL* s = m_SurfaceMTL.get())
    {
        FreeSystemBufferMTL(s);
        FreeRenderBufferMTL(s);
        FreeDepthBufferMTL(s);
        FreeEngineSurfacesMTL(s);
        // The layer is let go after the buffers have been freed.
        s->layer.reset();
        m_SurfaceMTL.reset();
    }
    if (ZolvaDisplaySurfaceGLES* s = m_SurfaceGLES.get())
    {
        FreeSystemBufferGLES(s);
        FreeRenderBufferGLES(s);
        FreeDepthBufferGLES(s);
        FreeEngineSurfacesGLES(s);
    }
}

// At most one of the two surfaces exists, because initRendering returns early once either is set.
// The answer is null before that.
ZolvaDisplaySurfaceBase* DisplayConnection::surface() const
{
    if (m_SurfaceMTL)
        return m_SurfaceMTL.get();
    return m_SurfaceGLES.get();
}

ZolvaDisplaySurfaceGLES* DisplayConnection::surfaceGLES() const
{
    // A missing surface passes the check and gives null; only a surface of the other API is an
    // error. Callers can therefore use this to ask whether the surface exists yet.
    const ZolvaDisplaySurfaceBase* s = surface();
    if (s && s->api == apiMetal)
        PlatformAssertionFailure(kFile, "_surface->api != apiMetal");
    return m_SurfaceGLES.get();
}

ZolvaDisplaySurfaceMTL* DisplayConnection::surfaceMTL() const
{
    const ZolvaDisplaySurfaceBase* s = surface();
    if (s && s->api != apiMetal)
        PlatformAssertionFailure(kFile, "_surface->api == apiMetal");
    return m_SurfaceMTL.get();
}

// For the main screen the window and view come from outside; for other screens createView passes
// its own, which m_OwnWindow and m_OwnView keep alive.
void DisplayConnection::createWithWindow(UIWindow* window, UIView* view)
{
    m_Window = window;
    m_View = view;
    const double scale = view->contentScaleFactor();
    // The size is rounded in points before scaling: 320.4 points at scale 2 give 640 pixels, not
    // 640.8.
    m_ScreenWidth = std::round(static_cast<float>(view->bounds().size.width)) * scale;
    m_ScreenHeight = std::round(static_cast<float>(view->bounds().size.height)) * scale;
}

void DisplayConnection::createView(bool useForRendering, bool show)
{
    if (m_Screen->isMain())
        PlatformAssertionFailure(kFile, "DisplayConnection for mainScreen should be created with createWithWindow:andView:");
    // A second call keeps the existing window and view, whatever its arguments are.
    if (m_View)
        return;
    const CGRect bounds = m_Screen->bounds();
    m_OwnWindow = std::make_shared<UIWindow>(bounds);
    m_OwnWindow->setScreen(m_Screen);
    // Only a ZolvaRenderingView can supply the Metal layer that initRendering looks for.
    if (useForRendering)
        m_OwnView = std::make_shared<ZolvaRenderingView>(bounds);
    else
        m_OwnView = std::make_shared<UIView>(bounds);
    // Has to precede createWithWindow, which reads the view's scale factor to compute the pixel
    // size.
    m_OwnView->setContentScaleFactor(ZolvaScreenScale(m_Screen));
    createWithWindow(m_OwnWindow.get(), m_OwnView.get());
    // Without show, the window and view are created but the view is not put into the window.
    if (show)
    {
        m_OwnWindow->addSubview(m_OwnView);
        // Shown without taking the key status: the key window carries the main screen's
        // interface orientation here.
        m_OwnWindow->setHidden(false);
    }
}

void DisplayConnection::shouldShowWindow(bool show)
{
    if (!m_Window)
        return;
    m_Window->setHidden(!show);
    // A hidden window is also taken off its screen, and gets m_Screen back when shown again.
    m_Window->setScreen(show ? m_Screen : nullptr);
}

void DisplayConnection::initRendering()
{
    // Keeps the surface it has, so recreateSurface can call this every time.
    if (surface())
        return;
    const int32_t api = ZolvaSelectedRenderingAPI();
    if (api == apiMetal)
    {
        // The cast gives null for a plain UIView and for a missing view, and the surface is then
        // made without a layer.
        auto* view = dynamic_cast<ZolvaRenderingView*>(m_View);
        m_SurfaceMTL = CreateDisplaySurfaceMTL(view ? view->metalLayer() : nullptr, ZolvaGetMetalDevice());
        m_SurfaceMTL->api = api;
        return;
    }
    m_SurfaceGLES = std::make_unique<ZolvaDisplaySurfaceGLES>();
    *m_SurfaceGLES = ZolvaDisplaySurfaceGLES{};
    // The GLES surface of every connection uses the one main context.
    m_SurfaceGLES->context = ZolvaGetMainGLESContext();
    m_SurfaceGLES->api = api;
}

// Compares the wanted settings with those in the surface, stores the new ones, then rebuilds only
// the buffers that are affected. A render size of zero or less means the size of the view in
// pixels. The result is false only when the OpenGL ES framebuffer check fails.
bool DisplayConnection::recreateSurface(const RenderingSurfaceParams& p)
{
    initRendering();
    ZolvaDisplaySurfaceBase& s = *surface();
    const double scale = ZolvaScreenScale(m_Screen);
    const double width = m_View ? m_View->bounds().size.width * scale : 0;
    const double height = m_View ? m_View->bounds().size.height * scale : 0;
    m_ScreenWidth = width;
    m_ScreenHeight = height;

    const bool systemChanged = static_cast<double>(s.systemWidth) != width || static_cast<double>(s.systemHeight) != height;
    const bool msaaChanged = IsMultisampleSupported() && s.msaaSamples != p.msaaSamples;
    // These tests read the old values, so they must run before the assignments below. With a
    // system and render width of 640, a request for 320 remakes the buffers and a request for -1
    // does not; once the width is 320, -1 remakes them because 320 differs from 640.
    bool remakeColor = (p.renderWidth > 0 && static_cast<uint32_t>(p.renderWidth) != s.renderWidth) ||
                       (p.renderHeight > 0 && static_cast<uint32_t>(p.renderHeight) != s.renderHeight) ||
                       (p.renderWidth <= 0 && s.renderWidth != s.systemWidth) ||
                       (p.renderHeight <= 0 && s.renderHeight != s.systemHeight) || systemChanged;
    bool remakeDepth = remakeColor;
    // A size change remakes colour and depth together, since they must match. At an unchanged
    // size, the sample count affects both, the texture cache only colour and the depth flag only
    // depth.
    if (!remakeColor)
    {
        remakeColor = msaaChanged || s.useCVTextureCache != p.useCVTextureCache;
        remakeDepth = msaaChanged || s.noDepthStencil != p.noDepthStencil;
    }

    // The Make functions below receive nothing but the surface, so the new settings have to be in
    // it before they run.
    s.noDepthStencil = p.noDepthStencil;
    s.systemWidth = static_cast<uint32_t>(width);
    s.systemHeight = static_cast<uint32_t>(height);
    s.renderWidth = p.renderWidth > 0 ? static_cast<uint32_t>(p.renderWidth) : s.systemWidth;
    s.renderHeight = p.renderHeight > 0 ? static_cast<uint32_t>(p.renderHeight) : s.systemHeight;
    // Stored as 0 without multisample support, whatever was asked for.
    s.msaaSamples = IsMultisampleSupported() ? p.msaaSamples : 0;
    s.useCVTextureCache = p.useCVTextureCache;
    s.srgb = p.srgb;

    if (ZolvaDisplaySurfaceMTL* metal = m_SurfaceMTL.get())
    {
        // The missing texture covers the first call, when no system buffer has been made yet.
        const bool remakeSystem = systemChanged || !metal->systemColorTexture;
        if (remakeSystem)
            MakeSystemBufferMTL(metal);
        if (remakeColor)
            MakeRenderBufferMTL(metal);
        if (remakeDepth)
            MakeDepthBufferMTL(metal);
        // A new depth texture needs its wrapper too, or the engine keeps rendering into the old one.
        if (remakeColor || remakeSystem || remakeDepth)
            WrapEngineSurfacesMTL(metal);
        return true;
    }
    ZolvaDisplaySurfaceGLES* gles = m_SurfaceGLES.get();
    // GL never gives out 0 as a framebuffer name, so 0 here means the buffer was not made yet.
    const bool remakeSystem = systemChanged || gles->systemFramebuffer == 0;
    if (remakeSystem)
        MakeSystemBufferGLES(gles);
    if (remakeColor)
        MakeRenderBufferGLES(gles);
    if (remakeDepth)
        MakeDepthBufferGLES(gles);
    // Runs before the wrapping, so the engine's surfaces are not pointed at a framebuffer that
    // failed the check.
    if (!CheckFramebufferGLES(gles))
        return false;
    // A new depth buffer needs its wrapper too, or the engine keeps the deleted one.
    if (remakeColor || remakeSystem || remakeDepth)
        WrapEngineSurfacesGLES(gles);
    return true;
}

void DisplayConnection::present()
{
    ZolvaDisplaySurfaceBase* s = surface();
    if (!s)
        return;
    if (ZolvaDisplaySurfaceMTL* metal = m_SurfaceMTL.get())
    {
        PreparePresentMTL(metal);
        PresentFrameMTL(metal);
    }
    else
    {
        PreparePresentGLES(m_SurfaceGLES.get());
        PresentFrameGLES(m_SurfaceGLES.get());
    }
    ++m_PresentCount;
    // A new resolution is applied only after the finished frame has been presented, so that frame
    // is still shown from the buffers it was drawn into.
    if (m_NeedRecreateSurface)
    {
        RenderingSurfaceParams params{};
        // Only the size is new; the other settings are carried over from the surface, because
        // recreateSurface takes a full set.
        params.msaaSamples = s->msaaSamples;
        params.renderWidth = static_cast<int32_t>(m_RequestedWidth);
        params.renderHeight = static_cast<int32_t>(m_RequestedHeight);
        params.noDepthStencil = s->noDepthStencil;
        params.useCVTextureCache = s->cvTextureCache != nullptr;
        params.srgb = s->srgb;
        recreateSurface(params);
        m_NeedRecreateSurface = false;
        // The request is replaced by the size obtained: a request of -1 on a 640-wide system
        // buffer ends up as 640.
        m_RequestedWidth = s->renderWidth;
        m_RequestedHeight = s->renderHeight;
    }
}

// Only records the wish. Several calls before the next present leave just the last size.
void DisplayConnection::requestRenderingResolution(double width, double height)
{
    m_RequestedWidth = width;
    m_RequestedHeight = height;
    m_NeedRecreateSurface = true;
}

void DisplayManager::Initialize()
{
    // Must come before any use of Instance(), which would already have created the manager.
    if (s_Manager)
    {
        PlatformAssertionFailure(kFile, "[DisplayManager Initialize] called after creating handler");
        return;
    }
    s_Manager = std::make_unique<DisplayManager>();
}

DisplayManager& DisplayManager::Instance()
{
    // Creates the manager on demand, so a call after Destroy builds a new one and registers the
    // screens again.
    if (!s_Manager)
        s_Manager = std::make_unique<DisplayManager>();
    return *s_Manager;
}

void DisplayManager::Destroy()
{
    s_Manager.reset();
}

// Nothing called from here may use Instance(): s_Manager is assigned only once the constructor has
// returned, so the call would build a second manager.
DisplayManager::DisplayManager()
{
    NotificationCenter& center = NotificationCenter::Default();
    center.AddObserver(this, UIScreenDidConnectNotification,
                       [this](const Notification& n) { screenDidConnect(static_cast<UIScreen*>(const_cast<void*>(n.object))); });
    center.AddObserver(this, UIScreenDidDisconnectNotification, [this](const Notification& n) {
        screenDidDisconnect(static_cast<UIScreen*>(const_cast<void*>(n.object)));
    });
    // Screens connected before the observers were added are picked up here.
    for (UIScreen* screen : UIScreen::screens())
        registerScreen(screen);
    m_Main = display(&UIScreen::mainScreen());
}

DisplayManager::~DisplayManager()
{
    // The handlers capture this object and must not outlive it.
    NotificationCenter::Default().RemoveObserver(this);
}

void DisplayManager::registerScreen(UIScreen* screen)
{
    // Registering a screen again replaces its connection, and the old one is destroyed along with
    // its surfaces.
    m_Displays[screen] = std::make_unique<DisplayConnection>(screen);
    if (screen->isMain())
        m_Main = m_Displays[screen].get();
}

DisplayConnection* DisplayManager::display(UIScreen* screen) const
{
    const auto it = m_Displays.find(screen);
    return it != m_Displays.end() ? it->second.get() : nullptr;
}

// Displays without a surface are left out, so the block may use surface() without a null check. It
// must not add or remove displays, as the map is being walked.
void DisplayManager::enumerateDisplays(const std::function<void(DisplayConnection*)>& block) const
{
    for (const auto& [screen, connection] : m_Displays)
    {
        if (connection->surface())
            block(connection.get());
    }
}

void DisplayManager::startFrameRendering()
{
    enumerateDisplays([](DisplayConnection* connection) {
        // Only Metal has work at the start and end of a frame; the test also keeps surfaceMTL from
        // asserting on an OpenGL ES surface.
        if (connection->surface()->api == apiMetal)
            FrameStartMTL(connection->surfaceMTL());
    });
}

void DisplayManager::endFrameRendering()
{
    enumerateDisplays([](DisplayConnection* connection) {
        if (connection->surface()->api == apiMetal)
            FrameEndMTL(connection->surfaceMTL());
    });
}

void DisplayManager::present()
{
    enumerateDisplays([](DisplayConnection* connection) { connection->present(); });
}

void DisplayManager::updateDisplayListInZolva()
{
    ZolvaUpdateDisplayList();
}

void DisplayManager::screenDidConnect(UIScreen* screen)
{
    // The screen is registered first, so the engine finds it when its display list is refreshed.
    registerScreen(screen);
    updateDisplayListInZolva();
}

void DisplayManager::screenDidDisconnect(UIScreen* screen)
{
    const auto it = m_Displays.find(screen);
    if (it == m_Displays.end())
        return;
    // Cameras that draw into this display are reset while its surfaces still exist; the erase
    // below destroys the connection and frees them.
    if (const ZolvaDisplaySurfaceBase* surface = it->second->surface())
        ZolvaResetCamerasTargeting(surface->renderColorSurface, surface->renderDepthSurface);
    m_Displays.erase(it);
    updateDisplayListInZolva();
}

bool ZolvaWriteLastFrame(const char* path)
{
    // Under Metal the last frame is the texture the layer presented last, top row first.
    if (ZolvaSelectedRenderingAPI() == apiMetal)
    {
        std::shared_ptr<MTLTexture> texture = MTLLastPresentedTexture();
        if (!texture || MTLPixelFormatBytesPerPixel(texture->pixelFormat()) != 4)
            return false;
        const uint32_t width = texture->width(), height = texture->height();
        // Widening to size_t before multiplying keeps the byte count from overflowing 32 bits.
        std::vector<uint8_t> pixels(size_t(width) * height * 4), rgb(size_t(width) * height * 3);
        texture->getBytes(pixels.data(), width * 4, MTLRegionMake2D(0, 0, width, height), 0);
        const bool bgra = texture->pixelFormat() == MTLPixelFormatBGRA8Unorm || texture->pixelFormat() == MTLPixelFormatBGRA8Unorm_sRGB;
        // Drops the alpha byte and puts red first: the BGRA bytes 10, 20, 30, 255 become 30, 20,
        // 10, while an RGBA pixel keeps its order.
        for (size_t i = 0; i < size_t(width) * height; ++i)
            for (size_t c = 0; c < 3; ++c)
                rgb[i * 3 + c] = pixels[i * 4 + (bgra ? 2 - c : c)];
        return WritePNG(path, int(width), int(height), rgb);
    }
    ScopedGraphicsContext scope;
    ZolvaAppController* controller = GetAppController();
    ZolvaDisplaySurfaceGLES* surface = controller ? controller->mainDisplay()->surfaceGLES() : nullptr;
    // The system framebuffer can only be read with its context current, so a missing surface or a
    // context that cannot be made current ends the attempt.
    if (!surface || !surface->systemFramebuffer || !surface->context || !surface->context->MakeCurrent())
        return false;
    ZolvaBindFramebufferGLES(1, surface->systemFramebuffer);
    RequestScreenshot(path, 1);
    // Uses the system size, so the picture has the display's resolution even when rendering runs
    // at a lower one.
    CaptureScreenshotIfRequested(0, 0, static_cast<int>(surface->systemWidth), static_cast<int>(surface->systemHeight));
    return StopScreenshotWriter();
}

int ZolvaDisplayCount()
{
    return DisplayManager::Instance().displayCount();
}

int ZolvaDisplayAvailable(UIScreen* screen)
{
    return DisplayManager::Instance().displayAvailable(screen) ? 1 : 0;
}

// Brings a display to the point where its surface can be used, and returns early when it already
// is. The main display must have its view by now, because createView refuses the main screen.
void ZolvaEnsureDisplayInitialized(DisplayConnection* display)
{
    if (!display->view())
        display->createView(true);
    const ZolvaDisplaySurfaceBase* surface = display->surface();
    const bool metal = ZolvaSelectedRenderingAPI() == apiMetal;
    // A surface object alone is not enough: it also needs its layer under Metal or its system
    // framebuffer under OpenGL ES.
    if (surface && (metal ? display->surfaceMTL()->layer != nullptr : display->surfaceGLES()->systemFramebuffer != 0))
        return;
    ScopedGraphicsContext scope;
    RenderingSurfaceParams params{};
    // -1 selects the display's own pixel size.
    params.renderWidth = -1;
    params.renderHeight = -1;
    params.noDepthStencil = ZolvaDepthStencilDisabled();
    display->recreateSurface(params);
    // The display may be asked for mid-frame: it gets a drawable of its own for this frame. The
    // main display keeps the one it is being rendered into.
    if (metal)
        FrameStartMTL(display->surfaceMTL());
    else if (GLESContext* context = ZolvaMainDisplayContextGLES())
        context->MakeCurrent();
}

// For an unknown screen the out parameters are left untouched, so callers should set them
// beforehand.
void ZolvaDisplaySystemResolution(UIScreen* screen, int* width, int* height)
{
    DisplayConnection* display = DisplayManager::Instance().display(screen);
    if (!display)
        return;
    ZolvaEnsureDisplayInitialized(display);
    *width = static_cast<int>(display->surface()->systemWidth);
    *height = static_cast<int>(display->surface()->systemHeight);
}

void ZolvaDisplayRenderingSurfaces(UIScreen* screen, void** colorSurface, void** depthSurface)
{
    DisplayConnection* display = DisplayManager::Instance().display(screen);
    if (!display)
        return;
    ZolvaEnsureDisplayInitialized(display);
    // Either pointer may be null when the caller wants only one of the surfaces.
    if (colorSurface)
        *colorSurface = display->surface()->renderColorSurface;
    if (depthSurface)
        *depthSurface = display->surface()->renderDepthSurface;
}

void ZolvaSetDisplayRenderingResolution(UIScreen* screen, int width, int height)
{
    DisplayConnection* display = DisplayManager::Instance().display(screen);
    if (!display)
        return;
    ZolvaEnsureDisplayInitialized(display);
    // The main screen's size goes through the engine's own request; another display keeps the
    // request until its next present.
    if (screen->isMain())
        ZolvaRequestScreenResolution(static_cast<unsigned>(width), static_cast<unsigned>(height));
    else
        display->requestRenderingResolution(width, height);
}

// Null until the main display has a surface. Once that surface is a Metal one, surfaceGLES
// asserts, so this is for OpenGL ES only.
GLESContext* ZolvaMainDisplayContextGLES()
{
    const DisplayConnection* main = DisplayManager::Instance().mainDisplay();
    const ZolvaDisplaySurfaceGLES* surface = main ? main->surfaceGLES() : nullptr;
    return surface ? surface->context : nullptr;
}

GLESContext* ZolvaContextForThreadGLES()
{
    return ZolvaMainDisplayContextGLES();
}

void ZolvaStartFrameRendering()
{
    DisplayManager::Instance().startFrameRendering();
}

void ZolvaSetBlitTextureSource(LowerResBlitTexture* texture, int32_t api, void* nativeTexture, int width, int height)
{
    texture->SetSize(width, height);
    // Metal gets a negative texel height, which marks the image as upside down: 640 x 960 gives
    // 1/640 and -1/960. Both sizes must be nonzero.
    const float flip = api == apiMetal ? -1.0f : 1.0f;
    texture->SetTexelSize(1.0f / static_cast<float>(width), flip / static_cast<float>(height));
    const TextureID textureID = texture->GetTextureID();
    if (api == apiMetal)
    {
        // Without a graphics device the size is still set, but no native texture is registered.
        if (IsGfxDevice())
            GetRealGfxDevice().RegisterNativeTexture(textureID, nativeTexture);
        return;
    }
    TextureIdMap* map = GetTextureIdMap();
    if (!map)
        return;
    TextureIdMap::Bucket* entry = map->Find(textureID);
    // A known texture only has its native value swapped; the map grows and gains an entry only for
    // a new ID.
    if (entry != map->End())
    {
        entry->value = nativeTexture;
        return;
    }
    map->Resize(1, TextureIdMap::kMinimumBuckets);
    map->Insert(textureID, nativeTexture);
}
