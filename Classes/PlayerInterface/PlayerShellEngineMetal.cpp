// The player engine's Metal entries: the display surfaces are the Metal device's records, and the
// frame, its command buffer and the final copy are the device's.

#include <algorithm>

#include "Classes/Display/MetalHelper.h"
#include "Classes/PlayerInterface/PlayerShellEngine.h"
#include "Classes/ZolvaAppController.h"
#include "Platform/Metal/Metal.h"
#include "Runtime/GraphicsDevice/GLES/RenderSurfaceGLES.h"
#include "Runtime/GraphicsDevice/Metal/GfxDeviceMetal.h"

namespace
{
RenderSurfaceMetal* Record(void* surface)
{
    return static_cast<RenderSurfaceMetal*>(surface);
}

// A record (the given one, or a new one) with the description's fields; its texture ID stays,
// so that the final copy keeps one ID for the display's texture.
RenderSurfaceMetal* Fill(void* surface, bool colour, const RenderSurfaceDesc& desc, uint32_t flags)
{
    RenderSurfaceMetal* record = surface ? Record(surface) : new RenderSurfaceMetal();
    const uint64_t id = record->textureID;
    static_cast<RenderSurfaceBase&>(*record) = RenderSurfaceBase();
    record->textureID = id;
    record->width = desc.width;
    record->height = desc.height;
    record->depth = desc.depth;
    record->samples = std::clamp(desc.samples, 1, 4);
    record->flags = flags;
    record->colorSurface = colour;
    record->backBuffer = desc.backBuffer;
    return record;
}
} // namespace

void PlayerShellEngine::StartFrameOnSurfaces(void* colorSurface, void* depthSurface)
{
    if (ZolvaSelectedRenderingAPI() != apiMetal)
    {
        ShellEngine::StartFrameOnSurfaces(colorSurface, depthSurface);
        return;
    }
    // The device's first BeginFrame of the frame starts the displays' frame and fetches them.
    GfxDeviceMetal::BeginFrameMetal(Record(colorSurface), Record(depthSurface));
}

void* PlayerShellEngine::CreateExternalColorSurfaceMTL(void* surface, const std::shared_ptr<MTLTexture>& texture,
                                                       const std::shared_ptr<MTLTexture>& resolveTexture,
                                                       const RenderSurfaceDesc& desc)
{
    RenderSurfaceMetal* record = Fill(surface, true, desc, 0);
    record->texture = texture;
    record->secondaryTexture = resolveTexture;
    return record;
}

void* PlayerShellEngine::CreateExternalDepthSurfaceMTL(void* surface, const std::shared_ptr<MTLTexture>& depthTexture,
                                                       const std::shared_ptr<MTLTexture>& stencilTexture,
                                                       const RenderSurfaceDesc& desc)
{
    RenderSurfaceMetal* record = Fill(surface, false, desc, 0);
    record->texture = depthTexture;
    record->secondaryTexture = stencilTexture;
    return record;
}

void* PlayerShellEngine::CreateDummySurfaceMTL(void* surface, bool colour, const RenderSurfaceDesc& desc)
{
    // Storage-less: a reused record keeps its textures until a frame start points it elsewhere.
    return Fill(surface, colour, desc, kSurfaceNoStorage);
}

void PlayerShellEngine::DestroyExternalSurfaceMTL(void* surface)
{
    RenderSurfaceMetal* record = Record(surface);
    if (!record)
        return;
    if (record->textureID != 0)
        GfxDeviceMetal::UnregisterTextureMetal(TextureID(record->textureID));
    delete record;
}

void PlayerShellEngine::SetReadSurfacesMTL(void* colorSurface, void* depthSurface)
{
    GfxDeviceMetal::SetBackBufferMetal(Record(colorSurface), Record(depthSurface));
}

MTLCommandBuffer* PlayerShellEngine::CurrentCommandBufferMetal()
{
    return GfxDeviceMetal::GetCurrentCommandBufferMetal();
}

std::shared_ptr<MTLCommandBuffer> PlayerShellEngine::EndFrameMetal()
{
    return GfxDeviceMetal::EndFrameMetal();
}

bool PlayerShellEngine::FinalBlitMetal(FinalBlitStateMetal& state, const std::shared_ptr<MTLDevice>& device,
                                       void* sourceSurface, void* destinationSurface)
{
    RenderSurfaceMetal* source = Record(sourceSurface);
    if (!source || !GfxDeviceMetal::FinalBlitMetal(state, device, Record(destinationSurface)))
        return false;
    // A multisampled source is read from the texture it was resolved into.
    const std::shared_ptr<MTLTexture>& texture = source->secondaryTexture ? source->secondaryTexture : source->texture;
    if (!texture)
        return false;
    if (source->textureID == 0)
        source->textureID = GetGfxDevice().CreateTextureID();
    GfxDeviceMetal::RegisterNativeTextureMetal(TextureID(source->textureID), texture);
    GfxDeviceMetal::FinalBlitDrawMetal(state, device, TextureID(source->textureID));
    return true;
}
