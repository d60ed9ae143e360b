#include "Classes/Display/DisplayManager.h"

#include <cmath>

#include <unistd.h>

#include "Classes/Display/GlesHelper.h"
#include "Classes/PlayerInterface/EngineCalls.h"
#include "Classes/UI/ZolvaView.h"
#include "Classes/ZolvaAppController.h"
#include "Platform/UIKit/PlatformAssert.h"
#include "Platform/UIKit/UIKitBackend.h"
#include "Platform/UIKit/UIView.h"
#include "Runtime/Player/iOS/Screenshot.h"

namespace
{
std::unique_ptr<DisplayManager> s_Manager;
}

DisplayConnection::DisplayConnection() = default;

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
    const double scale = ZolvaScreenScale();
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
        PlatformAssertionFailure("Classes/Display/DisplayManager", "[DisplayManager Initialize] called after creating handler");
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

void DisplayManager::present()
{
    if (m_Main.surface())
        m_Main.present();
}

void DisplayManager::updateDisplayListInZolva()
{
    ZolvaUpdateDisplayList();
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
    StopScreenshotWriter();
    return access(path, F_OK) == 0;
}
