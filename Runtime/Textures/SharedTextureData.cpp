/*
 * Holds a texture's pixels in one byte array and reads, decodes and copies single mip levels of
 * it. The constructor adds a spare at the end of the array, so that whole-block reads and the
 * clamped levels of a zero-sided texture stay inside. Readers pick a level by target size in
 * ChooseLevel, find its bytes through LevelData, then either blit it, decoding compressed formats
 * first, or copy its blocks unchanged; CopyImageInto chooses between the two routes. The code here
 * does not look at the reference count, so a caller that writes must hold the only reference.
 */
#include "Runtime/Textures/SharedTextureData.h"

#include <algorithm>

#include "Runtime/Textures/Blitter/Blitter.h"
#include "Runtime/Textures/TextureDecompression.h"

namespace
{
// Counts the doublings needed to reach value: 5 gives 3 (2, 4, 8), while 1, 0 and negative values
// give 0.
int32_t Log2OfNextPowerOfTwo(int32_t value)
{
    int32_t log = 0;
    // The 64-bit shift and the cap of 31 let the largest int32_t be compared without overflow.
    while (log < 31 && (int64_t(1) << log) < value)
        ++log;
    return log;
}

int32_t LevelSide(int32_t side, int32_t level)
{
    // Shifting a 32-bit int by 32 or more is undefined, so deep levels skip the shift. The floor
    // of 1 serves narrow chains: 8x2 goes to 4x1, 2x1, 1x1.
    return std::max(level < 31 ? side >> level : 0, 1);
}

// Sizes of the 4x4 block formats are counted in bits per pixel, not whole blocks, so a side that is
// not a multiple of 4 stores fewer bytes than the decoders and block copies read. Any level can fall
// short (a 20x20 chain's first level is whole blocks, its 10x10 and 5x5 levels are not), and only
// what follows a level in the chain covers its reads, so the spare is the largest shortfall of any
// level: that much keeps every whole-block read inside the block.
int64_t WholeBlockShortfall(int32_t width, int32_t height, int32_t format, bool hasMipMaps)
{
    if (GetCompressedBlockDimension(format) != 4 || width <= 0 || height <= 0)
        return 0;
    const int32_t levels = hasMipMaps ? CalculateMipMapCount3D(width, height, 1) : 1;
    int64_t shortfall = 0;
    for (int32_t level = 0; level < levels; ++level)
    {
        const int32_t levelWidth = LevelSide(width, level);
        const int32_t levelHeight = LevelSide(height, level);
        // At 4 bits per pixel a 10x10 level needs 3 * 3 blocks of 8 bytes, 72 in all, but its
        // image size is 50, so it falls 22 short.
        const int64_t whole = int64_t((levelWidth + 3) / 4) * ((levelHeight + 3) / 4) * CalculateImageSize(4, 4, format);
        shortfall = std::max<int64_t>(shortfall, whole - CalculateImageSize(levelWidth, levelHeight, format));
    }
    return shortfall;
}

// Pixel access clamps every level to at least one pixel a side, so a texture with a side of 0 is
// read as a row or column of pixels its image size does not count: the spare holds that chain.
int64_t ZeroSideShortfall(int32_t width, int32_t height, int32_t format, bool hasMipMaps)
{
    // Only a texture with a zero side and no negative one gets past this test; 0x8 is then
    // measured as 1x8.
    if (width < 0 || height < 0 || (width > 0 && height > 0))
        return 0;
    const int32_t clampedWidth = std::max(width, 1);
    const int32_t clampedHeight = std::max(height, 1);
    const int64_t chain = hasMipMaps ? CalculateFullMipChainSize(clampedWidth, clampedHeight, format)
                                     : CalculateImageSize(clampedWidth, clampedHeight, format);
    return chain + WholeBlockShortfall(clampedWidth, clampedHeight, format, hasMipMaps);
}

int32_t RoundUpToBlock(int32_t side)
{
    return std::max((side + 3) & ~3, 4);
}
}

int32_t CalculateMipLevelForSize(int32_t sourceWidth, int32_t sourceHeight, int32_t targetWidth, int32_t targetHeight)
{
    const int32_t horizontal = Log2OfNextPowerOfTwo(sourceWidth) - Log2OfNextPowerOfTwo(targetWidth);
    const int32_t vertical = Log2OfNextPowerOfTwo(sourceHeight) - Log2OfNextPowerOfTwo(targetHeight);
    // The axis with the larger drop decides, and a target bigger than the source gives level 0.
    // For 256x256 to 60x60 both differences are 8 - 6, so level 2 is chosen.
    return std::max({0, horizontal, vertical});
}

