/*
 * Decodes a PNG in two steps that share one libpng read struct: ReadHeader creates it and reads as
 * far as the image size, then Decode sets up the conversions and writes the rows into the caller's
 * memory. Each step arms its own setjmp, because a jump target is valid only while the function
 * that set it is still running. A libpng error destroys the struct and marks the decoder failed. A
 * finished Decode destroys the struct too, so a second Decode returns without writing.
 */
#include "Runtime/Textures/PngDecoder.h"

#include <climits>
#include <png.h>

#include "Runtime/Textures/TextureFormat.h"

// libpng reports errors by longjmp into the frames below: no object with a destructor lives in
// them, and state that must survive a jump is kept in members.

namespace
{
void SilentWarning(png_structp, png_const_charp)
{
}
}

PngDecoder::~PngDecoder()
{
    Destroy();
}

void PngDecoder::Destroy()
{
    // The array is held in a member, so a jump out of png_read_rows still gets it freed here.
    delete[] m_RowPointers;
    m_RowPointers = nullptr;
    if (m_Png != nullptr)
        png_destroy_read_struct(&m_Png, m_Info != nullptr ? &m_Info : nullptr, nullptr);
    m_Png = nullptr;
    m_Info = nullptr;
}

void PngDecoder::FailAndDestroy()
{
    Destroy();
    Fail();
}

void PngDecoder::ReadCallback(png_structp png, png_bytep data, size_t length)
{
    PngDecoder* decoder = static_cast<PngDecoder*>(png_get_io_ptr(png));
    // A short read has to end in png_error, which jumps and does not return; otherwise libpng
    // would parse bytes that were never filled in.
    if (decoder->Read(data, length) < length)
        png_error(png, "Read Error");
}

void PngDecoder::ReadHeader()
{
    if (m_Failed)
        return;
    m_Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, &SilentWarning);
    if (m_Png == nullptr)
    {
        Fail();
        return;
    }
    m_Info = png_create_info_struct(m_Png);
    if (m_Info == nullptr)
    {
        FailAndDestroy();
        return;
    }
    if (setjmp(png_jmpbuf(m_Png)))
    {
        FailAndDestroy();
        return;
    }
    png_set_read_fn(m_Png, this, &PngDecoder::ReadCallback);
    // A damaged chunk, critical or not, fails the picture rather than decoding it partly.
    png_set_crc_action(m_Png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
    png_read_info(m_Png, m_Info);
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0;
    png_get_IHDR(m_Png, m_Info, &width, &height, &bitDepth, &colorType, nullptr, nullptr, nullptr);
    // libpng's sizes are unsigned 32-bit while the members are signed, so a larger side would turn
    // negative in the casts below.
    if (width > INT32_MAX || height > INT32_MAX)
    {
        FailAndDestroy();
        return;
    }
    m_Width = int32_t(width);
    m_Height = int32_t(height);
}

void PngDecoder::Decode(uint8_t* destination, int32_t rowBytes, uint32_t flags, int32_t format)
{
    if (m_Failed || m_Png == nullptr)
        return;
    if (setjmp(png_jmpbuf(m_Png)))
    {
        FailAndDestroy();
        return;
    }
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0, interlaceType = 0;
    png_get_IHDR(m_Png, m_Info, &width, &height, &bitDepth, &colorType, &interlaceType, nullptr, nullptr);
    const bool hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0;
    switch (format)
    {
        case kTexFormatBGRA32:
            png_set_bgr(m_Png);
            if (!hasAlpha)
                png_set_add_alpha(m_Png, 0xFF, PNG_FILLER_AFTER);
            break;
        case kTexFormatARGB32:
            if (!hasAlpha)
                png_set_add_alpha(m_Png, 0xFF, PNG_FILLER_BEFORE);
            png_set_swap_alpha(m_Png);
            break;
        case kTexFormatRGBA32:
            if (!hasAlpha)
                png_set_add_alpha(m_Png, 0xFF, PNG_FILLER_AFTER);
            break;
        default:
            FailAndDestroy();
            return;
    }
    png_set_strip_16(m_Png);
    png_set_packing(m_Png);
    const bool grey = (colorType & PNG_COLOR_MASK_COLOR) == 0;
    if (colorType == PNG_COLOR_TYPE_PALETTE || (grey && bitDepth < 8) || png_get_valid(m_Png, m_Info, PNG_INFO_tRNS))
        png_set_expand(m_Png);
    // The accepted formats all have three colour channels, so a lone grey value is copied into
    // each.
    if (grey)
        png_set_gray_to_rgb(m_Png);
    double fileGamma = 0.0;
    if (png_get_gAMA(m_Png, m_Info, &fileGamma))
        png_set_gamma(m_Png, 2.0, fileGamma);
    const int passes = png_set_interlace_handling(m_Png);
    // This comes after the conversions are chosen, so that png_get_rowbytes reports the converted
    // row: 100 pixels of four channels need 400 bytes.
    png_read_update_info(m_Png, m_Info);

    // The rows libpng will write must fit the caller's rows.
    if (rowBytes < 0 || png_get_rowbytes(m_Png, m_Info) > size_t(rowBytes))
    {
        FailAndDestroy();
        return;
    }
    m_RowPointers = new uint8_t*[height];
    for (png_uint_32 i = 0; i < height; ++i)
    {
        // With height 4 and bottom-up rows, file row 0 goes to destination row 3 and file row 3 to
        // row 0.
        const png_uint_32 row = (flags & kDecodeRowsBottomUp) ? height - 1 - i : i;
        m_RowPointers[i] = destination + size_t(rowBytes) * row;
    }
    // An interlaced picture takes several passes, each filling in more pixels of the same rows; a
    // plain one takes a single pass.
    for (int pass = 0; pass < passes; ++pass)
        png_read_rows(m_Png, m_RowPointers, nullptr, height);
    // Damage after the last row still jumps from here and fails the picture, although the
    // destination is already written.
    png_read_end(m_Png, nullptr);
    Destroy();
}
