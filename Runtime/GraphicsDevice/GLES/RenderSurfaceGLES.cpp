#include "Runtime/GraphicsDevice/GLES/RenderSurfaceGLES.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <tuple>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GraphicsDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"

namespace
{
RenderSurfaceGLES* ClearedRecord(RenderSurfaceGLES* surface)
{
    if (surface == nullptr)
        surface = ZOLVA_NEW(RenderSurfaceGLES, kMemGfxDevice)();
    memset(static_cast<void*>(surface), 0, sizeof(RenderSurfaceGLES));
    return surface;
}
}

RenderSurfaceGLES* CreateDummyRenderSurfaceGLES(RenderSurfaceGLES* surface, bool colour, const RenderSurfaceDesc& desc)
{
    surface = ClearedRecord(surface);
    surface->width = desc.width;
    surface->height = desc.height;
    surface->depth = 1;
    surface->samples = 1;
    surface->colorSurface = colour;
    surface->backBuffer = desc.backBuffer;
    surface->flags = kSurfaceNoStorage;
    surface->dimension = 2;
    return surface;
}

RenderSurfaceGLES* CreateExternalRenderSurfaceGLES(GfxDeviceGLES& device, RenderSurfaceGLES* surface, bool colour,
                                                   GLuint texture, GLuint renderbuffer, GLenum format,
                                                   const RenderSurfaceDesc& desc)
{
    // A reused record keeps its texture ID, so the shell's pointers and the device's map stay
    // paired across recreations.
    const uint64_t textureID = surface != nullptr ? surface->textureID : 0;
    surface = ClearedRecord(surface);
    surface->width = desc.width;
    surface->height = desc.height;
    surface->depth = desc.depth > 0 ? desc.depth : 1;
    surface->samples = std::max(1, std::min(desc.samples, std::max(1, GetGraphicsCaps().gles.maxSamples)));
    surface->colorSurface = colour;
    surface->backBuffer = desc.backBuffer;
    surface->format = format;
    surface->dimension = 2;
    if (texture != 0)
    {
        surface->textureID = textureID != 0 ? textureID : device.CreateTextureID();
        device.RegisterNativeTexture(surface->textureID, reinterpret_cast<void*>(uintptr_t(texture)));
    }
    else
    {
        if (textureID != 0)
            device.UnregisterNativeTexture(textureID);
        surface->renderbuffer = renderbuffer;
    }
    return surface;
}

void DestroyExternalRenderSurfaceGLES(GfxDeviceGLES* device, RenderSurfaceGLES* surface)
{
    if (surface == nullptr)
        return;
    if (device != nullptr)
    {
        if (surface->textureID != 0)
            device->UnregisterNativeTexture(surface->textureID);
        device->GetFramebufferCache().Forget(surface);
    }
    ZOLVA_DELETE(surface, kMemGfxDevice);
}

void InitFramebufferSetupGLES(FramebufferSetupGLES& setup, RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    memset(&setup, 0, sizeof(setup));
    setup.color[0] = color;
    setup.colorCount = color != nullptr ? 1 : 0;
    setup.depth = depth;
    setup.cubeFace = -1;
}

bool FramebufferCacheGLES::SetupLess::operator()(const FramebufferSetupGLES& a, const FramebufferSetupGLES& b) const
{
    if (a.colorCount != b.colorCount)
        return a.colorCount < b.colorCount;
    const std::less<const RenderSurfaceBase*> less;
    for (int i = 0; i < a.colorCount; ++i)
    {
        if (a.color[i] != b.color[i])
            return less(a.color[i], b.color[i]);
    }
    if (a.depth != b.depth)
        return less(a.depth, b.depth);
    return std::tie(a.mipLevel, a.cubeFace) < std::tie(b.mipLevel, b.cubeFace);
}

void FramebufferCacheGLES::SetFramebufferName(const FramebufferSetupGLES& setup, GLuint framebuffer)
{
    m_Framebuffers[setup] = framebuffer;
}

bool FramebufferCacheGLES::FindFramebufferName(const FramebufferSetupGLES& setup, GLuint& framebuffer) const
{
    const auto it = m_Framebuffers.find(setup);
    if (it == m_Framebuffers.end())
        return false;
    framebuffer = it->second;
    return true;
}

void FramebufferCacheGLES::Forget(const RenderSurfaceBase* surface)
{
    std::erase_if(m_Framebuffers, [surface](const auto& entry) {
        const FramebufferSetupGLES& setup = entry.first;
        return setup.depth == surface ||
            std::find(setup.color, setup.color + setup.colorCount, surface) != setup.color + setup.colorCount;
    });
}
