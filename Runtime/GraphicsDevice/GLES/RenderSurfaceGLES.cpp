/*
 * Builds and frees the records that describe render targets, and keeps the map from attachment
 * sets to framebuffer names. A colour or depth request is first turned into a GL format;
 * CreateSurfaceGLES then fills a zeroed record and gives it a texture, a renderbuffer or no
 * storage. Dummy and external surfaces start from the same zeroed records but allocate no GL
 * storage. The map is keyed by record addresses, so a record must leave it before being freed.
 * Creating storage issues GL calls and rebinds texture unit 0.
 */
#include "Runtime/GraphicsDevice/GLES/RenderSurfaceGLES.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <tuple>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GraphicsDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GraphicsDevice/GLES/TextureFormatsGLES.h"
#include "Runtime/GraphicsDevice/GLES/TextureGLES.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"

namespace
{
// Callers must read whatever they want to keep from a reused record before this call. Because the
// record is cleared bytewise, all-zero bytes have to be a valid state for every field added to it.
RenderSurfaceGLES* ClearedRecord(RenderSurfaceGLES* surface)
{
    if (surface == nullptr)
        surface = ZOLVA_NEW(RenderSurfaceGLES, kMemGfxDevice)();
    memset(static_cast<void*>(surface), 0, sizeof(RenderSurfaceGLES));
    return surface;
}
}

// The engine format is the index into the table, so the order of entries matters. A 0 entry and an
// index outside 0 to 21 give the same answer: no colour format.
GLenum RenderTextureFormatToGLES(int format)
{
    static const GLenum kFormats[] = {GL_RGBA8, 0, GL_RGBA16F, 0, GL_RGB565, GL_RGBA4,
                                      GL_RGB5_A1, 0, GL_RGB10_A2, GL_R11F_G11F_B10F, 0, GL_RGBA32F,
                                      GL_RG32F, GL_RG16F, GL_R32F, GL_R16F, GL_R8, GL_RGBA32I,
                                      GL_RG32I, GL_R32I, GL_BGRA8_EXT, 0};
    // Ties the literal 22 in the range check below to the table's length; a new entry needs both
    // changed.
    static_assert(sizeof(kFormats) / sizeof(kFormats[0]) == 22);
    return format >= 0 && format < 22 ? kFormats[format] : 0;
}

// The listed cases return the table index used by RenderTextureFormatToGLES, so GL_RG16F and 13
// map to each other. GL_RGBA8 has no case because the default's 0 is also its index; a result of 0
// therefore does not tell it from an unmatched format.
int RenderTextureFormatFromGLES(GLenum internalFormat)
{
    switch (internalFormat)
    {
        case GL_RGBA4:
            return 5;
        case GL_RGB5_A1:
            return 6;
        case GL_RGB10_A2:
            return 8;
        case GL_RGB565:
            return 4;
        case GL_RGBA32F:
            return 11;
        case GL_RGBA16F:
            return 2;
        case GL_R8:
            return 16;
        case GL_R16F:
            return 15;
        case GL_R32F:
            return 14;
        case GL_RG16F:
            return 13;
        case GL_RG32F:
            return 12;
        case GL_R32I:
            return 19;
        case GL_RG32I:
            return 18;
        case GL_RGBA32I:
            return 17;
        case GL_BGRA8_EXT:
            return 20;
        default:
            return 0;
    }
}

GLenum DepthFormatGLES(int depthFormat)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (depthFormat == 0)
        return 0;
    // With neither stencil nor 24-bit depth available, format 2 falls through to the 16-bit choice
    // below.
    if (depthFormat == 2)
    {
        if (caps.hasStencil)
            return GL_DEPTH24_STENCIL8;
        if (caps.gles.hasDepth24)
            return GL_DEPTH_COMPONENT24;
    }
    return caps.gles.hasDepthNonlinearNV ? GL_DEPTH_COMPONENT16_NONLINEAR_NV : GL_DEPTH_COMPONENT16;
}

