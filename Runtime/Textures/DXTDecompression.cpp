/*
 * Expands DXT1, DXT3 and DXT5 images into tightly packed RGBA bytes. DecompressDXT walks the 4 x 4
 * blocks in row order, decodes each into a small pixel array and copies the part that lies inside
 * the destination. The colour decoder runs first and sets alpha too; for DXT3 and DXT5 an alpha
 * decoder then replaces it.
 */
#include <cstring>

#include "Runtime/Textures/TextureDecompression.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
// Repeats each channel's top bits in its low bits, so 0 stays 0 and the maximum becomes 255: a
// 5-bit 16 gives 128 | 4 = 132.
void Expand565(uint16_t value, uint8_t rgba[4])
{
    const int r = (value >> 11) & 31, g = (value >> 5) & 63, b = value & 31;
    rgba[0] = uint8_t((r << 3) | (r >> 2));
    rgba[1] = uint8_t((g << 2) | (g >> 4));
    rgba[2] = uint8_t((b << 3) | (b >> 2));
    rgba[3] = 255;
}

// The weights add up to the divisor, so the result stays between a and b. The division truncates:
// weights 2 and 1 on 255 and 0 give 170.
uint8_t Mix(int a, int b, int weightA, int weightB, int divisor)
{
    return uint8_t((a * weightA + b * weightB) / divisor);
}

// The colour half of every block: two 5:6:5 end points and 2-bit indices, row by row. DXT1 alone
// switches to three colours and transparent black when the first end point is not the larger.
void DecodeColorBlock(const uint8_t* block, bool allowTransparent, uint8_t out[16][4])
{
    const uint16_t c0 = uint16_t(block[0] | block[1] << 8);
    const uint16_t c1 = uint16_t(block[2] | block[3] << 8);
    uint8_t palette[4][4];
    Expand565(c0, palette[0]);
    Expand565(c1, palette[1]);
    // Equal end points count as not larger, so such a DXT1 block uses the three-colour palette.
    const bool fourColors = c0 > c1 || !allowTransparent;
    for (int channel = 0; channel < 3; ++channel)
    {
        const int a = palette[0][channel], b = palette[1][channel];
        palette[2][channel] = fourColors ? Mix(a, b, 2, 1, 3) : Mix(a, b, 1, 1, 2);
        palette[3][channel] = fourColors ? Mix(a, b, 1, 2, 3) : 0;
    }
    palette[2][3] = 255;
    palette[3][3] = fourColors ? 255 : 0;
    // Pixel 0 takes the lowest two bits; pixel 5 takes bits 10 and 11.
    const uint32_t indices = uint32_t(block[4]) | uint32_t(block[5]) << 8 | uint32_t(block[6]) << 16 | uint32_t(block[7]) << 24;
    for (int pixel = 0; pixel < 16; ++pixel)
        memcpy(out[pixel], palette[(indices >> (2 * pixel)) & 3], 4);
}

// DXT3: 4-bit alpha per pixel, row by row.
void DecodeExplicitAlpha(const uint8_t* block, uint8_t out[16][4])
{
    for (int pixel = 0; pixel < 16; ++pixel)
    {
        // The low nibble belongs to the even pixel. Multiplying by 17 spreads 0..15 over 0..255,
        // so 8 becomes 136.
        const int nibble = (block[pixel / 2] >> (4 * (pixel % 2))) & 15;
        out[pixel][3] = uint8_t(nibble * 17);
    }
}

// DXT5: two alpha end points and 3-bit indices; eight interpolated values when the first is the
// larger, otherwise six and the extremes 0 and 255.
void DecodeInterpolatedAlpha(const uint8_t* block, uint8_t out[16][4])
{
    const int a0 = block[0], a1 = block[1];
    uint8_t palette[8] = {uint8_t(a0), uint8_t(a1)};
    if (a0 > a1)
    {
        // With end points 255 and 3, entry 2 is (255 * 6 + 3 * 1) / 7 = 219.
        for (int i = 1; i < 7; ++i)
            palette[i + 1] = Mix(a0, a1, 7 - i, i, 7);
    }
    else
    {
        // With end points 0 and 255, entries 2 to 5 are 51, 102, 153 and 204.
        for (int i = 1; i < 5; ++i)
            palette[i + 1] = Mix(a0, a1, 5 - i, i, 5);
        palette[6] = 0;
        palette[7] = 255;
    }
    // The indices are gathered into one 48-bit value because some cross a byte boundary: pixel 5
    // uses bits 15 to 17.
    uint64_t indices = 0;
    for (int i = 0; i < 6; ++i)
        indices |= uint64_t(block[2 + i]) << (8 * i);
    for (int pixel = 0; pixel < 16; ++pixel)
        out[pixel][3] = palette[(indices >> (3 * pixel)) & 7];
}
}

// width and height describe the source and set the block count, rounded up, so a width of 5 reads
// two blocks per row. The destination size only clips the writes.
bool DecompressDXT(int32_t format, int32_t width, int32_t height, const uint8_t* source, int32_t dstWidth, int32_t dstHeight,
                   uint8_t* destination)
{
    if (format != kTexFormatDXT1 && format != kTexFormatDXT3 && format != kTexFormatDXT5)
        return false;
    const int blockBytes = format == kTexFormatDXT1 ? 8 : 16;
    const int blocksWide = (width + 3) / 4;
    const int blocksHigh = (height + 3) / 4;
    for (int by = 0; by < blocksHigh; ++by)
    {
        for (int bx = 0; bx < blocksWide; ++bx)
        {
            const uint8_t* block = source + (int64_t(by) * blocksWide + bx) * blockBytes;
            uint8_t pixels[16][4];
            if (format == kTexFormatDXT1)
                DecodeColorBlock(block, true, pixels);
            else
            {
                // Colour sits in the second half of the 16 bytes. It must be decoded before alpha,
                // because it writes 255 into each alpha byte.
                DecodeColorBlock(block + 8, false, pixels);
                if (format == kTexFormatDXT3)
                    DecodeExplicitAlpha(block, pixels);
                else
                    DecodeInterpolatedAlpha(block, pixels);
            }
            for (int row = 0; row < 4; ++row)
            {
                const int y = by * 4 + row;
                for (int column = 0; column < 4; ++column)
                {
                    const int x = bx * 4 + column;
                    if (x < dstWidth && y < dstHeight)
                        memcpy(destination + (int64_t(y) * dstWidth + x) * 4, pixels[row * 4 + column], 4);
                }
            }
        }
    }
    return true;
}
