#pragma once

#include <cstdint>

#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/Textures/TextureFormat.h"

// A non-owning view of one two-dimensional image; row 0 is the first row in memory (texture images
// keep the bottom of the picture there). The data pointer is kept only for formats the blitter can
// read (1-8, 13-21, 1000) with both sides at least 1; otherwise it is null and every operation
// does nothing.
class ImageReference
{
public:
    ImageReference() = default;
    ImageReference(int32_t width, int32_t height, int32_t rowBytes, int32_t format, void* data);

    int32_t GetFormat() const { return m_Format; }
    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    int32_t GetRowBytes() const { return m_RowBytes; }
    uint8_t* GetImageData() const { return m_Image; }
    uint8_t* GetRowPtr(int32_t row) const { return m_Image + int64_t(row) * m_RowBytes; }

    // Copies and converts source into this image; mode 0 exact, 1 point, 2 bilinear resampling
    // (any other value is exact).
    void BlitImage(const ImageReference& source, int mode = 0);
    // Copies source with its first pixel at (x, y), clipped to this image.
    void BlitImageRect(int32_t x, int32_t y, const ImageReference& source);
    void FlipImageY();
    // clearFlags bit 0 clears the colour channels, bit 1 alpha.
    void ClearImage(const ColorRGBA32& color, uint32_t clearFlags);
    // A view of the sub-rectangle clamped to the image. A negative x or y clamps to 0 without
    // shortening the side. Without data: sides and row bytes 0, null data.
    ImageReference ClipImage(int32_t x, int32_t y, int32_t width, int32_t height) const;

protected:
    // Whether an image of this shape may carry data.
    static bool IsBlittable(int32_t width, int32_t height, int32_t format);

    int32_t m_Format = 0;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_RowBytes = 0;
    uint8_t* m_Image = nullptr;
};

// Wraps both views as blitter bitmaps and blits source into destination.
void BlitImageData(const ImageReference& source, const ImageReference& destination, int mode);

// An image that owns its pixel block: rowBytes * height bytes plus GetImageDataPadding() spare
// bytes, 16-byte aligned, under the NewDelete label. An invalid shape or format holds no block.
class Image : public ImageReference
{
public:
    Image() = default;
    Image(int32_t width, int32_t height, int32_t format);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Re-shapes the image without converting its contents. Without exactSize a block that is large
    // enough is kept (never shrinks); with exactSize only a block of the same size is kept.
    void SetImage(int32_t width, int32_t height, int32_t format, bool exactSize);
    // Re-shapes to source and copies it exactly; nothing when source is this image.
    void CopyFromImage(const ImageReference& source, bool exactSize);
    // Converts the image in place into another size and format.
    void ReformatImage(int32_t width, int32_t height, int32_t format, int mode);
    // Replaces the image by source converted to the given size and format; source may be this image.
    void ReformatFrom(const ImageReference& source, int32_t width, int32_t height, int32_t format, int mode);

private:
    // Sets the fields and the data pointer over block (owned); null block when the shape is invalid.
    void Adopt(int32_t width, int32_t height, int32_t rowBytes, int32_t format, uint8_t* block);
    static uint8_t* AllocateBlock(int32_t width, int32_t rowBytes, int32_t height, int32_t format);

    uint8_t* m_Block = nullptr;
};

// Copies compressed block rows from a source of sourceWidth x sourceHeight pixels into a
// destination of destinationWidth x destinationHeight; with zeroFill the rest of each destination
// row and the remaining rows are zeroed. Blocks are 8 bytes for formats 10, 34, 35, 41, 42, 45 and
// 46, else 16. Nothing is written past the destination's block rows or columns.
void CopyCompressedBlocksPadded(int32_t format, const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight, uint8_t* destination,
                                int32_t destinationWidth, int32_t destinationHeight, bool zeroFill);

// Puts 8-byte colour blocks into 16-byte blocks behind a fully opaque alpha half (8 bytes of 0xFF).
// Blocks that fall outside destinationWidth x destinationHeight are not written. Returns the source
// position after the source's last block.
const uint8_t* ExpandToAlphaBlocks(const uint8_t* source, int32_t width, int32_t height, uint8_t* destination, int32_t destinationWidth,
                                   int32_t destinationHeight);

// Fills the view beyond its contentWidth x contentHeight corner by repeating the last column and the
// last row. Nothing happens for an empty content or a content larger than the view.
void PadImageByRepeatingEdges(const ImageReference& image, int32_t contentWidth, int32_t contentHeight);

// Builds every level after the first of a mip chain laid out level after level (each level
// depth slices of rows), in place, by bilinear halving; 3D levels average pairs of slices.
// Compressed formats write nothing.
void CreateMipMap(uint8_t* data, int32_t width, int32_t height, int32_t depth, int32_t format);
