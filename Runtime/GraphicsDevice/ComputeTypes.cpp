/*
 * Keeps one process-wide lookup callback and forwards render-texture format queries to it,
 * answering -1 while none is installed.
 */
#include "Runtime/GraphicsDevice/ComputeTypes.h"

namespace
{
RenderTextureFormatLookup g_RenderTextureFormatLookup = nullptr;
}

void SetRenderTextureFormatLookup(RenderTextureFormatLookup lookup)
{
    g_RenderTextureFormatLookup = lookup;
}

int LookupRenderTextureFormat(TextureID texture)
{
    return g_RenderTextureFormatLookup != nullptr ? g_RenderTextureFormatLookup(texture) : -1;
}
