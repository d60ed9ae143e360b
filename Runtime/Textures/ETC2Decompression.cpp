/*
 * Expands ETC2 images, plain, with punch-through alpha or with an EAC alpha block, into tightly
 * packed RGBA bytes. DecompressETC2 reads each block as one or two big-endian 64-bit words, and
 * DecodeColorBlock picks the mode from the bits and from whether the second base colour leaves its
 * range. The mode decoders fill a 4 x 4 pixel array, which is then clipped into the destination.
 * The functions share only constant tables.
 */
#include <algorithm>

#include "Runtime/Textures/TextureDecompression.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
// The row comes from a sub-block's 3-bit table number and the column from the pixel index, whose
// high bit selects the sign and low bit the larger step.
const int32_t kModifierTables[8][4] = {
    {2, 8, -2, -8},
    {5, 17, -5, -17},
    {9, 29, -9, -29},
    {13, 42, -13, -42},
    {18, 60, -18, -60},
    {24, 80, -24, -80},
    {33, 106, -33, -106},
    {47, 183, -47, -183},
};
// Distances between the paint colours of T and H modes, selected by a 3-bit index.
const int32_t kDistances[8] = {3, 6, 11, 16, 23, 32, 41, 64};
// The row is the block's 4-bit table number and the column a pixel's 3-bit index; columns 0 to 3
// lower the base alpha and 4 to 7 raise or keep it.
const int32_t kAlphaModifierTables[16][8] = {
    {-3, -6, -9, -15, 2, 5, 8, 14},
    {-3, -7, -10, -13, 2, 6, 9, 12},
    {-2, -5, -8, -13, 1, 4, 7, 12},
    {-2, -4, -6, -13, 1, 3, 5, 12},
    {-3, -6, -8, -12, 2, 5, 7, 11},
    {-3, -7, -9, -11, 2, 6, 8, 10},
    {-4, -7, -8, -11, 3, 6, 7, 10},
    {-3, -5, -8, -11, 2, 4, 7, 10},
    {-2, -6, -8, -10, 1, 5, 7, 9},
    {-2, -5, -8, -10, 1, 4, 7, 9},
    {-2, -4, -8, -10, 1, 3, 7, 9},
    {-2, -5, -7, -10, 1, 4, 6, 9},
    {-3, -4, -7, -10, 2, 3, 6, 9},
    {-1, -2, -3, -10, 0, 1, 2, 9},
    {-4, -6, -8, -9, 3, 5, 7, 8},
    {-3, -5, -7, -9, 2, 4, 6, 8},
};

// The first byte ends up in bits 63 to 56. The bit positions used by all decoders below count from
// this layout.
uint64_t ReadBigEndian64(const uint8_t* p)
{
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value = value << 8 | p[i];
    return value;
}

// Returns count bits starting at bit lowest: lowest 59 with count 5 gives the top five bits of the
// word. count must stay below 32 to fit the result.
uint32_t Bits(uint64_t word, int lowest, int count)
{
    return uint32_t((word >> lowest) & ((uint64_t(1) << count) - 1));
}

uint8_t Clamp255(int32_t value)
{
    return uint8_t(std::clamp(value, 0, 255));
}

// These four repeat the top bits below the value, so the largest input becomes 255: Extend4(9) =
// 153, Extend5(16) = 132, Extend6(32) = 130 and Extend7(64) = 129.
int32_t Extend4(uint32_t v) { return int32_t(v << 4 | v); }
int32_t Extend5(uint32_t v) { return int32_t(v << 3 | v >> 2); }
int32_t Extend6(uint32_t v) { return int32_t(v << 2 | v >> 4); }
int32_t Extend7(uint32_t v) { return int32_t(v << 1 | v >> 6); }

// Reads three bits as two's complement: 0 to 3 stay, and 4 to 7 become -4 to -1.
int32_t SignExtend3(uint32_t v)
{
    return v & 4 ? int32_t(v) - 8 : int32_t(v);
}

// Signed and wider than a byte, so sums below 0 or above 255 survive until SetPixel clamps them.
struct Rgb
{
    int32_t r, g, b;
};

