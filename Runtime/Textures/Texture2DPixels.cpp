/*
 * Reads and writes the pixels of a Texture2D's CPU copy: rectangles, whole mip levels, filtered
 * samples, or an area captured from the current render target. The getters and SetPixels locate a
 * level through GetLevelData, while SetPixels32 and ReadPixels go through GetWriteImageReference.
 * The block may be absent, so these paths have to allow for that before they touch pixels. The
 * setters call no upload function; Apply is the step that passes the changed copy on.
 */
#include <algorithm>
#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/Textures/ImagePixelAccess.h"
#include "Runtime/Textures/RenderManagerServices.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"

// Images lie one after another, each with its own mip chain, so the address is the image's start
// plus the bytes of the levels before mipLevel. The result points into the shared block. It is
// null, with width and height left unset, when there is no block or an index is out of range.
uint8_t* Texture2D::GetLevelData(int image, int mipLevel, int& width, int& height) const
{
    SharedTextureData* data = GetTextureData();
    // Levels beyond the data's own chain lie outside the block even when the GPU size has more.
    if (data == nullptr || image < 0 || image >= data->GetImageCount() || mipLevel < 0 || mipLevel >= CountDataMipmaps())
        return nullptr;
    // Sides halve per level but stop at 1: for a 256x64 texture, level 3 is 32x8 and level 7 is
    // 2x1.
    width = std::max(m_Width >> mipLevel, 1);
    height = std::max(m_Height >> mipLevel, 1);
    return data->GetData() + int64_t(image) * data->GetImageSize() + CalculateImageMipMapSize(m_Width, m_Height, data->GetFormat(), mipLevel);
}

// The test is whether the block exists, not m_IsReadable: the flag only chooses the message. A
// texture marked non-readable that still has its block passes.
bool Texture2D::CheckReadable() const
{
    if (GetTextureData() != nullptr)
        return true;
    if (m_IsReadable)
        ErrorStringObjectMsg(GetInstanceID(), "Texture '%s' has no data", GetName());
    else
        ErrorStringObjectMsg(GetInstanceID(),
                             "Texture '%s' is not readable, the texture memory can not be accessed from scripts. You can make the texture "
                             "readable in the Texture Import Settings.",
                             GetName());
    return false;
}

void Texture2D::SetPixels(int x, int y, int width, int height, int64_t arraySize, const ColorRGBA* colors, int mipLevel, int image)
{
    if (width == 0 || height == 0 || !CheckReadable())
        return;
    if (mipLevel < 0 || mipLevel >= CountDataMipmaps())
    {
        ErrorStringObject("Invalid mip level", GetInstanceID());
        return;
    }
    if (image < 0 || image >= GetImageCount())
    {
        ErrorStringObjectMsg(GetInstanceID(), "SetPixels called on an undefined image (valid values are 0 - %d", GetImageCount() - 1);
        return;
    }
    // Unsharing comes before GetLevelData, because it may replace the block and a pointer taken
    // earlier would still lead to the shared one.
    UnshareTextureData();
    int levelWidth, levelHeight;
    uint8_t* level = GetLevelData(image, mipLevel, levelWidth, levelHeight);
    SetImagePixels(level, levelWidth, levelHeight, GetTextureFormat(), x, y, width, height, arraySize, colors);
}

// An empty rectangle returns true without touching colors, even when the texture has no data. A
// missing block, bad mip level or bad image logs an error and returns false.
bool Texture2D::GetPixels(int x, int y, int width, int height, int mipLevel, ColorRGBA32* colors, int image) const
{
    if (width == 0 || height == 0)
        return true;
    if (!CheckReadable())
        return false;
    if (mipLevel < 0 || mipLevel >= CountDataMipmaps())
    {
        ErrorStringObject("Invalid mip level", GetInstanceID());
        return false;
    }
    if (image < 0 || image >= GetImageCount())
    {
        ErrorStringObjectMsg(GetInstanceID(), "GetPixels called on an undefined image (valid values are 0 - %d", GetImageCount() - 1);
        return false;
    }
    int levelWidth, levelHeight;
    const uint8_t* level = GetLevelData(image, mipLevel, levelWidth, levelHeight);
    return GetImagePixels32(level, levelWidth, levelHeight, GetTextureFormat(), x, y, width, height, colors);
}