namespace
{
// Defines the levels of a render texture bound on unit 0 (no data).
void AllocateTextureLevelsGLES(ApiGLES& api, int dimension, GLenum internalFormat, int width, int height, int depth,
                               bool mips, int samples)
{
    const int levels = mips ? MipCountGLES(width, height, 1) : 1;
    const GLenum target = api.GetTranslate().TextureTarget(dimension);
    // Texture storage defines all levels in one call, so this path returns before the per-image
    // definitions and the mipmap generation.
    if (UsesTextureStorageGLES(api, internalFormat))
    {
        AllocateTextureStorageGLES(api, dimension, internalFormat, width, height, depth, levels);
        return;
    }
    const GLint imageFormat = ImageInternalFormatGLES(internalFormat);
    const GLenum external = ExternalFormatGLES(internalFormat);
    const GLenum type = ComponentTypeGLES(internalFormat);
    if (dimension == kTexDimCube)
    {
        // The six cube face targets are consecutive enum values, so POSITIVE_X + 0 to 5 visits
        // them all. A cube needs every face defined at the same size to be complete.
        for (GLenum face = 0; face < 6; ++face)
            api.gl.glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, imageFormat, width, height, 0, external, type,
                                nullptr);
    }
    else if (dimension == kTexDim3D)
    {
        if (api.gl.glTexImage3D != nullptr)
            api.gl.glTexImage3D(target, 0, imageFormat, width, height, depth, 0, external, type, nullptr);
    }
    else if (samples > 1 && GetGraphicsCaps().gles.hasMultisampleTextures && api.gl.glTexStorage2DMultisample != nullptr)
        api.gl.glTexStorage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, samples, internalFormat, width, height, GL_TRUE);
    else
        api.gl.glTexImage2D(target, 0, imageFormat, width, height, 0, external, type, nullptr);
    // The image calls above define level 0 only; generating mipmaps is what brings the remaining
    // levels into being.
    if (mips)
        api.gl.glGenerateMipmap(target);
}

RenderSurfaceGLES* CreateSurfaceGLES(GfxDeviceGLES& device, bool colour, GLenum format, TextureID textureID,
                                     int dimension, uint32_t flags, const RenderSurfaceSize& size)
{
    if (flags & kSurfaceNoStorage)
    {
        const RenderSurfaceDesc desc{size.width, size.height, size.depth, 1, false};
        return CreateDummyRenderSurfaceGLES(nullptr, colour, desc);
    }
    RenderSurfaceGLES* surface = ClearedRecord(nullptr);
    surface->textureID = textureID;
    surface->width = size.width;
    surface->height = size.height;
    surface->depth = std::max(1, size.depth);
    // Clamps the request to the device: 8 samples with a maximum of 4 give 4, and a request of 0
    // gives 1.
    surface->samples = std::max(1, std::min(size.samples, GetGraphicsCaps().gles.maxSamples));
    surface->flags = flags;
    surface->colorSurface = colour;
    surface->dimension = dimension;
    // An sRGB colour surface takes the device's sRGB format in place of whichever format was
    // requested. Depth surfaces ignore the flag.
    surface->format = colour && (flags & kSurfaceSRGB) && GetGraphicsCaps().gles.srgbAlphaFormat != 0
                          ? GLenum(GetGraphicsCaps().gles.srgbAlphaFormat)
                          : format;
    // A format without a GL equivalent still returns a record, with no storage allocated and
    // renderbuffer 0. A non-null result is therefore no proof that there is something to render
    // to.
    if (surface->format == 0)
        return surface;

    ApiGLES& api = device.GetApi();
    if (textureID != 0)
    {
        const GLuint texture = device.EnsureTextureName(textureID, dimension);
        // The allocation and parameter calls below act on whatever texture is bound, so the bind
        // has to come first.
        device.BindTexture(texture, dimension, 0, 4);
        AllocateTextureLevelsGLES(api, dimension, surface->format, surface->width, surface->height, surface->depth,
                                  (flags & kSurfaceMipMaps) != 0, surface->samples);
        if (dimension == kTexDim2D)
            api.SetTextureSampling(dimension, 1, 1, 1, (flags & kSurfaceMipMaps) != 0);
        const GraphicsCaps& caps = GetGraphicsCaps();
        if (!colour && (flags & kSurfaceShadowMap) && (surface->samples < 2 || caps.gles.hasMultisampleTextures))
        {
            const GLenum target = api.GetTranslate().TextureTarget(dimension);
            // Turns sampling into a depth comparison for shadow samplers: with GL_LEQUAL, a
            // reference of 0.4 passes against a stored 0.5 and 0.6 fails.
            api.gl.glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
            api.gl.glTexParameteri(target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        }
    }
    else
        surface->renderbuffer = api.CreateRenderbuffer(surface->samples, surface->format, surface->width, surface->height);
    return surface;
}
}

RenderSurfaceGLES* CreateColorSurfaceGLES(GfxDeviceGLES& device, int format, TextureID textureID, int dimension,
                                          uint32_t flags, const RenderSurfaceSize& size)
{
    return CreateSurfaceGLES(device, true, RenderTextureFormatToGLES(format), textureID, dimension, flags, size);
}

RenderSurfaceGLES* CreateDepthSurfaceGLES(GfxDeviceGLES& device, int depthFormat, TextureID textureID, int dimension,
                                          uint32_t flags, const RenderSurfaceSize& size)
{
    return CreateSurfaceGLES(device, false, DepthFormatGLES(depthFormat), textureID, dimension, flags, size);
}

