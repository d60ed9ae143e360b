#include "Classes/Display/DisplayManager.h"

#include <GLES3/gl3.h>
#include <cmath>


#include "Classes/Display/GlesHelper.h"
#include "Classes/PlayerInterface/EngineCalls.h"
#include "Classes/UI/ZolvaView.h"
#include "Classes/ZolvaAppController.h"
#include "Platform/Foundation/NotificationCenter.h"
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
    m_ScreenWidth = bounds.size.width * screen->scale();
    m_ScreenHeight = bounds.size.height * screen->scale();
}

DisplayConnection::~DisplayConnection()
{
    if (!m_Surface)
        return;
    FreeSystemBufferGLES(m_Surface.get());
    FreeRenderBufferGLES(m_Surface.get());
    FreeDepthBufferGLES(m_Surface.get());
    FreeEngineSurfacesGLES(m_Surface.get());
}

ZolvaDisplaySurfaceBase* DisplayConnection::surface() const
{
    return m_Surface.get();
}

ZolvaDisplaySurfaceGLES* DisplayConnection::surfaceGLES() const
{
    return m_Surface.get();
}

void DisplayConnection::createWithWindow(UIWindow* window, UIView* view)
{
    m_Window = window;
    m_View = view;
    const double scale = view->contentScaleFactor();
    m_ScreenWidth = std::round(static_cast<float>(view->bounds().size.width)) * scale;
    m_ScreenHeight = std::round(static_cast<float>(view->bounds().size.height)) * scale;
}

void DisplayConnection::createView(bool useForRendering, bool show)
{
    if (m_Screen->isMain())
        PlatformAssertionFailure(kFile, "DisplayConnection for mainScreen should be created with createWithWindow:andView:");
    if (m_View)
        return;
    const CGRect bounds = m_Screen->bounds();
    m_OwnWindow = std::make_shared<UIWindow>(bounds);
    m_OwnWindow->setScreen(m_Screen);
    if (useForRendering)
        m_OwnView = std::make_shared<ZolvaRenderingView>(bounds);
    else
        m_OwnView = std::make_shared<UIView>(bounds);
    m_OwnView->setContentScaleFactor(ZolvaScreenScale(m_Screen));
    createWithWindow(m_OwnWindow.get(), m_OwnView.get());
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
    m_Window->setScreen(show ? m_Screen : nullptr);
}

void DisplayConnection::initRendering()
{
    if (m_Surface)
        return;
    m_Surface = std::make_unique<ZolvaDisplaySurfaceGLES>();
    *m_Surface = ZolvaDisplaySurfaceGLES{};
    m_Surface->context = ZolvaGetMainGLESContext();
    m_Surface->api = ZolvaSelectedRenderingAPI();
}
bool DisplayConnection::recreateSurface(const RenderingSurfaceParams& p)
{
    initRendering();
    ZolvaDisplaySurfaceGLES& s = *m_Surface;
    const double scale = ZolvaScreenScale(m_Screen);
    const double width = m_View ? m_View->bounds().size.width * scale : 0;
    const double height = m_View ? m_View->bounds().size.height * scale : 0;
    m_ScreenWidth = width;
    m_ScreenHeight = height;

    const bool systemChanged = static_cast<double>(s.systemWidth) != width || static_cast<double>(s.systemHeight) != height;
    const bool msaaChanged = IsMultisampleSupported() && s.msaaSamples != p.msaaSamples;
    bool remakeColor = (p.renderWidth > 0 && static_cast<uint32_t>(p.renderWidth) != s.renderWidth) ||
                       (p.renderHeight > 0 && static_cast<uint32_t>(p.renderHeight) != s.renderHeight) ||
                       (p.renderWidth <= 0 && s.renderWidth != s.systemWidth) ||
                       (p.renderHeight <= 0 && s.renderHeight != s.systemHeight) || systemChanged;
    bool remakeDepth = remakeColor;
    if (!remakeColor)
    {
        remakeColor = msaaChanged || s.useCVTextureCache != p.useCVTextureCache;
        remakeDepth = msaaChanged || s.noDepthStencil != p.noDepthStencil;
    }

    s.noDepthStencil = p.noDepthStencil;
    s.systemWidth = static_cast<uint32_t>(width);
    s.systemHeight = static_cast<uint32_t>(height);
    s.renderWidth = p.renderWidth > 0 ? static_cast<uint32_t>(p.renderWidth) : s.systemWidth;
    s.renderHeight = p.renderHeight > 0 ? static_cast<uint32_t>(p.renderHeight) : s.systemHeight;
    s.msaaSamples = IsMultisampleSupported() ? p.msaaSamples : 0;
    s.useCVTextureCache = p.useCVTextureCache;
    s.srgb = p.srgb;

    const bool remakeSystem = systemChanged || s.systemFramebuffer == 0;
    if (remakeSystem)
        MakeSystemBufferGLES(&s);
    if (remakeColor)
        MakeRenderBufferGLES(&s);
    if (remakeDepth)
        MakeDepthBufferGLES(&s);
    if (!CheckFramebufferGLES(&s))
        return false;
    // A new depth buffer needs its wrapper too, or the engine keeps the deleted one.
    if (remakeColor || remakeSystem || remakeDepth)
        WrapEngineSurfacesGLES(&s);
    return true;
}

