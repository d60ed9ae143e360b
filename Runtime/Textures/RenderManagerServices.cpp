#include "Runtime/Textures/RenderManagerServices.h"

namespace
{
RenderManagerServices s_Services;
bool s_Installed = false;
}

void SetRenderManagerServices(const RenderManagerServices* services)
{
    s_Installed = services != nullptr;
    if (s_Installed)
        s_Services = *services;
}

const RenderManagerServices* GetRenderManagerServices()
{
    return s_Installed ? &s_Services : nullptr;
}
