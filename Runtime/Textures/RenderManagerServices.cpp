#include "Runtime/Textures/RenderManagerServices.h"

#include "Runtime/Player/iOS/Screenshot.h"
#include "Runtime/Textures/SuperSizeScreenshot.h"

namespace
{
RenderManagerServices s_Services;
bool s_Installed = false;

void WindowRect(float rect[4])
{
    s_Services.getWindowRect(rect);
}
}

void SetRenderManagerServices(const RenderManagerServices* services)
{
    s_Installed = services != nullptr;
    if (!s_Installed)
    {
        SetScreenshotRenderHooks(ScreenshotRenderHooks());
        return;
    }
    s_Services = *services;
    ScreenshotRenderHooks hooks;
    if (s_Services.getWindowRect)
        hooks.getWindowRect = &WindowRect;
    if (s_Services.getCameras)
        hooks.captureSuperSize = &CaptureSuperSizeScreenshot;
    SetScreenshotRenderHooks(hooks);
}

const RenderManagerServices* GetRenderManagerServices()
{
    return s_Installed ? &s_Services : nullptr;
}
