#pragma once

#include "Runtime/Textures/ImageDecoder.h"

struct png_struct_def;
struct png_info_def;

// PNG through libpng. Palette, grey, 16-bit and interlaced pictures decode to 8-bit RGBA32, ARGB32
// or BGRA32; a picture without alpha gets opaque alpha. Chunk CRC errors fail the decode.
class PngDecoder : public ImageDecoder
{
public:
    ~PngDecoder() override;
    void ReadHeader() override;
    void Decode(uint8_t* destination, int32_t rowBytes, uint32_t flags, int32_t format) override;

private:
    static void ReadCallback(png_struct_def* png, uint8_t* data, size_t length);
    // Destroys the libpng structures and the row-pointer array; safe to call twice.
    void Destroy();
    void FailAndDestroy();

    png_struct_def* m_Png = nullptr;
    png_info_def* m_Info = nullptr;
    uint8_t** m_RowPointers = nullptr;
};
