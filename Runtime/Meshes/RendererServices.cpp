#include "Runtime/Meshes/RendererServices.h"

namespace
{
RendererServices s_Services;
bool s_Installed = false;
}

void SetRendererServices(const RendererServices* services)
{
    s_Installed = services != nullptr;
    s_Services = s_Installed ? *services : RendererServices();
}

const RendererServices* GetRendererServices()
{
    return s_Installed ? &s_Services : nullptr;
}
