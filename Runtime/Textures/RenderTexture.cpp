/*
 * Describes, creates, activates and destroys the device surfaces behind a render texture. The size
 * and format setters work only while no surfaces exist; Create turns their values into a colour
 * surface, a depth surface and, where the device needs one, a resolve surface. SetActive creates
 * on demand and hands the surfaces to SetActiveTargets, which switches the device over. Release
 * detaches an active texture and destroys its surfaces, after which the description can be changed
 * and Create called again. Awakened textures form a linked list that CountRenderTextures and
 * ReleaseAll walk.
 */
#include "Runtime/Textures/RenderTexture.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Textures/RenderManagerServices.h"
#include "Runtime/Textures/TempRenderTextureManager.h"
#include "Runtime/Textures/TextureFormat.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(RenderTexture)

namespace
{
// Head of a doubly linked list threaded through the objects themselves, newest first. The head's
// m_Previous is null, which is how Unlink knows to move the head.
RenderTexture* s_ListHead = nullptr;
RenderTexture::GlobalTexturePropertySetter s_GlobalTexturePropertySetter = nullptr;

// Marks the contents of the colour surfaces and the depth surface (those that exist) as not needed.
void DiscardSurfaces(std::initializer_list<RenderSurfaceBase*> colors, RenderSurfaceBase* depth)
{
    GfxDevice& device = GetGfxDevice();
    for (RenderSurfaceBase* surface : colors)
    {
        if (surface != nullptr)
            device.DiscardContents(surface);
    }
    if (depth != nullptr)
        device.DiscardContents(depth);
}

// The highest valid format, inclusive, so tables indexed by format need one entry more than this
// number.
constexpr int kRenderTextureFormatMax = 21;
// This and the next value stand for "whatever the device prefers"; ResolveDefaultFormat replaces
// them with a concrete format.
constexpr int kDefaultRTFormat = 7;
constexpr int kDefaultHDRRTFormat = 9;

int BytesPerPixel(int format)
{
    static const int kBytes[kRenderTextureFormatMax + 1] = {4, 4, 8, 4, 2, 2, 2, 4, 4, 8, 8,
                                                            16, 8, 4, 4, 2, 1, 16, 8, 4, 4, 4};
    return format >= 0 && format <= kRenderTextureFormatMax ? kBytes[format] : 0;
}

int FullMipCount(int width, int height)
{
    return CalculateMipMapCount3D(width, height, 1);
}

// Bit n of the mask stands for n samples. Mask 0x16 has bits 1, 2 and 4 set, so 4 samples pass and
// 8 do not. The limit of 32 keeps the shift defined, and the unsigned cast keeps a set top bit
// from spreading.
bool HasSampleCount(int32_t mask, int samples)
{
    return samples < 32 && ((uint32_t(mask) >> samples) & 1u) != 0;
}

bool IsLinearColorSpace()
{
    return GetActiveColorSpace() == 1;
}
}

// The ID for a sampled depth buffer is reserved here, whether or not Create will use it, and lasts
// until the destructor. It therefore stays the same when the surfaces are released and created
// again.
RenderTexture::RenderTexture(MemLabelId label)
    : Texture(label),
      m_DepthTextureID(GetUncheckedRealGfxDevice().CreateTextureID())
{
    m_TextureSettings.m_WrapMode = 1;
}

RenderTexture::~RenderTexture()
{
    if (IsGfxDevice())
        GetUncheckedRealGfxDevice().FreeTextureID(m_DepthTextureID);
}

// The object must not be in the list already: linking the current head again would make it its own
// successor, and every walk of the list would run forever.
void RenderTexture::Link()
{
    m_Previous = nullptr;
    m_Next = s_ListHead;
    if (s_ListHead != nullptr)
        s_ListHead->m_Previous = this;
    s_ListHead = this;
    m_Linked = true;
}

void RenderTexture::Unlink()
{
    if (!m_Linked)
        return;
    if (m_Previous != nullptr)
        m_Previous->m_Next = m_Next;
    else
        s_ListHead = m_Next;
    if (m_Next != nullptr)
        m_Next->m_Previous = m_Previous;
    m_Previous = m_Next = nullptr;
    m_Linked = false;
}

int RenderTexture::CountRenderTextures()
{
    int count = 0;
    for (const RenderTexture* texture = s_ListHead; texture != nullptr; texture = texture->m_Next)
        ++count;
    return count;
}