// Pixel (x, y) of a block, 4 bytes each, row-major.
using BlockPixels = uint8_t[4][4][4];

void SetPixel(BlockPixels& out, int x, int y, int32_t r, int32_t g, int32_t b, uint8_t a)
{
    out[y][x][0] = Clamp255(r);
    out[y][x][1] = Clamp255(g);
    out[y][x][2] = Clamp255(b);
    out[y][x][3] = a;
}

// The 2-bit index of pixel (x, y), stored column-major: most significant bits in bits 16-31.
uint32_t PixelIndex(uint64_t block, int x, int y)
{
    // Pixel (2, 1) has bit = 9, so its index is made of bit 25 (high) and bit 9 (low).
    const int bit = x * 4 + y;
    return Bits(block, 16 + bit, 1) << 1 | Bits(block, bit, 1);
}

// Four paint colours chosen by the pixel index (T and H modes).
void DecodePaintColors(uint64_t block, const Rgb (&paint)[4], bool punchThrough, bool opaque, BlockPixels& out)
{
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const uint32_t index = PixelIndex(block, x, y);
            // Index 2 is the transparent one only in punch-through blocks without the opaque bit;
            // otherwise it selects paint colour 2.
            if (punchThrough && !opaque && index == 2)
                SetPixel(out, x, y, 0, 0, 0, 0);
            else
                SetPixel(out, x, y, paint[index].r, paint[index].g, paint[index].b, 255);
        }
}

void DecodeTMode(uint64_t block, bool punchThrough, bool opaque, BlockPixels& out)
{
    // The first red is split around bit 58. That bit and bits 61 to 63 only serve to push the red
    // sum out of range, which is what selects this mode.
    const Rgb first = {Extend4(Bits(block, 59, 2) << 2 | Bits(block, 56, 2)), Extend4(Bits(block, 52, 4)), Extend4(Bits(block, 48, 4))};
    const Rgb second = {Extend4(Bits(block, 44, 4)), Extend4(Bits(block, 40, 4)), Extend4(Bits(block, 36, 4))};
    // Bit 33 is skipped because it is the differential or opaque bit.
    const int32_t d = kDistances[Bits(block, 34, 2) << 1 | Bits(block, 32, 1)];
    // The first colour is used as it is, while the second also appears lightened and darkened by
    // d.
    const Rgb paint[4] = {first, {second.r + d, second.g + d, second.b + d}, second, {second.r - d, second.g - d, second.b - d}};
    DecodePaintColors(block, paint, punchThrough, opaque, out);
}

void DecodeHMode(uint64_t block, bool punchThrough, bool opaque, BlockPixels& out)
{
    const uint32_t r1 = Bits(block, 59, 4);
    // Green and blue of the first colour are split for the same reason as in T mode: the bits in
    // between make the green sum overflow while the red sum stays in range.
    const uint32_t g1 = Bits(block, 56, 3) << 1 | Bits(block, 52, 1);
    const uint32_t b1 = Bits(block, 51, 1) << 3 | Bits(block, 47, 3);
    const uint32_t r2 = Bits(block, 43, 4);
    const uint32_t g2 = Bits(block, 39, 4);
    const uint32_t b2 = Bits(block, 35, 4);
    // The order of the two base colours supplies the distance index's lowest bit.
    const uint32_t orderBit = (r1 << 8 | g1 << 4 | b1) >= (r2 << 8 | g2 << 4 | b2) ? 1 : 0;
    // Only two index bits are stored. Equal base colours compare as >= and so give an order bit of
    // 1.
    const int32_t d = kDistances[Bits(block, 34, 1) << 2 | Bits(block, 32, 1) << 1 | orderBit];
    const Rgb first = {Extend4(r1), Extend4(g1), Extend4(b1)};
    const Rgb second = {Extend4(r2), Extend4(g2), Extend4(b2)};
    const Rgb paint[4] = {{first.r + d, first.g + d, first.b + d}, {first.r - d, first.g - d, first.b - d}, {second.r + d, second.g + d, second.b + d}, {second.r - d, second.g - d, second.b - d}};
    DecodePaintColors(block, paint, punchThrough, opaque, out);
}

