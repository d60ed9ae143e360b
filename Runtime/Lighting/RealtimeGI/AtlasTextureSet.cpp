/*
 * Frees an atlas's textures in two ways: Release refuses while uses remain, DestroyTextures does
 * not look at the count. Emptied slots let either be called again.
 */
#include "Runtime/Lighting/RealtimeGI/AtlasTextureSet.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/Textures/Texture2D.h"

bool AtlasTextureSet::Release()
{
    if (GetUseCount() > 0)
    {
        ErrorString("Attempting to release atlas texture that is in use. Cannot release texture.");
        return false;
    }
    DestroyTextures();
    return true;
}

void AtlasTextureSet::DestroyTextures()
{
    for (PPtr<Texture2D>& slot : textures)
    {
        if (Texture2D* texture = slot)
            DestroySingleObject(texture);
        slot = PPtr<Texture2D>();
    }
}