void RenderTexture::CleanupBeforeDestroy()
{
    // The surfaces go while the object is still whole, because Release may have to switch the
    // device to the back buffer first. Unlinking then keeps ReleaseAll from reaching a destroyed
    // object, and the depth ID leaves the map before the destructor frees it.
    Release();
    Unlink();
    RemoveTextureByID(m_DepthTextureID);
    Texture::CleanupBeforeDestroy();
}

void RenderTexture::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    m_Width = std::max(m_Width, 1);
    m_Height = std::max(m_Height, 1);
    m_VolumeDepth = std::max(m_VolumeDepth, 1);
    // The clamp keeps values that are not powers of two. A loaded 3 stays 3, and Create brings it
    // down to 1 unless both sample masks offer 3.
    m_AntiAliasing = std::clamp(m_AntiAliasing, 1, 8);
    if (IsDepthRTFormat(m_ColorFormat))
        m_MipMap = false;
    if (m_Dimension == kTexDimCube)
        m_Height = m_Width;
    if ((!IsPowerOfTwo(m_Width) || !IsPowerOfTwo(m_Height)) && m_TextureSettings.m_WrapMode == 0)
        m_TextureSettings.m_WrapMode = 1;
    if (IsDepthRTFormat(m_ColorFormat))
        m_TextureSettings.m_WrapMode = 1;
    // Awakening can happen more than once; unlinking first keeps the object in the list a single
    // time.
    Unlink();
    Link();
    UpdateTexelSize();
}

int RenderTexture::GetRuntimeMemorySize() const
{
    // The estimate is at most INT32_MAX, so multiplying it by up to 8 samples in 64 bits cannot
    // overflow before the clamp.
    const int64_t bytes = int64_t(m_AntiAliasing) *
                          EstimateMemorySize(m_Width, m_Height, m_VolumeDepth, m_ColorFormat, m_DepthFormat, m_Dimension, m_MipMap);
    return int(std::clamp<int64_t>(bytes, 0, INT32_MAX));
}

int RenderTexture::CountMipmaps() const
{
    return m_MipMap ? FullMipCount(m_Width, m_Height) : 1;
}

void RenderTexture::UpdateTexelSize()
{
    m_UVScaleX = 1.0f;
    m_UVScaleY = 1.0f;
    NotifyTexelSizeChanged();
    // A zero side keeps the old texel size instead of dividing by zero. Otherwise both values come
    // out positive, which also undoes an earlier vertical flip; a width of 256 gives 0.00390625.
    if (m_Width != 0 && m_Height != 0)
    {
        m_TexelSizeX = 1.0f / float(m_Width);
        m_TexelSizeY = 1.0f / float(m_Height);
    }
}

void RenderTexture::SetVerticalTexelSizeFlipped(bool flipped)
{
    // Taking the absolute value first makes repeated calls harmless: flipping twice leaves the
    // size negative rather than turning it back.
    m_TexelSizeY = flipped ? -std::fabs(m_TexelSizeY) : std::fabs(m_TexelSizeY);
    NotifyTexelSizeChanged();
}

void RenderTexture::ApplySettings()
{
    // The device limits are applied to a copy, so the texture's own filter and anisotropy settings
    // keep what was asked for.
    GLTextureSettings settings = m_TextureSettings;
    if (RTFormatNeedsHalfFloatFiltering(m_ColorFormat) && !GetGraphicsCaps().hasHalfFloatFilter)
        settings.m_FilterMode = 0;
    if (IsDepthRTFormat(m_ColorFormat) || m_DepthTextureInUse)
        settings.m_Aniso = 0;
    const int colorSpace = GetColorSpaceForDevice();
    ApplySamplingSettings(settings, m_TextureID, GetDimension(), HasMipMap(), colorSpace);
    if (m_DepthTextureInUse)
        ApplySamplingSettings(settings, m_DepthTextureID, GetDimension(), HasMipMap(), colorSpace);
    NotifyMipBiasChanged();
}

void RenderTexture::SetWidth(int width)
{
    if (IsCreated())
    {
        ErrorStringObject("Can't resize already created RenderTexture", GetInstanceID());
        return;
    }
    m_Width = width;
    UpdateTexelSize();
}