// Planar mode has no transparent pixels.
void DecodePlanarMode(uint64_t block, BlockPixels& out)
{
    // Three colours are stored: o at the block's origin, h four pixels to the right and v four
    // pixels down. Red and blue have 6 bits and green 7, and some fields are split around bits
    // that select the mode.
    const int32_t ro = Extend6(Bits(block, 57, 6));
    const int32_t go = Extend7(Bits(block, 56, 1) << 6 | Bits(block, 49, 6));
    const int32_t bo = Extend6(Bits(block, 48, 1) << 5 | Bits(block, 43, 2) << 3 | Bits(block, 39, 3));
    const int32_t rh = Extend6(Bits(block, 34, 5) << 1 | Bits(block, 32, 1));
    const int32_t gh = Extend7(Bits(block, 25, 7));
    const int32_t bh = Extend6(Bits(block, 19, 6));
    const int32_t rv = Extend6(Bits(block, 13, 6));
    const int32_t gv = Extend7(Bits(block, 6, 7));
    const int32_t bv = Extend6(Bits(block, 0, 6));
    // Each channel is extrapolated from the origin in quarter steps, with 2 added for rounding.
    // With ro = 0, rh = 255 and rv = 0, column 1 gives (255 + 2) >> 2 = 64. With rh = rv = 255,
    // pixel (3, 3) reaches 383, which SetPixel clamps to 255.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            SetPixel(out, x, y, (x * (rh - ro) + y * (rv - ro) + 4 * ro + 2) >> 2, (x * (gh - go) + y * (gv - go) + 4 * go + 2) >> 2,
                     (x * (bh - bo) + y * (bv - bo) + 4 * bo + 2) >> 2, 255);
}

// Individual and differential modes: two sub-blocks, split by the flip bit, each a base colour
// plus a modifier from its table.
void DecodeSubBlocks(uint64_t block, const Rgb (&base)[2], bool punchThrough, bool opaque, BlockPixels& out)
{
    const bool flip = Bits(block, 32, 1) != 0;
    const uint32_t tables[2] = {Bits(block, 37, 3), Bits(block, 34, 3)};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            // A set flip bit stacks the halves as top and bottom; otherwise they lie side by side.
            const int sub = flip ? (y >= 2) : (x >= 2);
            const uint32_t index = PixelIndex(block, x, y);
            if (punchThrough && !opaque)
            {
                // Without the opaque bit index 2 is transparent and index 0 keeps the base colour.
                if (index == 2)
                {
                    SetPixel(out, x, y, 0, 0, 0, 0);
                    continue;
                }
                if (index == 0)
                {
                    SetPixel(out, x, y, base[sub].r, base[sub].g, base[sub].b, 255);
                    continue;
                }
            }
            // In a block that is not opaque only indices 1 and 3 arrive here, so the larger steps
            // are the only ones applied.
            const int32_t modifier = kModifierTables[tables[sub]][index];
            SetPixel(out, x, y, base[sub].r + modifier, base[sub].g + modifier, base[sub].b + modifier, 255);
        }
}

