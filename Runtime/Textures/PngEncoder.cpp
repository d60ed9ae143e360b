/*
 * Turns bottom-up pixel rows into a PNG stream that leaves through an append callback, so the same
 * encoder can fill any kind of output. EncodeImageToPNG collects the bytes in a temporary array
 * through EncodeImageToPNGBuffer, which converts the image if needed and calls PngEncode, and then
 * writes that array to the file.
 */
#include "Runtime/Textures/PngEncoder.h"

#include <algorithm>
#include <cstring>
#include <png.h>

#include "Runtime/CoreServices/Files/FileUtilities.h"

// libpng reports errors by longjmp into PngEncode: no object with a destructor lives in it.

namespace
{
struct PngOutput
{
    void* userData;
    PngAppendCallback append;
};

void WriteCallback(png_structp png, png_bytep data, size_t length)
{
    const PngOutput* output = static_cast<const PngOutput*>(png_get_io_ptr(png));
    output->append(output->userData, data, length);
}

void FlushCallback(png_structp)
{
}
}

void AppendBytesCallback(void* bytes, const uint8_t* data, size_t size)
{
    // Growth is by half the capacity or to the needed size, whichever is larger, so many small
    // writes cause few reallocations. With 4000 bytes held, a capacity of 4096 and 200 more to
    // add, 4200 are needed and 6144 are reserved.
    dynamic_array<uint8_t>& array = *static_cast<dynamic_array<uint8_t>*>(bytes);
    const size_t needed = array.size() + size;
    if (needed > array.capacity())
        array.reserve(std::max(needed, array.capacity() + array.capacity() / 2));
    const size_t start = array.size();
    array.resize(needed);
    std::memcpy(array.data() + start, data, size);
}

bool PngEncode(const uint8_t* pixels, int32_t width, int32_t height, int32_t rowBytes, int32_t format, void* userData,
               PngAppendCallback append)
{
    PngOutput output{userData, append};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr)
    {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // A libpng error lands here. Both pointers are set before setjmp and not changed afterwards,
    // so they still hold their values; bytes already appended stay in the caller's output.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &output, &WriteCallback, &FlushCallback);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, format == kTexFormatRGB24 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // PNG stores the top row first, so three bottom-up rows go out as 2, 1, 0. The 64-bit product
    // keeps the offset of a large picture from overflowing.
    for (int32_t row = height - 1; row >= 0; --row)
        png_write_row(png, pixels + int64_t(row) * rowBytes);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool EncodeImageToPNGBuffer(const ImageReference& image, dynamic_array<uint8_t>& bytes)
{
    // Encoding a view without pixels would write uninitialised bytes.
    if (image.GetImageData() == nullptr || image.GetWidth() < 1 || image.GetHeight() < 1)
        return false;
    const int32_t target = HasAlphaTextureFormat(image.GetFormat()) ? kTexFormatRGBA32 : kTexFormatRGB24;
    // Declared outside the branch because source may point at it until PngEncode has returned.
    Image converted;
    const ImageReference* source = &image;
    if (image.GetFormat() != target)
    {
        converted.SetImage(image.GetWidth(), image.GetHeight(), target, true);
        if (converted.GetImageData() == nullptr)
            return false;
        converted.BlitImage(image, 0);
        source = &converted;
    }
    bytes.reserve(4096);
    const bool encoded = PngEncode(source->GetImageData(), source->GetWidth(), source->GetHeight(), source->GetRowBytes(), target, &bytes,
                                   &AppendBytesCallback);
    return encoded && !bytes.empty();
}

bool EncodeImageToPNG(const ImageReference& image, const char* path)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    if (!EncodeImageToPNGBuffer(image, bytes))
        return false;
    return WriteToFile(bytes.data(), bytes.size(), path);
}