void RenderTexture::SetHeight(int height)
{
    if (IsCreated())
    {
        ErrorStringObject("Can't resize already created RenderTexture", GetInstanceID());
        return;
    }
    m_Height = height;
    UpdateTexelSize();
}

void RenderTexture::SetAntiAliasing(int antiAliasing)
{
    // An unchanged value returns before the checks, so setting the same count again on a created
    // texture reports no error.
    if (antiAliasing == m_AntiAliasing)
        return;
    if (antiAliasing < 1 || antiAliasing > 8 || !IsPowerOfTwo(antiAliasing))
    {
        ErrorStringObject("Invalid antiAliasing value (must be 1, 2, 4 or 8)", GetInstanceID());
        return;
    }
    if (IsCreated())
    {
        ErrorStringObject("Setting anti-aliasing of already created render texture is not supported!", GetInstanceID());
        return;
    }
    m_AntiAliasing = antiAliasing;
}

void RenderTexture::SetColorFormat(int format)
{
    if (IsCreated())
    {
        ErrorStringObject("Can't change color format of already created RenderTexture", GetInstanceID());
        return;
    }
    // The default format is replaced at once, so the stored value is concrete. The HDR default is
    // stored as it is and resolved only when used.
    if (format == kDefaultRTFormat)
        format = GetGfxDevice().GetDefaultRTFormat();
    if (format < 0 || format > kRenderTextureFormatMax)
    {
        ErrorString("Invalid RenderTextureFormat!");
        return;
    }
    m_ColorFormat = format;
    if (IsDepthRTFormat(format))
        m_TextureSettings.m_Aniso = 0;
}

void RenderTexture::SetDepthFormat(int format)
{
    if (IsCreated())
    {
        ErrorStringObject("Can't change depth format of already created RenderTexture", GetInstanceID());
        return;
    }
    // 0 is no depth buffer, 1 is 16 bits and 2 takes four bytes per pixel in the memory estimate.
    if (format < 0 || format > 2)
    {
        ErrorString("Invalid DepthBufferFormat!");
        return;
    }
    m_DepthFormat = format;
}

void RenderTexture::SetDimension(int dimension)
{
    if (dimension == m_Dimension)
        return;
    if (IsCreated())
    {
        ErrorStringObject("Setting dimension of already created render texture is not supported!", GetInstanceID());
        return;
    }
    m_Dimension = dimension;
}

void RenderTexture::SetMipMap(bool mipMap)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The request is first cut down to what the device can do. Asking for mipmaps it lacks
    // therefore counts as false, and passes silently if the texture has none.
    mipMap = mipMap && caps.hasMipMappedRenderTextures &&
             !(m_Dimension == kTexDimCube && caps.buggyMipMappedCubeRenderTextures) &&
             !(m_Dimension == kTexDim3D && caps.buggyMipMappedVolumeRenderTextures);
    if (mipMap == m_MipMap)
        return;
    if (IsCreated())
    {
        ErrorStringObject("Setting mipmap mode of already render texture is not supported!", GetInstanceID());
        return;
    }
    m_MipMap = mipMap;
}

void RenderTexture::SetGenerateMips(bool generate)
{
    if (generate == m_GenerateMips)
        return;
    if (IsCreated())
    {
        ErrorStringObject("Can't change mipmap generation of already created RenderTexture", GetInstanceID());
        return;
    }
    // Turning automatic generation off is refused with a warning, not an error, while the texture
    // has both mipmaps and a depth buffer; the setting then stays on.
    if (m_MipMap && m_DepthFormat != 0 && !generate)
    {
        WarningStringObject("Mipmapped RenderTextures with manual mip generation can't have depth buffer", GetInstanceID());
        generate = true;
    }
    m_GenerateMips = generate;
}

void RenderTexture::SetSRGBReadWrite(bool sRGB)
{
    if (IsCreated())
    {
        ErrorStringObject("Can't change sRGB mode of already created RenderTexture", GetInstanceID());
        return;
    }
    // The result depends on the colour format at this moment, so the format has to be set before
    // this call. In gamma space the flag is stored as false whatever was asked.
    m_SRGB = sRGB && IsLinearColorSpace() && m_ColorFormat != GetGfxDevice().GetDefaultHDRRTFormat();
}

bool RenderTexture::FailCreate(const char* message)
{
    ErrorStringObject(message, GetInstanceID());
    return false;
}

