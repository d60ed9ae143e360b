/*
 * Holds the process-wide table of renderer services, constant-initialised so that it is ready
 * before dynamic static constructors run.
 */
#include "Runtime/Meshes/RendererServices.h"

namespace
{
constinit HookTable<RendererServices> s_Services;
}

void SetRendererServices(const RendererServices& services)
{
    s_Services.Set(services);
}

const RendererServices& GetRendererServices()
{
    return s_Services.Get();
}

const HookTable<RendererServices>& GetRendererServicesTable()
{
    return s_Services;
}