void DisplayConnection::present()
{
    if (!m_Surface)
        return;
    PreparePresentGLES(m_Surface.get());
    PresentFrameGLES(m_Surface.get());
    ++m_PresentCount;
    if (m_NeedRecreateSurface)
    {
        RenderingSurfaceParams params{};
        params.msaaSamples = m_Surface->msaaSamples;
        params.renderWidth = static_cast<int32_t>(m_RequestedWidth);
        params.renderHeight = static_cast<int32_t>(m_RequestedHeight);
        params.noDepthStencil = m_Surface->noDepthStencil;
        params.useCVTextureCache = m_Surface->cvTextureCache != nullptr;
        params.srgb = m_Surface->srgb;
        recreateSurface(params);
        m_NeedRecreateSurface = false;
        m_RequestedWidth = m_Surface->renderWidth;
        m_RequestedHeight = m_Surface->renderHeight;
    }
}

void DisplayConnection::requestRenderingResolution(double width, double height)
{
    m_RequestedWidth = width;
    m_RequestedHeight = height;
    m_NeedRecreateSurface = true;
}

void DisplayManager::Initialize()
{
    if (s_Manager)
    {
        PlatformAssertionFailure(kFile, "[DisplayManager Initialize] called after creating handler");
        return;
    }
    s_Manager = std::make_unique<DisplayManager>();
}

DisplayManager& DisplayManager::Instance()
{
    if (!s_Manager)
        s_Manager = std::make_unique<DisplayManager>();
    return *s_Manager;
}

void DisplayManager::Destroy()
{
    s_Manager.reset();
}

DisplayManager::DisplayManager()
{
    NotificationCenter& center = NotificationCenter::Default();
    center.AddObserver(this, UIScreenDidConnectNotification,
                       [this](const Notification& n) { screenDidConnect(static_cast<UIScreen*>(const_cast<void*>(n.object))); });
    center.AddObserver(this, UIScreenDidDisconnectNotification, [this](const Notification& n) {
        screenDidDisconnect(static_cast<UIScreen*>(const_cast<void*>(n.object)));
    });
    for (UIScreen* screen : UIScreen::screens())
        registerScreen(screen);
    m_Main = display(&UIScreen::mainScreen());
}

DisplayManager::~DisplayManager()
{
    NotificationCenter::Default().RemoveObserver(this);
}

void DisplayManager::registerScreen(UIScreen* screen)
{
    m_Displays[screen] = std::make_unique<DisplayConnection>(screen);
    if (screen->isMain())
        m_Main = m_Displays[screen].get();
}

DisplayConnection* DisplayManager::display(UIScreen* screen) const
{
    const auto it = m_Displays.find(screen);
    return it != m_Displays.end() ? it->second.get() : nullptr;
}

void DisplayManager::enumerateDisplays(const std::function<void(DisplayConnection*)>& block) const
{
    for (const auto& [screen, connection] : m_Displays)
    {
        if (connection->surface())
            block(connection.get());
    }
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
    registerScreen(screen);
    updateDisplayListInZolva();
}

void DisplayManager::screenDidDisconnect(UIScreen* screen)
{
    const auto it = m_Displays.find(screen);
    if (it == m_Displays.end())
        return;
    // Cameras that render into the screen's surfaces would go back to the back buffer here;
    // no camera targets a display surface in this engine yet.
    if (it->second->surface())
        glFinish();
    m_Displays.erase(it);
    updateDisplayListInZolva();
}

bool ZolvaWriteLastFrame(const char* path)
{
    ZolvaAppController* controller = GetAppController();
    ZolvaDisplaySurfaceGLES* surface = controller ? controller->mainDisplay()->surfaceGLES() : nullptr;
    if (!surface || !surface->systemFramebuffer || !surface->context || !surface->context->MakeCurrent())
        return false;
    ZolvaBindFramebufferGLES(1, surface->systemFramebuffer);
    RequestScreenshot(path, 1);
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

void ZolvaEnsureDisplayInitialized(DisplayConnection* display)
{
    if (!display->view())
        display->createView(true);
    const ZolvaDisplaySurfaceGLES* surface = display->surfaceGLES();
    if (surface && surface->systemFramebuffer)
        return;
    RenderingSurfaceParams params{};
    params.renderWidth = -1;
    params.renderHeight = -1;
    params.noDepthStencil = ZolvaDepthStencilDisabled();
    display->recreateSurface(params);
    if (GLESContext* context = ZolvaMainDisplayContextGLES())
        context->MakeCurrent();
}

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
    if (screen->isMain())
        ZolvaRequestScreenResolution(static_cast<unsigned>(width), static_cast<unsigned>(height));
    else
        display->requestRenderingResolution(width, height);
}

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
    const float flip = api == apiMetal ? -1.0f : 1.0f;
    texture->SetTexelSize(1.0f / static_cast<float>(width), flip / static_cast<float>(height));
    const TextureID textureID = texture->GetTextureID();
    if (api == apiMetal)
    {
        if (IsGfxDevice())
            GetRealGfxDevice().RegisterNativeTexture(textureID, nativeTexture);
        return;
    }
    TextureIdMap* map = GetTextureIdMap();
    if (!map)
        return;
    TextureIdMap::Bucket* entry = map->Find(textureID);
    if (entry != map->End())
    {
        entry->value = nativeTexture;
        return;
    }
    map->Resize(1, TextureIdMap::kMinimumBuckets);
    map->Insert(textureID, nativeTexture);
}