// Samples only the top level of the given image. The checks answer a failure with opaque white, so
// the log alone tells it from a white texel.
ColorRGBA Texture2D::GetPixelBilinear(int image, float u, float v) const
{
    if (!CheckReadable())
        return ColorRGBA(1, 1, 1, 1);
    if (image < 0 || image >= GetImageCount())
    {
        ErrorStringObjectMsg(GetInstanceID(), "GetPixelBilinear called on an undefined image (valid values are 0 - %d",
                             GetImageCount() - 1);
        return ColorRGBA(1, 1, 1, 1);
    }
    int width, height;
    const uint8_t* level = GetLevelData(image, 0, width, height);
    return GetImagePixelBilinear(level, width, height, GetTextureFormat(), m_TextureSettings.m_WrapMode == 1, u, v);
}

// Copies a whole level of image 0 as RGBA32. capacity counts pixels, not bytes, and is checked
// before anything is written, so a short buffer stays untouched. A missing block or bad level
// returns false without a log.
bool Texture2D::GetPixels32(int mipLevel, ColorRGBA32* colors, int64_t capacity) const
{
    int width, height;
    const uint8_t* level = GetLevelData(0, mipLevel, width, height);
    if (level == nullptr)
        return false;
    const int format = GetTextureFormat();
    auto reportShort = [capacity](int w, int h) {
        ErrorStringMsg("GetPixels32 failed: insufficent pixel buffer size (%d), must be at least %d x %d", int(capacity), w, h);
        return false;
    };
    if (!IsAnyCompressedTextureFormat(format))
    {
        if (capacity < int64_t(width) * height)
            return reportShort(width, height);
        const ImageReference source(width, height, GetRowBytesFromWidthAndFormat(width, format), format, const_cast<uint8_t*>(level));
        ImageReference destination(width, height, width * 4, kTexFormatRGBA32, colors);
        destination.BlitImage(source);
        return true;
    }
    const int minimum = GetMinimumTextureSizeForFormat(format);
    // Sides below the compressed format's minimum are raised to it. With a minimum of 4, level 3
    // of a 16x16 texture is 2x2 but comes back as 4x4, so colors needs room for 16 pixels.
    width = std::max(m_Width >> mipLevel, minimum);
    height = std::max(m_Height >> mipLevel, minimum);
    if (width % minimum == 0 && height % minimum == 0)
    {
        if (capacity < int64_t(width) * height)
            return reportShort(width, height);
        DecompressImageLevel(level, width, height, format, reinterpret_cast<uint8_t*>(colors));
        return true;
    }
    // Sides that aren't a multiple of the minimum are rounded up, decoded into a temporary image
    // and clipped. With a minimum of 4, a 10x6 level decodes as 12x8: 60 pixels reach colors, yet
    // capacity must be at least 96.
    const int paddedWidth = (width + minimum - 1) / minimum * minimum;
    const int paddedHeight = (height + minimum - 1) / minimum * minimum;
    if (capacity < int64_t(paddedWidth) * paddedHeight)
        return reportShort(paddedWidth, paddedHeight);
    Image decoded(paddedWidth, paddedHeight, kTexFormatRGBA32);
    DecompressImageLevel(level, paddedWidth, paddedHeight, format, decoded.GetImageData());
    ImageReference destination(width, height, width * 4, kTexFormatRGBA32, colors);
    destination.BlitImage(decoded.ClipImage(0, 0, width, height));
    return true;
}

void Texture2D::SetPixels32(int mipLevel, const ColorRGBA32* colors, int64_t count)
{
    ImageReference level;
    if (!GetWriteImageReference(level, 0, mipLevel))
        return;
    // The array must match the level exactly: an 8x4 level takes 32 pixels, and any other count is
    // ignored without a log.
    if (count != int64_t(level.GetWidth()) * level.GetHeight())
        return;
    const ImageReference source(level.GetWidth(), level.GetHeight(), level.GetWidth() * 4, kTexFormatRGBA32, const_cast<ColorRGBA32*>(colors));
    level.BlitImage(source);
}

bool Texture2D::Resize(int width, int height, int format, bool hasMipMaps)
{
    // Unlike CheckReadable, this goes by the flag, so a readable texture without a block can still
    // be resized.
    if (!m_IsReadable)
    {
        ErrorStringObject("Texture is not readable.", GetInstanceID());
        return false;
    }
    if (IsAnyCompressedTextureFormat(format))
    {
        ErrorStringObject("Can't resize to a compressed texture format", GetInstanceID());
        return false;
    }
    return InitTexture(width, height, format, hasMipMaps ? kTexInitMipMaps : 0, 1);
}

