#include <cstring>

#include "Runtime/Textures/TextureDecompression.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
struct PVRTCColor
{
    int32_t r, g, b, a;
};

uint32_t ReadLittleEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Colour A sits in the low half of the colour word (bit 0 is the mode bit), colour B in the high
// half. Opaque colours (top bit set) are RGB 5:5:5 (A's blue 4 bits), translucent ones ARGB 3:4:4:4
// (A's blue 3 bits); channels widen to 5 bits and alpha to 4 by bit replication.
PVRTCColor UnpackColorA(uint32_t word)
{
    if (word & 0x8000)
    {
        const int32_t blue = (word >> 1) & 0xF;
        return {int32_t((word >> 10) & 0x1F), int32_t((word >> 5) & 0x1F), blue << 1 | blue >> 3, 0xF};
    }
    const int32_t red = (word >> 8) & 0xF;
    const int32_t green = (word >> 4) & 0xF;
    const int32_t blue = (word >> 1) & 0x7;
    return {red << 1 | red >> 3, green << 1 | green >> 3, blue << 2 | blue >> 1, int32_t((word >> 12) & 0x7) << 1};
}

PVRTCColor UnpackColorB(uint32_t word)
{
    if (word & 0x80000000)
        return {int32_t((word >> 26) & 0x1F), int32_t((word >> 21) & 0x1F), int32_t((word >> 16) & 0x1F), 0xF};
    const int32_t red = (word >> 24) & 0xF;
    const int32_t green = (word >> 20) & 0xF;
    const int32_t blue = (word >> 16) & 0xF;
    return {red << 1 | red >> 3, green << 1 | green >> 3, blue << 1 | blue >> 3, int32_t((word >> 28) & 0x7) << 1};
}

// Block (x, y) in Morton order: y's bits on the even positions, x's on the odd ones, for as many
// bits as the shorter side has; the rest of the longer side's coordinate goes above.
uint32_t TwiddleIndex(uint32_t blocksX, uint32_t blocksY, uint32_t x, uint32_t y)
{
    uint32_t minimum = blocksX;
    uint32_t rest = y;
    if (blocksY < blocksX)
    {
        minimum = blocksY;
        rest = x;
    }
    uint32_t index = 0;
    uint32_t sourceBit = 1;
    uint32_t destinationBit = 1;
    uint32_t shift = 0;
    while (sourceBit < minimum)
    {
        if (y & sourceBit)
            index |= destinationBit;
        if (x & sourceBit)
            index |= destinationBit << 1;
        sourceBit <<= 1;
        destinationBit <<= 2;
        ++shift;
    }
    return index | (rest >> shift) << (2 * shift);
}

const int32_t kStandardWeights[4] = {0, 3, 5, 8};
const int32_t kPunchThroughWeights[4] = {0, 4, 4, 8};

class PVRTCDecoder
{
public:
    PVRTCDecoder(int32_t bitsPerPixel, int32_t width, int32_t height, const uint8_t* source)
        : m_TwoBit(bitsPerPixel == 2),
          m_BlockWidth(bitsPerPixel == 2 ? 8 : 4),
          m_Source(source)
    {
        // At least 2 x 2 blocks are stored, however small the image.
        m_VirtualWidth = width > 2 * m_BlockWidth ? width : 2 * m_BlockWidth;
        m_VirtualHeight = height > 8 ? height : 8;
        m_BlocksX = uint32_t(m_VirtualWidth / m_BlockWidth);
        m_BlocksY = uint32_t(m_VirtualHeight / 4);
    }