// Validates the description, adapts it to the device, decides which surface carries the texture
// ID, and creates and registers the surfaces. A created texture returns true at once. The adapted
// size and depth format are written back to the members, so after a success they describe what
// really exists.
bool RenderTexture::Create()
{
    if (IsCreated())
        return true;
    GfxDevice& device = GetGfxDevice();
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (m_Width < 1 || m_Height < 1)
        return FailCreate("RenderTexture.Create failed: width & height must be larger than 0");
    if (m_Dimension == kTexDimCube && (!IsPowerOfTwo(m_Width) || !IsPowerOfTwo(m_Height) || m_Width != m_Height))
        return FailCreate("RenderTexture.Create failed: cube maps must be power of two and width must match height");
    if (!device.IsRenderTargetSizeSupported(m_Width, m_Height))
    {
        // Only power-of-two sizes are shrunk to fit; any other size that is too large fails.
        if (!IsPowerOfTwo(m_Width) || !IsPowerOfTwo(m_Height))
            return FailCreate("RenderTexture.Create failed: requested size is too large.");
        if (caps.maxRenderBufferSize < 4)
            return FailCreate("RenderTexture.Create failed: maxRenderTextureSize is too small");
        // Halve down to 4 x 4 at most; a device refusing even that cannot take the texture.
        while (!device.IsRenderTargetSizeSupported(m_Width, m_Height))
        {
            if (m_Width <= 4 && m_Height <= 4)
                return FailCreate("RenderTexture.Create failed: requested size is too large.");
            // If the device takes sides up to 2048, 8192 x 8 becomes 4096 x 4 and then 2048 x 4,
            // the short side stopping at 4. Equal sides stay equal, so a cube map remains square.
            m_Width = std::max(m_Width / 2, 4);
            m_Height = std::max(m_Height / 2, 4);
        }
    }
    // The range test comes first because the format is used as an index right after it.
    if (m_ColorFormat < 0 || m_ColorFormat > kRenderTextureFormatMax || !caps.supportsRenderTextureFormat[m_ColorFormat])
        return FailCreate("RenderTexture.Create failed: format unsupported.");
    if (caps.npotRenderTextureSupport == 0 && (!IsPowerOfTwo(m_Width) || !IsPowerOfTwo(m_Height)))
        return FailCreate("RenderTexture.Create failed: non-power-of-two sizes not supported.");
    if (m_Dimension == kTexDimCube && (!caps.hasRenderToCubemap || IsDepthRTFormat(m_ColorFormat)))
        return FailCreate("RenderTexture.Create failed: cubemap not supported.");
    if (m_Dimension == kTexDim3D && (!caps.has3DTextures || !caps.hasRenderTo3D))
        return FailCreate("RenderTexture.Create failed: volume texture not supported.");

    // For these two formats the depth surface itself is what gets sampled and the colour surface
    // has no storage. A depth buffer is therefore required, and the step below adds one if none
    // was asked for.
    const bool nativeDepth = (m_ColorFormat == 1 && caps.hasNativeDepthTexture) ||
                             (m_ColorFormat == 3 && caps.hasNativeShadowMap);
    if (nativeDepth && m_DepthFormat == 0)
    {
        WarningStringObject("RenderTexture.Create: Depth|ShadowMap RenderTexture requested without a depth buffer. "
                            "Changing to a 16 bit depth buffer.",
                            GetInstanceID());
        m_DepthFormat = 1;
    }
    const bool mips = caps.hasMipMappedRenderTextures && m_MipMap &&
                      !(m_Dimension == kTexDimCube && caps.buggyMipMappedCubeRenderTextures);
    const int format = ResolveDefaultFormat(m_ColorFormat);

    int samples = std::clamp(m_AntiAliasing, 1, 8);
    if (!caps.hasMultiSample)
        samples = 1;
    const int32_t colorMask = m_SRGB ? caps.renderTextureSRGBSampleMasks[format] : caps.renderTextureSampleMasks[format];
    const int32_t depthMask = caps.depthSampleMasks[std::clamp(m_DepthFormat, 0, 2)];
    // Colour and depth must share one sample count, so the request is halved until both masks
    // allow it. Asking for 8 with colour mask 0x116 and depth mask 0x16 gives 4, since the depth
    // mask lacks bit 8. One sample is accepted without looking at the masks.
    while (samples > 1 && !(HasSampleCount(colorMask, samples) && HasSampleCount(depthMask, samples)))
        samples /= 2;
    if (m_Dimension != kTexDim2D)
        samples = 1;

    // The texture ID must belong to a surface that can be sampled. With one sample, or when the
    // device resolves by itself, that is the colour surface; otherwise it is the resolve surface,
    // and the multisampled colour surface gets ID 0. The depth buffer can be sampled under its own
    // ID only for a 2D texture with one sample.
    TextureID colorID = 0, resolveID = 0, depthID = 0;
    m_DepthTextureInUse = false;
    if (nativeDepth)
        depthID = samples < 2 ? m_TextureID : 0;
    else
    {
        if (samples < 2 || caps.hasMultiSampleAutoResolve)
            colorID = m_TextureID;
        else
            resolveID = m_TextureID;
        if (m_Dimension == kTexDim2D && samples < 2 && m_DepthFormat != 0 && caps.hasRenderTextureDepthTexture &&
            !caps.buggyRenderTextureDepthTexture)
        {
            depthID = m_DepthTextureID;
            m_DepthTextureInUse = true;
        }
    }

    uint32_t colorFlags = 0;
    // Multisampled surfaces and sides that are not powers of two get no mipmap storage, even if
    // the texture asks for mipmaps.
    if (IsPowerOfTwo(m_Width) && IsPowerOfTwo(m_Height) && mips && samples < 2 &&
        !(m_Dimension == kTexDim3D && caps.buggyMipMappedVolumeRenderTextures))
        colorFlags |= kSurfaceMipMaps;
    if (m_GenerateMips)
        colorFlags |= kSurfaceAutoGenerateMips;
    if (m_SRGB)
        colorFlags |= kSurfaceSRGB;
    if (nativeDepth)
        colorFlags |= kSurfaceNoStorage;
    m_ColorSurface = device.CreateRenderColorSurface(colorID, m_Width, m_Height, samples, m_VolumeDepth, m_Dimension,
                                                     format, colorFlags);
    // Without automatic resolving, drawing goes to the multisampled surface, and
    // ResolveAntiAliasedSurface copies it into this one with a single sample.
    if (samples > 1 && !caps.hasMultiSampleAutoResolve)
        m_ResolveSurface = device.CreateRenderColorSurface(resolveID, m_Width, m_Height, 1, m_VolumeDepth, m_Dimension,
                                                           format, colorFlags | kSurfaceResolveTarget);
    uint32_t depthFlags = 0;
    if (m_ColorFormat == 3)
        depthFlags |= kSurfaceShadowMap;
    if (m_DepthOption)
        depthFlags |= kSurfaceDepthOption;
    // A depth surface object is requested even when no depth buffer is wanted, only without
    // storage, because a null depth surface counts as a failure below.
    if (depthID == 0 && m_DepthFormat == 0)
        depthFlags |= kSurfaceNoStorage;
    m_DepthSurface = device.CreateRenderDepthSurface(depthID, m_Width, m_Height, samples, m_Dimension, m_DepthFormat,
                                                     depthFlags);
    if (m_ColorSurface == nullptr || m_DepthSurface == nullptr)
    {
        ErrorStringObject("RenderTexture.Create failed", GetInstanceID());
        DestroySurfaces();
        return false;
    }

    // The amount is remembered so that DestroySurfaces subtracts exactly what was added here.
    m_RegisteredBytes = GetRuntimeMemorySize();
    device.AddRenderTextureBytes(m_RegisteredBytes);
    // Releasing the surfaces leaves the IDs in the map, so a texture that is created again may
    // already be registered.
    if (FindTextureByID(m_TextureID) == nullptr)
        InsertTextureByID(m_TextureID, this);
    if (m_DepthTextureInUse && FindTextureByID(m_DepthTextureID) == nullptr)
        InsertTextureByID(m_DepthTextureID, this);
    if (m_Transient)
    {
        device.SetSurfaceFlags(m_ColorSurface, 2, ~3);
        device.SetSurfaceFlags(m_DepthSurface, 2, ~3);
    }
    device.SetRenderSurfaceName(m_ColorSurface, GetName());
    device.SetRenderSurfaceName(m_DepthSurface, GetName());
    SetStoredColorSpaceNoDirty(m_SRGB ? 1 : 0);
    ApplySettings();
    // The size may have been halved above, which makes the earlier texel size stale.
    UpdateTexelSize();
    return true;
}

