/*
 * Keeps one process-wide table of texture format callbacks, constant-initialized so it exists
 * before dynamic initializers run; the setter installs into it.
 */
#include "Runtime/GraphicsDevice/TextureFormatServices.h"

namespace
{
constinit HookTable<TextureFormatServices> s_Services;
}

void SetTextureFormatServices(const TextureFormatServices& services)
{
    s_Services.Set(services);
}

const TextureFormatServices& GetTextureFormatServices()
{
    return s_Services.Get();
}

const HookTable<TextureFormatServices>& GetTextureFormatServicesTable()
{
    return s_Services;
}