    void DecodePixel(int32_t x, int32_t y, uint8_t* out)
    {
        // The four blocks whose centres surround the pixel; the top and left edges wrap around.
        const uint32_t shiftedX = uint32_t(x - m_BlockWidth / 2 + m_VirtualWidth) & uint32_t(m_VirtualWidth - 1);
        const uint32_t shiftedY = uint32_t(y - 2 + m_VirtualHeight) & uint32_t(m_VirtualHeight - 1);
        const uint32_t blockX = shiftedX / uint32_t(m_BlockWidth);
        const uint32_t blockY = shiftedY / 4;
        if (!m_Cached || blockX != m_CachedX || blockY != m_CachedY)
            LoadNeighbourhood(blockX, blockY);
        const int32_t dx = int32_t(shiftedX % uint32_t(m_BlockWidth));
        const int32_t dy = int32_t(shiftedY % 4);

        const PVRTCColor a = Interpolate(m_ColorA, dx, dy);
        const PVRTCColor b = Interpolate(m_ColorB, dx, dy);
        bool punchThrough = false;
        const int32_t weight = ModulationWeight(dx + m_BlockWidth / 2, dy + 2, punchThrough);
        out[0] = uint8_t((a.r * 8 + (b.r - a.r) * weight) >> 3);
        out[1] = uint8_t((a.g * 8 + (b.g - a.g) * weight) >> 3);
        out[2] = uint8_t((a.b * 8 + (b.b - a.b) * weight) >> 3);
        out[3] = punchThrough ? 0 : uint8_t((a.a * 8 + (b.a - a.a) * weight) >> 3);
    }

private:
    enum
    {
        kGridWidth = 16,
        kGridHeight = 8
    };

    // Blocks P (top left), Q (top right), R (bottom left) and S (bottom right), unpacked once while
    // consecutive pixels share them.
    void LoadNeighbourhood(uint32_t blockX, uint32_t blockY)
    {
        const uint32_t nextX = (blockX + 1) & (m_BlocksX - 1);
        const uint32_t nextY = (blockY + 1) & (m_BlocksY - 1);
        const uint32_t xs[4] = {blockX, nextX, blockX, nextX};
        const uint32_t ys[4] = {blockY, blockY, nextY, nextY};
        for (int i = 0; i < 4; ++i)
        {
            const uint8_t* block = m_Source + size_t(TwiddleIndex(m_BlocksX, m_BlocksY, xs[i], ys[i])) * 8;
            const uint32_t modulation = ReadLittleEndian32(block);
            const uint32_t color = ReadLittleEndian32(block + 4);
            m_ColorA[i] = UnpackColorA(color);
            m_ColorB[i] = UnpackColorB(color);
            UnpackModulation(modulation, color & 1, (i & 1) * m_BlockWidth, (i >> 1) * 4);
        }
        m_Cached = true;
        m_CachedX = blockX;
        m_CachedY = blockY;
    }