int RenderTexture::GetColorFormatOfTextureID(TextureID textureID)
{
    Texture* texture = FindTextureByID(textureID);
    // A texture is also registered under its depth ID. Comparing the IDs rejects that entry, so
    // asking with a depth ID gives -1 and not the colour format.
    if (texture == nullptr || texture->GetClassIDVirtual() != kRenderTextureClassID || texture->GetTextureID() != textureID)
        return -1;
    return ResolveDefaultFormat(static_cast<RenderTexture*>(texture)->m_ColorFormat);
}

int RenderTexture::ResolveDefaultFormat(int format)
{
    if (format == kDefaultHDRRTFormat)
        return GetGfxDevice().GetDefaultHDRRTFormat();
    if (format == kDefaultRTFormat)
        return GetGfxDevice().GetDefaultRTFormat();
    return format;
}

RenderTexture* RenderTexture::EnsureCreated()
{
    // Create's own result is not needed, as IsCreated answers for a fresh and an existing texture
    // alike.
    Create();
    return IsCreated() ? this : nullptr;
}

// Destroys the surfaces but keeps the object, its IDs and its place in the list, so it can be
// created again later.
void RenderTexture::Release()
{
    if (GetActive() == this)
    {
        ErrorStringObject("Releasing render texture that is set to be RenderTexture.active!", GetInstanceID());
        // The device must stop rendering into the surfaces before they go.
        SetActive(nullptr, 0, -1, 0);
    }
    DestroySurfaces();
}