void DecodeColorBlock(uint64_t block, bool punchThrough, BlockPixels& out)
{
    const bool differentialBit = Bits(block, 33, 1) != 0;
    // With punch-through alpha the differential bit says "opaque" and the mode is always differential.
    const bool opaque = punchThrough ? differentialBit : true;
    if (!punchThrough && !differentialBit)
    {
        // Individual mode: both base colours are stored in full with 4 bits per channel, so no sum
        // can overflow and no other mode can be signalled.
        const Rgb base[2] = {{Extend4(Bits(block, 60, 4)), Extend4(Bits(block, 52, 4)), Extend4(Bits(block, 44, 4))},
                             {Extend4(Bits(block, 56, 4)), Extend4(Bits(block, 48, 4)), Extend4(Bits(block, 40, 4))}};
        DecodeSubBlocks(block, base, punchThrough, opaque, out);
        return;
    }
    const int32_t r = int32_t(Bits(block, 59, 5));
    const int32_t g = int32_t(Bits(block, 51, 5));
    const int32_t b = int32_t(Bits(block, 43, 5));
    // The second colour is the first plus an offset of -4 to 3. The sum is tested before it is
    // widened, because leaving 0..31 is the mode signal: 30 + 3 = 33 in red means T mode.
    const int32_t r2 = r + SignExtend3(Bits(block, 56, 3));
    const int32_t g2 = g + SignExtend3(Bits(block, 48, 3));
    const int32_t b2 = b + SignExtend3(Bits(block, 40, 3));
    // The order of the tests matters: green decides only when red is in range, and blue only when
    // both are. With all three in range the block is plain differential.
    if (r2 < 0 || r2 > 31)
        DecodeTMode(block, punchThrough, opaque, out);
    else if (g2 < 0 || g2 > 31)
        DecodeHMode(block, punchThrough, opaque, out);
    else if (b2 < 0 || b2 > 31)
        DecodePlanarMode(block, out);
    else
    {
        const Rgb base[2] = {{Extend5(uint32_t(r)), Extend5(uint32_t(g)), Extend5(uint32_t(b))},
                             {Extend5(uint32_t(r2)), Extend5(uint32_t(g2)), Extend5(uint32_t(b2))}};
        DecodeSubBlocks(block, base, punchThrough, opaque, out);
    }
}

// EAC alpha: base + modifier * multiplier with 3-bit indices stored column-major from the top bits.
void DecodeAlphaBlock(uint64_t block, BlockPixels& out)
{
    // Pixel (0, 0) uses bits 47 to 45 and pixel (3, 3) bits 2 to 0. A base of 128 with modifier
    // -15 and multiplier 10 gives -22, which is clamped to 0. Only the alpha bytes are written, so
    // the colours decoded earlier stay.
    const int32_t base = int32_t(Bits(block, 56, 8));
    const int32_t multiplier = int32_t(Bits(block, 52, 4));
    const int32_t* modifiers = kAlphaModifierTables[Bits(block, 48, 4)];
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
            out[y][x][3] = Clamp255(base + modifiers[Bits(block, 45 - 3 * (x * 4 + y), 3)] * multiplier);
}
}

bool DecompressETC2(int32_t format, int32_t width, int32_t height, const uint8_t* source, int32_t dstWidth, int32_t dstHeight, uint8_t* destination)
{
    // The range test relies on the ETC2 formats having consecutive values, with the RGB one first
    // and the RGBA8 one last.
    if (format < kTexFormatETC2_RGB || format > kTexFormatETC2_RGBA8)
        return false;
    const bool punchThrough = format == kTexFormatETC2_RGBA1;
    const bool eacAlpha = format == kTexFormatETC2_RGBA8;
    // A negative size counts as 0, so no block is read and the call still returns true.
    const int32_t blocksX = (std::max(width, 0) + 3) / 4;
    const int32_t blocksY = (std::max(height, 0) + 3) / 4;
    for (int32_t by = 0; by < blocksY; ++by)
    {
        for (int32_t bx = 0; bx < blocksX; ++bx)
        {
            BlockPixels pixels;
            if (eacAlpha)
            {
                // In the 16-byte form alpha comes first and colour second. Colour is decoded first
                // because it sets each alpha byte to 255.
                DecodeColorBlock(ReadBigEndian64(source + 8), false, pixels);
                DecodeAlphaBlock(ReadBigEndian64(source), pixels);
                // source moves on for each block, including those clipped away entirely, so later
                // blocks are still read from the right place.
                source += 16;
            }
            else
            {
                DecodeColorBlock(ReadBigEndian64(source), punchThrough, pixels);
                source += 8;
            }
            for (int32_t y = 0; y < 4; ++y)
            {
                const int32_t row = by * 4 + y;
                // Later rows of the block lie further down still, so leaving the loop skips
                // nothing that is visible.
                if (row >= dstHeight)
                    break;
                for (int32_t x = 0; x < 4 && bx * 4 + x < dstWidth; ++x)
                {
                    uint8_t* pixel = destination + (size_t(row) * size_t(dstWidth) + size_t(bx * 4 + x)) * 4;
                    for (int c = 0; c < 4; ++c)
                        pixel[c] = pixels[y][x][c];
                }
            }
        }
    }
    return true;
}
