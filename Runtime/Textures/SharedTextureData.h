#pragma once

#include <cstdint>

#include "Runtime/CoreServices/Handles/ThreadSharedObject.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/Textures/Image.h"

// The CPU copy of a 2D texture's pixels: imageCount images back to back, each one mip level or a
// full mip chain in one format, plus one spare pixel for uncompressed formats. Reference counted
// and shared with the graphics device while an upload is pending; a block whose count is above 1
// is never written (writers clone it first). Create it with ZOLVA_NEW under kMemTexture and drop
// references with Release.
class SharedTextureData : public ThreadSharedObject
{
public:
    // The pixel array takes kMemTextureCache when memoryLabel is that label, else kMemTexture. With
    // fill every byte starts as 0xCD; otherwise the bytes are zero.
    SharedTextureData(MemLabelId memoryLabel, int32_t width, int32_t height, int32_t format, int32_t imageSize, int32_t imageCount,
                      bool hasMipMaps, bool fill);

    uint8_t* GetData() { return m_Pixels.data(); }
    const uint8_t* GetData() const { return m_Pixels.data(); }
    size_t GetDataSize() const { return m_Pixels.size(); }
    MemLabelId GetPixelsMemoryLabel() const { return m_Pixels.get_memory_label(); }
    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    int32_t GetFormat() const { return m_Format; }
    int32_t GetImageSize() const { return m_ImageSize; }
    int32_t GetImageCount() const { return m_ImageCount; }
    bool HasMipMaps() const { return m_HasMipMaps; }
    int32_t GetMipLevelCount() const { return m_HasMipMaps ? CalculateMipMapCount3D(m_Width, m_Height, 1) : 1; }

    // A view of one mip level of one image. False for an empty block, a compressed format, or an
    // image or level the block does not hold.
    bool GetImageReference(ImageReference& out, int32_t image, int32_t mipLevel);
    // Fills destination from the level that best matches its size: bilinear scales it, otherwise it
    // is copied to the top-left corner and the edges are repeated. Compressed PVRTC and ETC2 levels
    // are decoded first; false when decoding fails or the block does not hold the image.
    bool ExtractImage(const ImageReference& destination, bool bilinear, int32_t image) const;
    // Fills mip level mipLevel of image image of target: compressed blocks copied as they are when
    // exactBlocks is set and target is compressed, otherwise through ExtractImage.
    void CopyImageInto(SharedTextureData& target, int32_t image, int32_t mipLevel, bool exactBlocks, bool bilinear) const;
    // Copies the blocks of the level best matching destinationWidth x destinationHeight, zero padded.
    void CopyCompressedMipInto(uint8_t* destination, int32_t destinationWidth, int32_t destinationHeight, int32_t image) const;

private:
    int32_t ChooseLevel(int32_t targetWidth, int32_t targetHeight) const;
    const uint8_t* LevelData(int32_t image, int32_t mipLevel) const;

    dynamic_array<uint8_t> m_Pixels;
    int32_t m_Width;
    int32_t m_Height;
    int32_t m_Format;
    int32_t m_ImageSize;
    int32_t m_ImageCount;
    bool m_HasMipMaps;
};

// The largest mip level not smaller than the target in either direction, on sizes rounded up to
// powers of two.
int32_t CalculateMipLevelForSize(int32_t sourceWidth, int32_t sourceHeight, int32_t targetWidth, int32_t targetHeight);
