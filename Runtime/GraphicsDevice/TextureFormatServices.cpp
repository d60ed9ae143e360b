#include "Runtime/GraphicsDevice/TextureFormatServices.h"

namespace
{
TextureFormatServices s_Services;
bool s_Installed = false;
}

void SetTextureFormatServices(const TextureFormatServices* services)
{
    s_Installed = services != nullptr;
    if (services != nullptr)
        s_Services = *services;
}

const TextureFormatServices* GetTextureFormatServices()
{
    return s_Installed ? &s_Services : nullptr;
}
