/*
 * Turns one camera frame into packed BGRA in a buffer the caller has sized at width × height × 4
 * bytes. YUYV is checked for length and then converted a pixel pair at a time in integer
 * arithmetic. JPEG goes through libjpeg, whose errors jump back into Decode and whose warnings set
 * a flag Decode checks between rows. No state is kept between calls.
 */
#include "Platform/CameraKit/PixelConversion.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace
{
uint8_t Clamp(int value)
{
    return uint8_t(value < 0 ? 0 : (value > 255 ? 255 : value));
}

// The factors are scaled by 256: adding 128 rounds and the shift divides. Luma 235 with neutral
// chroma gives (298 × 219 + 128) >> 8 = 255, and luma 16 gives 0.
void WritePixel(uint8_t* pixel, int y, int u, int v)
{
    const int c = 298 * (y - 16);
    const int d = u - 128;
    const int e = v - 128;
    pixel[0] = Clamp((c + 516 * d + 128) >> 8);
    pixel[1] = Clamp((c - 100 * d - 208 * e + 128) >> 8);
    pixel[2] = Clamp((c + 409 * e + 128) >> 8);
    pixel[3] = 255;
}

// libjpeg reports through longjmp; a warning (a truncated or corrupt stream) counts as a refusal.
struct DecodeErrors
{
    // Must stay the first member: libjpeg hands back a pointer to it, which the handlers cast to
    // the whole struct.
    jpeg_error_mgr manager;
    std::jmp_buf exit;
    bool warned;
};

void ExitOnError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<DecodeErrors*>(info->err)->exit, 1);
}

void NoteWarning(j_common_ptr info, int level)
{
    // libjpeg gives warnings a negative level and trace messages zero or more.
    if (level < 0)
        reinterpret_cast<DecodeErrors*>(info->err)->warned = true;
}

void Quiet(j_common_ptr)
{
}

// Plain data only between setjmp and longjmp.
bool Decode(jpeg_decompress_struct& info, DecodeErrors& errors, const uint8_t* source, size_t sourceSize, uint32_t width,
            uint32_t height, uint8_t* destination)
{
    // Set before the first libjpeg call, since creating the decompressor can already fail. Each
    // return leaves the clean-up to the caller.
    if (setjmp(errors.exit) != 0)
        return false;
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, source, static_cast<unsigned long>(sourceSize));
    // The size must match before a row is written, because the destination was sized from the
    // caller's width and height.
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || info.image_width != width || info.image_height != height)
        return false;
    // Set after the header is read, which resets the output colour space to its default.
    info.out_color_space = JCS_EXT_BGRA;
    if (!jpeg_start_decompress(&info))
        return false;
    while (info.output_scanline < info.output_height && !errors.warned)
    {
        JSAMPROW row = destination + size_t(info.output_scanline) * width * 4;
        jpeg_read_scanlines(&info, &row, 1);
    }
    if (errors.warned)
        return false;
    jpeg_finish_decompress(&info);
    // Finishing reads the rest of the stream and can still raise a warning.
    return !errors.warned;
}
} // namespace

bool ConvertYuyvToBgra(const uint8_t* source, size_t sourceSize, uint32_t width, uint32_t height, uint32_t stride,
                       uint8_t* destination)
{
    // Pairs are rounded up: width 5 takes 3 pairs, 12 bytes. The last row needs no padding, so two
    // such rows at stride 16 need 28 bytes. Zero heights are refused before height - 1 could wrap.
    const size_t rowBytes = (size_t(width) + 1) / 2 * 4;
    if (width == 0 || height == 0 || stride < rowBytes || sourceSize < size_t(stride) * (height - 1) + rowBytes)
        return false;
    for (uint32_t row = 0; row < height; ++row)
    {
        const uint8_t* line = source + size_t(row) * stride;
        uint8_t* pixels = destination + size_t(row) * width * 4;
        for (uint32_t x = 0; x < width; x += 2)
        {
            const uint8_t* pair = line + size_t(x) * 2;
            WritePixel(pixels + size_t(x) * 4, pair[0], pair[1], pair[3]);
            if (x + 1 < width)
                WritePixel(pixels + size_t(x) * 4 + 4, pair[2], pair[1], pair[3]);
        }
    }
    return true;
}

bool DecodeMjpegToBgra(const uint8_t* source, size_t sourceSize, uint32_t width, uint32_t height, uint8_t* destination)
{
    if (sourceSize == 0)
        return false;
    jpeg_decompress_struct info{};
    DecodeErrors errors{};
    // The handlers are replaced after jpeg_std_error, which fills in the defaults. The zeroed info
    // lets the destroy call below work even if creation failed.
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = &ExitOnError;
    errors.manager.emit_message = &NoteWarning;
    errors.manager.output_message = &Quiet;
    const bool decoded = Decode(info, errors, source, sourceSize, width, height, destination);
    jpeg_destroy_decompress(&info);
    return decoded;
}