// Clearing leaves the texture ID, renderbuffer and format at 0. Depth and samples are set to 1
// whatever the description says, and a reused record loses its earlier flags.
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
    // The inner maximum covers a device limit of 0, which would otherwise pull the count down to
    // 0; the outer one covers a description with 0 samples.
    surface->samples = std::max(1, std::min(desc.samples, std::max(1, GetGraphicsCaps().gles.maxSamples)));
    surface->colorSurface = colour;
    surface->backBuffer = desc.backBuffer;
    surface->format = format;
    surface->dimension = 2;
    surface->renderbuffer = renderbuffer;
    if (texture != 0)
    {
        surface->textureID = textureID != 0 ? textureID : device.CreateTextureID();
        // The table stores native textures as pointers, so the GL name itself is carried in the
        // pointer value; it is not an address to dereference.
        device.RegisterNativeTexture(surface->textureID, reinterpret_cast<void*>(uintptr_t(texture)));
    }
    else if (textureID != 0)
        device.UnregisterNativeTexture(textureID);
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
        // This must come before the delete. Set-ups are compared by address, and a new record
        // allocated at the freed address would otherwise match an old framebuffer.
        device->GetFramebuffers().ForgetExternalSurface(surface);
    }
    ZOLVA_DELETE(surface, kMemGfxDevice);
}

void InitFramebufferSetupGLES(FramebufferSetupGLES& setup, RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    memset(&setup, 0, sizeof(setup));
    setup.color[0] = color;
    setup.colorCount = color != nullptr ? 1 : 0;
    setup.depth = depth;
    // Cube faces count from 0, so -1 is needed to say that no face is selected.
    setup.cubeFace = -1;
}

// Load actions are left out on purpose of identity: set-ups that differ only there share a
// framebuffer. A field added to the set-up has to be compared here if it changes the attachments.
bool FramebufferCacheGLES::SetupLess::operator()(const FramebufferSetupGLES& a, const FramebufferSetupGLES& b) const
{
    if (a.colorCount != b.colorCount)
        return a.colorCount < b.colorCount;
    // The built-in < gives no guaranteed order for pointers to unrelated objects; std::less does,
    // and the map depends on it.
    const std::less<const RenderSurfaceBase*> less;
    // Slots past colorCount are never looked at, so leftover pointers there do not matter. The
    // count must stay within the array's 8 entries.
    for (int i = 0; i < a.colorCount; ++i)
    {
        if (a.color[i] != b.color[i])
            return less(a.color[i], b.color[i]);
    }
    if (a.depth != b.depth)
        return less(a.depth, b.depth);
    // The level decides before the face: (0, -1) comes before (0, 2), which comes before (1, -1).
    return std::tie(a.mipLevel, a.cubeFace) < std::tie(b.mipLevel, b.cubeFace);
}

void FramebufferCacheGLES::SetFramebufferName(const FramebufferSetupGLES& setup, GLuint framebuffer)
{
    // Replacing a name keeps the key already in the map, including the load actions it was first
    // stored with.
    m_Framebuffers[setup] = framebuffer;
}

bool FramebufferCacheGLES::FindFramebufferName(const FramebufferSetupGLES& setup, GLuint& framebuffer) const
{
    const auto it = m_Framebuffers.find(setup);
    if (it == m_Framebuffers.end())
        return false;
    // The output is written only on a hit; on a miss the caller's variable keeps its old value.
    framebuffer = it->second;
    return true;
}

namespace
{
// A null surface matches every set-up without a depth surface, so callers should pass a real
// record.
bool SetupUses(const FramebufferSetupGLES& setup, const RenderSurfaceBase* surface)
{
    return setup.depth == surface ||
           std::find(setup.color, setup.color + setup.colorCount, surface) != setup.color + setup.colorCount;
}
}

// Drops the names without deleting any framebuffer. A caller that needs the names must fetch them
// with SetupsUsing first.
void FramebufferCacheGLES::Forget(const RenderSurfaceBase* surface)
{
    std::erase_if(m_Framebuffers, [surface](const auto& entry) { return SetupUses(entry.first, surface); });
}

std::vector<std::pair<FramebufferSetupGLES, GLuint>> FramebufferCacheGLES::SetupsUsing(
    const RenderSurfaceBase* surface) const
{
    // The entries are copied, so the list stays valid when the caller then forgets the surface.
    std::vector<std::pair<FramebufferSetupGLES, GLuint>> found;
    for (const auto& entry : m_Framebuffers)
    {
        if (SetupUses(entry.first, surface))
            found.push_back(entry);
    }
    return found;
}