    void UnpackModulation(uint32_t bits, uint32_t modeBit, int32_t offsetX, int32_t offsetY)
    {
        if (!m_TwoBit)
        {
            for (int32_t y = 0; y < 4; ++y)
                for (int32_t x = 0; x < 4; ++x, bits >>= 2)
                {
                    m_Modes[y + offsetY][x + offsetX] = int32_t(modeBit);
                    m_Values[y + offsetY][x + offsetX] = int32_t(bits & 3);
                }
            return;
        }
        if (!modeBit)
        {
            // One bit per pixel: set means full weight.
            for (int32_t y = 0; y < 4; ++y)
                for (int32_t x = 0; x < 8; ++x, bits >>= 1)
                {
                    m_Modes[y + offsetY][x + offsetX] = 0;
                    m_Values[y + offsetY][x + offsetX] = (bits & 1) ? 3 : 0;
                }
            return;
        }
        // Interpolated: mode 1 averages four neighbours, 2 the horizontal pair, 3 the vertical pair.
        // Bit 0 selects and bit 20 refines the mode, so bits 1 and 21 stand in for them as values.
        int32_t mode = 1;
        if (bits & 1)
        {
            mode = (bits & (1u << 20)) ? 3 : 2;
            bits = (bits & (1u << 21)) ? bits | (1u << 20) : bits & ~(1u << 20);
        }
        bits = (bits & 2) ? bits | 1 : bits & ~1u;
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 8; ++x)
            {
                m_Modes[y + offsetY][x + offsetX] = mode;
                if (((x ^ y) & 1) == 0)
                {
                    m_Values[y + offsetY][x + offsetX] = int32_t(bits & 3);
                    bits >>= 2;
                }
            }
    }

    // Weight of colour B at a position of the 2 x 2 block grid, in eighths.
    int32_t ModulationWeight(int32_t x, int32_t y, bool& punchThrough) const
    {
        const int32_t mode = m_Modes[y][x];
        if (!m_TwoBit)
        {
            const int32_t value = m_Values[y][x];
            punchThrough = mode != 0 && value == 2;
            return mode != 0 ? kPunchThroughWeights[value] : kStandardWeights[value];
        }
        if (mode == 0 || ((x ^ y) & 1) == 0)
            return kStandardWeights[m_Values[y][x]];
        const auto weight = [this](int32_t px, int32_t py) { return kStandardWeights[m_Values[py][px]]; };
        if (mode == 1)
            return (weight(x, y - 1) + weight(x, y + 1) + weight(x - 1, y) + weight(x + 1, y) + 2) / 4;
        if (mode == 2)
            return (weight(x - 1, y) + weight(x + 1, y) + 1) / 2;
        return (weight(x, y - 1) + weight(x, y + 1) + 1) / 2;
    }

    // Bilinear blend of the four blocks' colours at the pixel, widened to 8 bits.
    PVRTCColor Interpolate(const PVRTCColor (&colors)[4], int32_t dx, int32_t dy) const
    {
        const int32_t scale = m_BlockWidth;
        const auto blend = [&](int32_t p, int32_t q, int32_t r, int32_t s) {
            const int32_t u = p * scale + dx * (q - p);
            const int32_t v = r * scale + dx * (s - r);
            return u * 4 + dy * (v - u);
        };
        int32_t red = blend(colors[0].r, colors[1].r, colors[2].r, colors[3].r);
        int32_t green = blend(colors[0].g, colors[1].g, colors[2].g, colors[3].g);
        int32_t blue = blend(colors[0].b, colors[1].b, colors[2].b, colors[3].b);
        int32_t alpha = blend(colors[0].a, colors[1].a, colors[2].a, colors[3].a);
        const int32_t colorShift = m_TwoBit ? 2 : 1;
        red >>= colorShift;
        green >>= colorShift;
        blue >>= colorShift;
        if (m_TwoBit)
            alpha >>= 1;
        return {red + (red >> 5), green + (green >> 5), blue + (blue >> 5), alpha + (alpha >> 4)};
    }

    bool m_TwoBit;
    int32_t m_BlockWidth;
    const uint8_t* m_Source;
    int32_t m_VirtualWidth;
    int32_t m_VirtualHeight;
    uint32_t m_BlocksX;
    uint32_t m_BlocksY;

    bool m_Cached = false;
    uint32_t m_CachedX = 0;
    uint32_t m_CachedY = 0;
    PVRTCColor m_ColorA[4];
    PVRTCColor m_ColorB[4];
    int32_t m_Values[kGridHeight][kGridWidth] = {};
    int32_t m_Modes[kGridHeight][kGridWidth] = {};
};

bool IsPowerOfTwo(int32_t value)
{
    return value > 0 && (value & (value - 1)) == 0;
}
}

bool DecompressPVRTC(int32_t format, int32_t width, int32_t height, const uint8_t* source, int32_t dstWidth, int32_t dstHeight, uint8_t* destination)
{
    if (format >= kTexFormatETC2_RGB && format <= kTexFormatETC2_RGBA8)
        return DecompressETC2(format, width, height, source, dstWidth, dstHeight, destination);
    if (format < kTexFormatPVRTC_RGB2 || format > kTexFormatPVRTC_RGBA4)
        return false;
    // The block addressing wraps with bit masks, which needs power-of-two sides, and every pixel of
    // the image is written.
    if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height) || dstWidth < width || dstHeight < height)
        return false;

    const int32_t bitsPerPixel = format == kTexFormatPVRTC_RGB2 || format == kTexFormatPVRTC_RGBA2 ? 2 : 4;
    PVRTCDecoder decoder(bitsPerPixel, width, height, source);
    for (int32_t y = 0; y < height; ++y)
    {
        uint8_t* row = destination + size_t(y) * size_t(dstWidth) * 4;
        for (int32_t x = 0; x < width; ++x)
            decoder.DecodePixel(x, y, row + size_t(x) * 4);
    }
    return true;
}
