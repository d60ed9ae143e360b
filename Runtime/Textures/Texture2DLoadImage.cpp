/*
 * Turns a JPEG or PNG held in memory into the content of a Texture2D. LoadImage picks the decoder
 * by the first byte; both loaders share one template that opens the picture, asks PrepareForDecode
 * where the rows should go and decodes there. Without compression the rows land in the texture's
 * own storage, with it in a scratch buffer as RGBA32. Input that can't be decoded is replaced by a
 * built-in 8x8 placeholder.
 */
#include <limits>

#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/Textures/JpegDecoder.h"
#include "Runtime/Textures/PngDecoder.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
template<class Decoder>
bool LoadIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool compress, int defaultFormat,
                     dynamic_array<uint8_t>& scratch)
{
    Decoder decoder;
    decoder.OpenMemory(data, size);
    const int format = compress ? kTexFormatDXT5 : defaultFormat;
    ImageReference view;
    // The header alone claims the size: a few bytes may describe a picture far larger than any
    // texture the device can hold, and the storage is committed before a row decodes.
    const int maxSize = GetGraphicsCaps().maxTextureSize;
    if (!decoder.IsFailed() && (decoder.GetWidth() > maxSize || decoder.GetHeight() > maxSize))
        return false;
    if (decoder.IsFailed() || !texture.PrepareForDecode(format, decoder.GetWidth(), decoder.GetHeight(), compress, view, scratch))
        return false;
    decoder.Decode(view.GetImageData(), view.GetRowBytes(), ImageDecoder::kDecodeRowsBottomUp, view.GetFormat());
    if (decoder.IsFailed())
    {
        // Rows decoded before the failure are dropped with their buffer. Without compression they
        // are already in the texture, where LoadImage replaces them with the placeholder.
        scratch = dynamic_array<uint8_t>(kMemTempAlloc);
        return false;
    }
    return true;
}
}

bool LoadJPEGIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool compress, int defaultFormat,
                         dynamic_array<uint8_t>& scratch)
{
    return LoadIntoTexture<JpegDecoder>(texture, data, size, compress, defaultFormat, scratch);
}

bool LoadPNGIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool compress, int defaultFormat,
                        dynamic_array<uint8_t>& scratch)
{
    return LoadIntoTexture<PngDecoder>(texture, data, size, compress, defaultFormat, scratch);
}

bool Texture2D::PrepareForDecode(int format, int width, int height, bool compress, ImageReference& view, dynamic_array<uint8_t>& scratch)
{
    // Storage is reused only when there is a block: a texture whose CPU copy was dropped would
    // otherwise refuse the view and show the placeholder.
    const bool reuse = GetTextureData() != nullptr && m_Width == width && m_Height == height && GetTextureFormat() == format;
    if (!reuse && !InitTexture(width, height, format, (HasMipMap() ? kTexInitMipMaps : 0) | kTexInitDontFill, 1))
        return false;
    if (!compress)
        return GetWriteImageReference(view, 0, 0);
    if (uint32_t(width) > 0xFFFFFFFCu || uint32_t(height) > 0xFFFFFFFCu)
        return false;
    const int32_t bytes = HasMipMap() ? CalculateFullMipChainSize(width, height, kTexFormatRGBA32)
                                      : CalculateImageSize(width, height, kTexFormatRGBA32);
    if (bytes == 0 && width > 0 && height > 0)
        return false;
    // The buffer covers the whole mip chain when the texture has one, but the view spans the top
    // level alone: a 100x50 picture gets rows of 400 bytes. The view points into scratch, so
    // scratch must not be resized or freed while the view is in use.
    scratch.resize(size_t(bytes));
    view = ImageReference(width, height, width * 4, kTexFormatRGBA32, scratch.data());
    return true;
}

bool Texture2D::LoadImage(const uint8_t* data, size_t size, bool compress, bool markNonReadable)
{
    dynamic_array<uint8_t> scratch(kMemTempAlloc);
    // Decoding may write into the existing block, so sharing has to end before PrepareForDecode
    // hands out a view of it.
    UnshareTextureData();
    compress = compress && GetGraphicsCaps().hasS3TC;
    bool decoded = false;
    if (data != nullptr && size != 0)
    {
        // JPEG data starts with byte 0xFF and the PNG signature with 0x89; any other first byte
        // leaves decoded false and leads to the placeholder.
        if (data[0] == 0xFF)
            decoded = LoadJPEGIntoTexture(*this, data, size, compress, kTexFormatRGB24, scratch);
        else if (data[0] == 0x89)
            decoded = LoadPNGIntoTexture(*this, data, size, compress, kTexFormatARGB32, scratch);
    }
    if (decoded && compress)
        return false;
    if (!decoded)
    {
        if (!InitTexture(8, 8, kTexFormatRGB24, 0, 1))
            return false;
        UnshareTextureData();
        memcpy(GetTextureData()->GetData(), kLoadImagePlaceholder, sizeof(kLoadImagePlaceholder));
    }
    if (markNonReadable)
    {
        m_IsReadable = false;
        m_KeptOnDevice = true;
    }
    UpdateImageData();
    return true;
}