void RenderTexture::DestroySurfaces()
{
    if (!IsCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    device.AddRenderTextureBytes(-int64_t(m_RegisteredBytes));
    m_RegisteredBytes = 0;
    // Going through the members' addresses lets each one be set to null after its surface is
    // destroyed, so no stale pointer is left behind.
    for (RenderSurfaceBase** surface : {&m_ColorSurface, &m_ResolveSurface, &m_DepthSurface})
    {
        if (*surface != nullptr)
            device.DestroyRenderSurface(*surface);
        *surface = nullptr;
    }
}

void RenderTexture::DiscardContents(bool color, bool depth)
{
    if (!IsCreated())
        return;
    DiscardSurfaces(color ? std::initializer_list<RenderSurfaceBase*>{m_ColorSurface, m_ResolveSurface}
                          : std::initializer_list<RenderSurfaceBase*>{},
                    depth ? m_DepthSurface : nullptr);
}

void RenderTexture::DiscardTargetContents(bool color, bool depth)
{
    GfxDevice& device = GetGfxDevice();
    DiscardSurfaces(color ? std::initializer_list<RenderSurfaceBase*>{device.GetBackBufferColorSurface()}
                          : std::initializer_list<RenderSurfaceBase*>{},
                    depth ? device.GetBackBufferDepthSurface() : nullptr);
}

void RenderTexture::SetGlobalTexturePropertySetter(GlobalTexturePropertySetter setter)
{
    s_GlobalTexturePropertySetter = setter;
}

void RenderTexture::SetGlobalProperty(int32_t propertyName)
{
    if (s_GlobalTexturePropertySetter != nullptr)
        s_GlobalTexturePropertySetter(propertyName, this, 1.0f, 1.0f, 0.0f, 0.0f);
}

void RenderTexture::ResolveAntiAliasedSurface()
{
    if (m_ResolveSurface != nullptr)
        GetGfxDevice().ResolveColorSurface(m_ColorSurface, m_ResolveSurface);
}

void RenderTexture::GrabPixels(int x, int y, int width, int height)
{
    if (!IsCreated())
        Create();
    // The grab needs a target with one sample: the colour surface without anti-aliasing, otherwise
    // the resolve surface.
    RenderSurfaceBase* target = m_AntiAliasing < 2 ? m_ColorSurface : m_ResolveSurface;
    if (target == nullptr)
        return;
    // A negative start is cut off along with the part of the size it covers: x = -10 with width
    // 100 becomes x = 0 with width 90.
    if (x < 0)
    {
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    width = std::min(width, m_Width);
    height = std::min(height, m_Height);
    GetGfxDevice().GrabIntoRenderTexture(target, m_DepthSurface, x, y, width, height);
    ++GetRealGfxDevice().GetFrameStats().renderTargetChanges;
}

RenderTexture* RenderTexture::GetActive()
{
    return IsGfxDevice() ? GetGfxDevice().GetActiveRenderTexture() : nullptr;
}

bool RenderTexture::SetActive(RenderTexture* texture, int mipLevel, int cubeFace, uint32_t flags)
{
    GfxDevice& device = GetGfxDevice();
    // A texture that cannot be created is handled like null, so the back buffer becomes the
    // target.
    RenderTexture* created = texture != nullptr ? texture->EnsureCreated() : nullptr;
    RenderSurfaceBase* color;
    RenderSurfaceBase* depth;
    int mip = 0;
    if (created != nullptr)
    {
        color = created->m_ColorSurface;
        depth = created->m_DepthSurface;
        mip = created->HasMipMap() ? mipLevel : 0;
    }
    else
    {
        color = device.GetBackBufferColorSurface();
        depth = device.GetBackBufferDepthSurface();
    }
    return SetActiveTargets(1, &color, depth, created, mip, cubeFace, flags);
}

// Gathers the surfaces and their load and store actions into one setup, resolves the outgoing
// texture if needed, and then switches targets, viewport and projection. A null colour or depth
// surface stands for the back buffer's.
bool RenderTexture::SetActiveTargets(int count, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth,
                                     RenderTexture* texture, int mipLevel, int cubeFace, uint32_t flags)
{
    if (count < 1 || count > 8)
    {
        ErrorStringMsg("RenderTexture.SetActive: %d colour targets asked for; 1 to 8 are possible", count);
        return false;
    }
    GfxDevice& device = GetGfxDevice();
    RenderTargetSetup setup;
    // Colour slots beyond count have to reach the device as null and without flags.
    memset(&setup, 0, sizeof(setup));
    for (int i = 0; i < count; ++i)
    {
        RenderSurfaceBase* surface = colors[i] != nullptr ? colors[i] : device.GetBackBufferColorSurface();
        setup.color[i] = surface;
        if (surface == nullptr)
            continue;
        setup.colorLoadAction[i] = (flags & kActivateDontLoadColor) ? uint8_t(kSurfaceLoadClear) : surface->loadAction;
        setup.colorStoreAction[i] = surface->storeAction;
        // Load and store actions hold for one activation: they are copied into the setup, then
        // reset to keep, so a discard does not carry over to the next time the surface is bound.
        surface->loadAction = kSurfaceLoadKeep;
        surface->storeAction = kSurfaceStoreKeep;
    }
    setup.depth = depth != nullptr ? depth : device.GetBackBufferDepthSurface();
    if (setup.depth != nullptr)
    {
        setup.depthLoadAction = (flags & kActivateDontLoadDepth) ? uint8_t(kSurfaceLoadClear) : setup.depth->loadAction;
        setup.depthStoreAction = setup.depth->storeAction;
        setup.depth->loadAction = kSurfaceLoadKeep;
        setup.depth->storeAction = kSurfaceStoreKeep;
    }
    setup.colorCount = count;
    setup.cubeFace = cubeFace;
    const RenderSurfaceBase* first = setup.color[0];
    const bool backBuffer = first == nullptr || first->backBuffer;
    setup.mipLevel = backBuffer ? 0 : std::clamp(mipLevel, 0, FullMipCount(first->width, first->height) - 1);
    if (flags & kActivateDontLoadColor)
        setup.flags |= 1;
    if (flags & kActivateDontLoadDepth)
        setup.flags |= 2;
    if (flags & kActivateDeviceFlag)
        setup.flags |= 8;

    // Volume textures are refused before the device's targets change, so the current target stays
    // active.
    if (texture != nullptr && texture->GetDimension() == kTexDim3D)
        return false;
    // The outgoing texture must be resolved while it is still the active one, because after the
    // switch GetActive reports the new texture. Binding the same colour surface again skips this
    // unless the depth contents are not to be loaded.
    if (device.GetActiveRenderColorSurface(0) != setup.color[0] || (setup.flags & 2))
    {
        RenderTexture* active = GetActive();
        if (active != nullptr && active->m_AntiAliasing > 1)
            active->ResolveAntiAliasedSurface();
    }
    device.SetRenderTargets(setup);
    device.SetActiveRenderTexture(texture);

    if (!(flags & kActivateKeepViewport))
    {
        int rect[4] = {0, 0, 0, 0};
        bool known = true;
        if (backBuffer)
        {
            // Without the cameras the back buffer's viewport is unknown.
            known = GetRenderManagerServicesTable().IsSet(&RenderManagerServices::getBackBufferViewport);
            if (known)
                GetRenderManagerServices().getBackBufferViewport(rect);
        }
        else
        {
            // The viewport shrinks with the mip level but never below one pixel: 256 x 64 at level
            // 3 is 32 x 8, and at level 7 it is 2 x 1.
            rect[2] = std::max(first->width >> setup.mipLevel, 1);
            rect[3] = std::max(first->height >> setup.mipLevel, 1);
        }
        if (known)
            device.SetViewport(rect);
    }
    // The projection is inverted only when drawing into a texture on a device that does not follow
    // OpenGL's conventions; the back buffer resets it to normal.
    device.SetInvertProjectionMatrix(!backBuffer && !device.UsesOpenGLConventions());
    return true;
}

void RenderTexture::ReleaseAll()
{
    // Detaching first keeps Release from reporting an error for the active texture. Release does
    // not unlink, so m_Next stays valid throughout the walk.
    SetActive(nullptr, 0, -1, 0);
    for (RenderTexture* texture = s_ListHead; texture != nullptr; texture = texture->m_Next)
        texture->Release();
}

// Adds colour and depth bytes for one sample; GetRuntimeMemorySize applies the anti-aliasing
// factor. At 256 x 256 with format 0, mipmaps and depth format 2, colour is 262144 plus a third,
// or 349525, and depth adds 262144, for 611669 in total.
int RenderTexture::EstimateMemorySize(int width, int height, int volumeDepth, int colorFormat, int depthFormat,
                                      int dimension, bool mipMap)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    int64_t bytesPerPixel = BytesPerPixel(colorFormat);
    if ((colorFormat == 1 && caps.hasNativeDepthTexture) || (colorFormat == 3 && caps.hasNativeShadowMap))
        bytesPerPixel = 0;
    // Products of up to four 32-bit factors, saturated instead of wrapped.
    const auto multiply = [](int64_t a, int64_t b) {
        // A zero or negative factor makes the product 0, which also keeps the division below from
        // dividing by zero.
        if (a <= 0 || b <= 0)
            return int64_t(0);
        return a > INT64_MAX / b ? INT64_MAX : a * b;
    };
    const int64_t pixels = multiply(width, height);
    int64_t color = multiply(bytesPerPixel, pixels);
    if (dimension == kTexDimCube)
        color = multiply(color, 6);
    else if (dimension == kTexDim3D)
        color = multiply(color, volumeDepth);
    // Each mip level has a quarter of the pixels of the one above, and 1/4 + 1/16 + ... approaches
    // one third.
    if (caps.hasMipMappedRenderTextures && mipMap)
        color = color > INT64_MAX - color / 3 ? INT64_MAX : color + color / 3;
    static const int kDepthBytes[3] = {0, 2, 4};
    const int64_t depth = multiply(pixels, depthFormat >= 0 && depthFormat <= 2 ? kDepthBytes[depthFormat] : 0);
    // Both parts are limited before they are added, so even two saturated values cannot overflow
    // the 64-bit sum.
    return int(std::min<int64_t>(std::min<int64_t>(color, INT32_MAX) + std::min<int64_t>(depth, INT32_MAX), INT32_MAX));
}

void RenderTexture::RegisterClass()
{
    // The base class must have its record before this class can name it as its parent, so it is
    // registered here if that has not happened yet.
    if (Object::GetClassRecord(kTextureClassID) == nullptr)
        Texture::RegisterClass();
    Object::RegisterClass(kRenderTextureClassID, kTextureClassID, "RenderTexture", sizeof(RenderTexture),
                          &Object::ProduceHelper<RenderTexture>, false);
}

void RenderTexture::InstallClassCallbacks()
{
    // The pool of temporaries, made when the class installers are set, goes with the class at
    // engine clean-up; the objects it handed out are gone by then.
    Object::RegisterClassCallbacks(kRenderTextureClassID, &RenderTexture::RegisterClass, nullptr, nullptr,
                                   &TempRenderTextureManager::Destroy);
}