void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable)
{
    if (makeNoLongerReadable)
    {
        m_IsReadable = false;
        m_KeptOnDevice = true;
    }
    // Without a block there is no format to ask for; the uncompressed fallback leaves the choice
    // to updateMipmaps alone. Compressed data takes the path that leaves its mip levels as they
    // are.
    const int format = GetTextureData() != nullptr ? GetTextureFormat() : kTexFormatARGB32;
    if (updateMipmaps && !IsAnyCompressedTextureFormat(format))
        UpdateImageData();
    else
        UpdateImageDataDontTouchMipmap();
}

void Texture2D::ReadPixels(int image, int x, int y, int width, int height, int destinationX, int destinationY,
                           bool flipVertically, bool rebuildMipMaps)
{
    const InstanceID id = GetInstanceID();
    // Only the start of the destination must lie inside the texture; a rectangle that runs past
    // the far edges is cut down below.
    if (destinationX < 0 || destinationY < 0 || destinationX >= GetDataWidth() || destinationY >= GetDataHeight())
    {
        ErrorStringObject("Trying to read pixels out of bounds", id);
        return;
    }
    if (width < 0 || height < 0)
    {
        ErrorStringObject("Negative read pixels rectangle width|height", id);
        return;
    }
    GfxDevice& device = GetGfxDevice();
    const bool backBuffer = RenderTexture::GetActive() == nullptr;
    // This is only logged; the read still goes ahead.
    if (!device.IsInsideFrame() && backBuffer)
        ErrorStringObject("ReadPixels was called to read pixels from system frame buffer, while not inside drawing frame.", id);
    const int imageCount = GetImageCount();
    if (image < 0 || image >= imageCount)
    {
        ErrorStringObjectMsg(id, "ReadPixels called on undefined image %d (valid values are 0 - %d", image, imageCount - 1);
        return;
    }
    const int format = GetTextureFormat();
    const int renderer = device.GetRenderer();
    const bool alphaReadable = renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x ||
                               renderer == kGfxRendererMetal;
    if (format != kTexFormatRGB24 && format != kTexFormatARGB32 && format != 6 && format != kTexFormatRGBAHalf &&
        format != kTexFormatRGBAFloat && !(format == kTexFormatAlpha8 && alphaReadable))
    {
        ErrorStringObject("Unsupported texture format for ReadPixels - needs to be ARGB32, RGB24, RGBAFloat or RGBAHalf", id);
        return;
    }
    ImageReference level;
    if (!GetWriteImageReference(level, image, 0))
    {
        ErrorStringObject("Unable to retrieve image reference", id);
        return;
    }
    // With no active render texture, x and y are relative to the window, so its origin is added
    // where the service provides one. This must precede the clipping, which needs the final source
    // coordinates.
    if (backBuffer)
    {
        if (GetRenderManagerServicesTable().IsSet(&RenderManagerServices::getWindowRect))
        {
            float window[4];
            GetRenderManagerServices().getWindowRect(window);
            x += int(window[0]);
            y += int(window[1]);
        }
    }
    // A negative start shortens the rectangle: x = -10 with width 100 leaves 90 columns, and the
    // max in the readback call starts them at column 0.
    if (x < 0)
        width += x;
    if (y < 0)
        height += y;
    // The far edge of the destination limits the size too: in a 256 wide texture, destinationX 200
    // leaves at most 56 columns.
    width = std::min(width, GetDataWidth() - destinationX);
    height = std::min(height, GetDataHeight() - destinationY);
    // Clipping can leave a zero or negative size. The read is skipped then, but the mip rebuild
    // below still runs.
    if (width > 0 && height > 0)
    {
        const ReadbackImageDesc view{level.GetImageData(), level.GetWidth(), level.GetHeight(), level.GetRowBytes(),
                                     level.GetFormat()};
        device.ReadbackImage(view, std::max(x, 0), std::max(y, 0), width, height, destinationX, destinationY);
        if (flipVertically)
            level.ClipImage(destinationX, destinationY, width, height).FlipImageY();
    }
    if (rebuildMipMaps && HasMipMap())
        RebuildMipMap();
}
