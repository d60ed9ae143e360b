/*
 * Maps the engine's integer texture formats to OpenGL ES formats and settles what happens when the
 * GPU lacks one. UploadFormatGLES first picks the format the data will be in, InternalFormatGLES
 * turns that into a GL internal format, and ExternalFormatGLES and ComponentTypeGLES derive the
 * matching transfer format and type from it. ImageInternalFormatGLES adapts the internal format to
 * contexts without sized formats. Nothing is stored here: the answers depend on the arguments and,
 * in places, on the graphics caps, so those must be filled in before the first call.
 */
#include "Runtime/GraphicsDevice/GLES/TextureFormatsGLES.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GraphicsDevice/GLES/GfxDeviceLevelGL.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"

namespace
{
constexpr GLenum kDXT1 = 0x83F0, kDXT3 = 0x83F2, kDXT5 = 0x83F3;
constexpr GLenum kDXT1sRGB = 0x8C4C, kDXT3sRGB = 0x8C4E, kDXT5sRGB = 0x8C4F;
constexpr GLenum kPVRTC[4] = {0x8C01, 0x8C03, 0x8C00, 0x8C02};
constexpr GLenum kPVRTCsRGB[4] = {0x8A54, 0x8A55, 0x8A56, 0x8A57};
constexpr GLenum kATC[2] = {0x8C92, 0x87EE};
constexpr GLenum kEAC[7] = {0x9270, 0x9271, 0x9272, 0x9273, 0x9274, 0x9276, 0x9278};
constexpr GLenum kASTC[6] = {0x93B0, 0x93B2, 0x93B4, 0x93B7, 0x93BB, 0x93BD};
constexpr GLenum kBGRA8 = 0x93A1;

bool IsIn(GLenum value, const GLenum* table, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (table[i] == value)
            return true;
    }
    return false;
}

bool IsDXT(GLenum f) { return f == kDXT1 || f == kDXT3 || f == kDXT5 || f == kDXT1sRGB || f == kDXT3sRGB || f == kDXT5sRGB; }
bool IsPVRTC2bpp(GLenum f) { return f == 0x8C01 || f == 0x8C03 || f == 0x8A54 || f == 0x8A55; }
bool IsPVRTC4bpp(GLenum f) { return f == 0x8C00 || f == 0x8C02 || f == 0x8A56 || f == 0x8A57; }
}

// The sRGB flag changes the result only for formats 3, 4, 10 to 12 and 30 to 33, and then only if
// the matching cap is set. Otherwise the linear format comes back silently, so a caller can't tell
// from the call that sRGB was dropped.
GLenum InternalFormatGLES(int format, bool sRGB)
{
    const GraphicsCapsGLES& gles = GetGraphicsCaps().gles;
    switch (format)
    {
        case 1:
            // Immutable storage takes only sized formats, while older contexts know just the
            // unsized name, so the cap decides between them.
            return gles.useSizedAlphaLuminanceFormats ? GL_ALPHA8_EXT : GL_ALPHA;
        case 2:
        case 13:
            return GL_RGBA4;
        case 3:
            return sRGB && gles.hasSRGB ? gles.srgbFormat : GL_RGB8;
        case 4:
            return sRGB && gles.hasSRGB ? gles.srgbAlphaFormat : GL_RGBA8;
        case 6:
        case 20:
            return GL_RGBA32F;
        case 7:
            return GL_RGB565;
        case 9:
            return gles.useSizedAlphaLuminanceFormats ? GL_LUMINANCE8_ALPHA8_EXT : GL_LUMINANCE_ALPHA;
        case 10:
            return sRGB && gles.hasSRGBCompressedDXT ? kDXT1sRGB : kDXT1;
        case 11:
            return sRGB && gles.hasSRGBCompressedDXT ? kDXT3sRGB : kDXT3;
        case 12:
            return sRGB && gles.hasSRGBCompressedDXT ? kDXT5sRGB : kDXT5;
        case 14:
            return kBGRA8;
        case 15:
            return GL_R16F;
        case 16:
            return GL_RG16F;
        case 17:
            return GL_RGBA16F;
        case 18:
            return GL_R32F;
        case 19:
            return GL_RG32F;
        case 30:
        case 31:
        case 32:
        case 33:
            return sRGB && gles.hasSRGBCompressedPVRTC ? kPVRTCsRGB[format - 30] : kPVRTC[format - 30];
        case 34:
            // The caps choose the GL format used for ETC1 data, so this value can differ between
            // contexts.
            return gles.etc1Format;
        case 35:
        case 36:
            return kATC[format - 35];
        default:
            break;
    }
    if (format >= 41 && format <= 47)
        return kEAC[format - 41];
    // Twelve formats share six table entries: 48 to 53 and 54 to 59 walk the same list. Format 55
    // gives (55 - 48) % 6 = 1, the same 0x93B2 as format 49.
    if (format >= 48 && format <= 59)
        return kASTC[(format - 48) % 6];
    return 0;
}