SharedTextureData::SharedTextureData(MemLabelId memoryLabel, int32_t width, int32_t height, int32_t format, int32_t imageSize, int32_t imageCount,
                                     bool hasMipMaps, bool fill)
    : ThreadSharedObject(kMemTexture),
      m_Pixels(memoryLabel == kMemTextureCache ? kMemTextureCache : kMemTexture),
      m_Width(width),
      m_Height(height),
      m_Format(format),
      m_ImageSize(imageSize),
      m_ImageCount(imageCount),
      m_HasMipMaps(hasMipMaps)
{
    // The product is formed in 64 bits because it can pass the int32_t range. The spare is the
    // largest of the three needs, not their sum, because they share the same bytes after the last
    // image.
    const int64_t size = int64_t(std::max(imageSize, 0)) * std::max(imageCount, 0) +
                         std::max<int64_t>({GetUncompressedBytesPerPixel(format), WholeBlockShortfall(width, height, format, hasMipMaps),
                                            ZeroSideShortfall(width, height, format, hasMipMaps)});
    m_Pixels.resize(size_t(size), fill ? uint8_t(0xCD) : uint8_t(0));
}

const uint8_t* SharedTextureData::LevelData(int32_t image, int32_t mipLevel) const
{
    // Neither index is checked here; callers must pass an image and a level that the block holds.
    return m_Pixels.data() + int64_t(image) * m_ImageSize + CalculateImageMipMapSize(m_Width, m_Height, m_Format, mipLevel);
}

int32_t SharedTextureData::ChooseLevel(int32_t targetWidth, int32_t targetHeight) const
{
    const int32_t level = CalculateMipLevelForSize(m_Width, m_Height, targetWidth, targetHeight);
    // A tiny target can ask for a level past the end of the chain, so the last level is the limit.
    return m_HasMipMaps ? std::min(level, GetMipLevelCount() - 1) : 0;
}

bool SharedTextureData::GetImageReference(ImageReference& out, int32_t image, int32_t mipLevel)
{
    if (m_Pixels.empty() || IsAnyCompressedTextureFormat(m_Format))
        return false;
    if (image < 0 || image >= m_ImageCount || mipLevel < 0 || mipLevel >= GetMipLevelCount())
        return false;
    const int32_t width = LevelSide(m_Width, mipLevel);
    const int32_t height = LevelSide(m_Height, mipLevel);
    out = ImageReference(width, height, GetRowBytesFromWidthAndFormat(width, m_Format), m_Format, const_cast<uint8_t*>(LevelData(image, mipLevel)));
    return true;
}

bool SharedTextureData::ExtractImage(const ImageReference& destination, bool bilinear, int32_t image) const
{
    if (m_Pixels.empty() || image < 0 || image >= m_ImageCount)
        return false;
    const int32_t level = ChooseLevel(destination.GetWidth(), destination.GetHeight());
    const int32_t width = LevelSide(m_Width, level);
    const int32_t height = LevelSide(m_Height, level);
    const uint8_t* levelData = LevelData(image, level);

    Image decoded;
    ImageReference source;
    if (IsAnyCompressedTextureFormat(m_Format))
    {
        // The decoders get a buffer of whole blocks: a 10x10 level is decoded into 12x12 and
        // clipped back below. The image is declared outside this branch because source still
        // refers to its pixels during the blit.
        decoded.SetImage(RoundUpToBlock(width), RoundUpToBlock(height), kTexFormatRGBA32, true);
        if (!DecompressDXT(m_Format, width, height, levelData, decoded.GetWidth(), decoded.GetHeight(), decoded.GetImageData()) &&
            !DecompressPVRTC(m_Format, width, height, levelData, decoded.GetWidth(), decoded.GetHeight(), decoded.GetImageData()))
            return false;
        source = decoded.ClipImage(0, 0, width, height);
    }
    else
        source = ImageReference(width, height, GetRowBytesFromWidthAndFormat(width, m_Format), m_Format, const_cast<uint8_t*>(levelData));

    ImageReference target = destination;
    if (bilinear)
        target.BlitImage(source, kBlitModeBilinear);
    else
    {
        target.BlitImage(source, kBlitModeExact);
        PadImageByRepeatingEdges(target, width, height);
    }
    return true;
}

void SharedTextureData::CopyCompressedMipInto(uint8_t* destination, int32_t destinationWidth, int32_t destinationHeight, int32_t image) const
{
    // The blocks are copied undecoded in m_Format, so the destination must use that format too.
    const int32_t level = ChooseLevel(destinationWidth, destinationHeight);
    CopyCompressedBlocksPadded(m_Format, LevelData(image, level), LevelSide(m_Width, level), LevelSide(m_Height, level), destination,
                               destinationWidth, destinationHeight, true);
}

void SharedTextureData::CopyImageInto(SharedTextureData& target, int32_t image, int32_t mipLevel, bool exactBlocks, bool bilinear) const
{
    if (m_Width == 0 || m_Height == 0)
        return;
    if (exactBlocks && IsAnyCompressedTextureFormat(target.m_Format))
    {
        // The size of the target's level drives the choice of source level: filling level 2 of a
        // 256x256 target looks for a 64x64 source.
        CopyCompressedMipInto(const_cast<uint8_t*>(target.LevelData(image, mipLevel)), LevelSide(target.m_Width, mipLevel),
                              LevelSide(target.m_Height, mipLevel), image);
        return;
    }
    ImageReference destination;
    if (target.GetImageReference(destination, image, mipLevel))
        ExtractImage(destination, bilinear, image);
}
