/*
 * Holds the one installed table of camera and render-loop services, and derives the screenshot
 * hooks from it on each installation, so an entry missing from a new table also clears its hook.
 */
#include "Runtime/Textures/RenderManagerServices.h"

#include "Runtime/Player/iOS/Screenshot.h"
#include "Runtime/Textures/SuperSizeScreenshot.h"

namespace
{
constinit HookTable<RenderManagerServices> s_Services;

// Looks the entry up at call time, so the hook follows the table.
void WindowRect(float rect[4])
{
    s_Services.Get().getWindowRect(rect);
}
}

void SetRenderManagerServices(const RenderManagerServices& services)
{
    s_Services.Set(services);
    ScreenshotRenderHooks hooks;
    if (s_Services.IsSet(&RenderManagerServices::getWindowRect))
        hooks.getWindowRect = &WindowRect;
    if (s_Services.IsSet(&RenderManagerServices::getCameras))
        hooks.captureSuperSize = &CaptureSuperSizeScreenshot;
    SetScreenshotRenderHooks(hooks);
}

const RenderManagerServices& GetRenderManagerServices()
{
    return s_Services.Get();
}

const HookTable<RenderManagerServices>& GetRenderManagerServicesTable()
{
    return s_Services;
}