// Takes the GL internal format, not the engine's number. Compressed formats have no case and yield
// 0, as their blocks are uploaded without a transfer format.
GLenum ExternalFormatGLES(GLenum internalFormat)
{
    switch (internalFormat)
    {
        case GL_ALPHA:
        case GL_ALPHA8_EXT:
            return GL_ALPHA;
        case GL_LUMINANCE_ALPHA:
        case GL_LUMINANCE8_ALPHA8_EXT:
            return GL_LUMINANCE_ALPHA;
        case GL_RGB8:
        case GL_SRGB_EXT:
        case GL_SRGB8:
        case GL_RGB565:
        case GL_R11F_G11F_B10F:
            return GL_RGB;
        case GL_RGBA8:
        case GL_SRGB_ALPHA_EXT:
        case GL_SRGB8_ALPHA8:
        case GL_RGBA4:
        case GL_RGB5_A1:
        case GL_RGB10_A2:
        case GL_RGBA16F:
        case GL_RGBA32F:
            return GL_RGBA;
        case GL_R8:
        case GL_R16F:
        case GL_R32F:
            return GL_RED;
        case GL_RG16F:
        case GL_RG32F:
            return GL_RG;
        case GL_R32I:
            return GL_RED_INTEGER;
        case GL_RG32I:
            return GL_RG_INTEGER;
        case GL_RGBA32I:
            return GL_RGBA_INTEGER;
        case GL_DEPTH_COMPONENT16:
        case GL_DEPTH_COMPONENT24:
            return GL_DEPTH_COMPONENT;
        case GL_DEPTH24_STENCIL8:
            return GL_DEPTH_STENCIL;
        case kBGRA8:
            return GL_BGRA_EXT;
        default:
            return 0;
    }
}

// Must agree with ExternalFormatGLES, since GL accepts only certain pairs of format and type.
// GL_RGBA4, for example, gives GL_RGBA there and GL_UNSIGNED_SHORT_4_4_4_4 here, so each texel is
// two bytes.
GLenum ComponentTypeGLES(GLenum internalFormat)
{
    // The half float enum of the ES 2 extension has a different value from the ES 3 core one, so
    // it is read from the caps instead of being written as a constant.
    const GLenum halfFloat = GetGraphicsCaps().gles.halfFloatType;
    switch (internalFormat)
    {
        case GL_ALPHA:
        case GL_ALPHA8_EXT:
        case GL_LUMINANCE_ALPHA:
        case GL_LUMINANCE8_ALPHA8_EXT:
        case GL_RGB8:
        case GL_SRGB_EXT:
        case GL_SRGB8:
        case GL_RGBA8:
        case GL_SRGB_ALPHA_EXT:
        case GL_SRGB8_ALPHA8:
        case GL_R8:
        case GL_DEPTH_COMPONENT24:
        case kBGRA8:
            return GL_UNSIGNED_BYTE;
        case GL_RGBA4:
            return GL_UNSIGNED_SHORT_4_4_4_4;
        case GL_RGB5_A1:
            return GL_UNSIGNED_SHORT_5_5_5_1;
        case GL_RGB10_A2:
            return GL_UNSIGNED_INT_2_10_10_10_REV;
        case GL_RGB565:
            return GL_UNSIGNED_SHORT_5_6_5;
        case GL_R11F_G11F_B10F:
            return GL_UNSIGNED_INT_10F_11F_11F_REV;
        case GL_RGBA16F:
        case GL_R16F:
        case GL_RG16F:
            return halfFloat;
        case GL_RGBA32F:
        case GL_R32F:
        case GL_RG32F:
            return GL_FLOAT;
        case GL_R32I:
        case GL_RG32I:
        case GL_RGBA32I:
            return GL_INT;
        case GL_DEPTH_COMPONENT16:
            return GL_UNSIGNED_SHORT;
        case GL_DEPTH24_STENCIL8:
            return GL_UNSIGNED_INT_24_8;
        default:
            return 0;
    }
}

