#include "Classes/Display/DisplayManager.h"

#include <cmath>

#include "Classes/PlayerInterface/EngineCalls.h"
#include "Classes/ZolvaAppController.h"
#include "Platform/UIKit/PlatformAssert.h"
#include "Platform/UIKit/UIView.h"

namespace
{
std::unique_ptr<DisplayManager> s_Manager;
bool s_MultisampleSupported = false;
}

DisplayConnection::DisplayConnection() = default;
DisplayConnection::~DisplayConnection() = default;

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
    m_Surface = std::make_unique<ZolvaDisplaySurfaceBase>();
    *m_Surface = ZolvaDisplaySurfaceBase{};
    m_Surface->api = ZolvaSelectedRenderingAPI();
}

void DisplayConnection::recreateSurface(const RenderingSurfaceParams& params)
{
    initRendering();
    const double scale = m_View ? m_View->contentScaleFactor() : 1.0;
    const uint32_t systemWidth = m_View ? static_cast<uint32_t>(m_View->bounds().size.width * scale) : 0;
    const uint32_t systemHeight = m_View ? static_cast<uint32_t>(m_View->bounds().size.height * scale) : 0;
    ZolvaDisplaySurfaceBase& s = *m_Surface;
    s.systemWidth = systemWidth;
    s.systemHeight = systemHeight;
    s.renderWidth = params.renderWidth > 0 ? static_cast<uint32_t>(params.renderWidth) : systemWidth;
    s.renderHeight = params.renderHeight > 0 ? static_cast<uint32_t>(params.renderHeight) : systemHeight;
    s.msaaSamples = IsMultisampleSupported() ? params.msaaSamples : 0;
    s.srgb = params.srgb;
    s.noDepthStencil = params.noDepthStencil;
    s.useCVTextureCache = 0;
}

void DisplayConnection::present()
{
    ++m_PresentCount;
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

bool IsMultisampleSupported()
{
    return s_MultisampleSupported;
}

void InitRenderingGLES()
{
    s_MultisampleSupported = false;
}