GLint ImageInternalFormatGLES(GLenum internalFormat)
{
    const GraphicsCapsGLES& gles = GetGraphicsCaps().gles;
    if (gles.hasSizedInternalFormats)
        return GLint(internalFormat);
    if (internalFormat == kBGRA8 && !gles.hasTextureStorage)
        return GL_RGBA;
    // ES 2 wants the internal format to equal the transfer format, so GL_RGBA8 becomes GL_RGBA
    // here. A compressed format would become 0 on this path.
    return GLint(ExternalFormatGLES(internalFormat));
}

bool IsCompressedFormatGLES(GLenum f)
{
    return IsDXT(f) || IsPVRTC2bpp(f) || IsPVRTC4bpp(f) || IsIn(f, kATC, 2) || f == GL_ETC1_RGB8_OES ||
           IsIn(f, kEAC, 7) || IsIn(f, kASTC, 6);
}

int MinStorageMipSizeGLES(int dimension, GLenum f)
{
    // The PVRTC tests must come before the general one: these formats also count as compressed and
    // would otherwise get 4.
    if (IsPVRTC4bpp(f))
        return dimension == 2 ? 8 : 16;
    if (IsPVRTC2bpp(f))
        return 16;
    if (IsCompressedFormatGLES(f))
        return 4;
    return 2;
}

bool IsCompressedTextureFormat(int format)
{
    return (format >= 10 && format <= 12) || (format >= 30 && format <= 36) || (format >= 41 && format <= 59);
}

namespace
{
bool IsDecompressedOnUpload(int format)
{
    // The order of the tests matters. The first rules out negative numbers and the second keeps
    // the index inside the caps table before it is read.
    return IsCompressedTextureFormat(format) && format < kTextureFormatCount &&
           !GetGraphicsCaps().supportsTextureFormat[format];
}
}

bool NeedsDecompressionGLES(int format)
{
    // UploadFormatGLES makes the same test without logging, so the two agree on which textures are
    // decompressed. Formats 41 to 59 return true without a message.
    if (!IsDecompressedOnUpload(format))
        return false;
    if (format >= 30 && format <= 33)
        ConsolePrintf("WARNING: PVRTC texture format is not supported, decompressing texture\n");
    else if (format >= 10 && format <= 12)
        ConsolePrintf("WARNING: DXT texture format is not supported, decompressing texture\n");
    else if (format == 34)
        ConsolePrintf("WARNING: ETC texture format is not supported, decompressing texture\n");
    else if (format == 35 || format == 36)
        ConsolePrintf("WARNING: ATC texture format is not supported, decompressing texture\n");
    return true;
}

int UploadFormatGLES(int format)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Decompressed data is uploaded as format 4, which InternalFormatGLES maps to GL_RGBA8 or the
    // sRGB format with alpha.
    if (IsDecompressedOnUpload(format))
        return 4;
    // Formats 5 and 8 have no case in InternalFormatGLES and would give 0 there, so they must be
    // replaced by 4 and 3 first. Formats 6 and 14 stay as they are only where the GPU supports
    // them.
    switch (format)
    {
        case 2:
            return 13;
        case 5:
            return 4;
        case 6:
            return caps.supportsTextureFormat[6] ? 6 : 4;
        case 8:
            return 3;
        case 14:
            return caps.supportsTextureFormat[14] ? 14 : 4;
        default:
            return format;
    }
}
