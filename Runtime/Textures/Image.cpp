/*
 * Gives 2D pixel buffers their basic operations: blitting, flipping, clearing, clipping, resizing,
 * reformatting, edge padding and mip chain building. ImageReference only points at pixels someone
 * else holds, while Image adds a block of its own that it allocates, replaces and frees. Pixel
 * work is handed to the blitter through a BitmapView built on the spot. A size or format the
 * blitter can't take leaves the image pointer null, and the ImageReference operations then do
 * nothing. The free functions at the end work on raw memory, so their callers must supply buffers
 * large enough for the sizes they pass.
 */
#include "Runtime/Textures/Image.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/Textures/Blitter/Blitter.h"
#include "Runtime/Textures/Blitter/ClearBitmap.h"

namespace
{
// The view borrows the pixels. Width and height are cast to unsigned, so they must not be
// negative; a non-null image pointer guarantees that, because the constructor and Adopt set one
// only when both are at least 1.
BitmapView MakeBitmapView(const ImageReference& image)
{
    BitmapView view;
    view.width = uint64_t(image.GetWidth());
    view.height = uint64_t(image.GetHeight());
    view.rowBytes = image.GetRowBytes();
    view.format = GetBlitPixelFormat(image.GetFormat());
    view.pixels = image.GetImageData();
    return view;
}

// Bytes per pixel as the blitter sees them; covers format 1000, which has no table entry.
int64_t PixelBytes(int32_t format)
{
    return GetBlitPixelFormat(format).BytesPerPixel();
}

int32_t ClampToRange(int64_t value, int64_t low, int64_t high)
{
    return int32_t(std::clamp(value, low, high));
}
}

// Decides whether an image gets a pixel pointer at all. Formats outside the two ranges and the one
// extra value are refused, block-compressed ones such as DXT5 among them.
bool ImageReference::IsBlittable(int32_t width, int32_t height, int32_t format)
{
    if (width < 1 || height < 1 || format < 1)
        return false;
    return (format >= kTexFormatAlpha8 && format <= kTexFormatBGR24) || (format >= kTexFormatRGBA4444 && format <= kTexFormatRG16) ||
           format == kTexFormatABGR32;
}

// Width, height, pitch and format are stored even when the pointer is refused, so a null image
// still reports the size it was asked for. The pitch itself is not checked.
ImageReference::ImageReference(int32_t width, int32_t height, int32_t rowBytes, int32_t format, void* data)
    : m_Format(format),
      m_Width(width),
      m_Height(height),
      m_RowBytes(rowBytes),
      m_Image(IsBlittable(width, height, format) ? static_cast<uint8_t*>(data) : nullptr)
{
}

// Unlike BlitImage, this does not test for null pixels, so the caller must. The blitter takes the
// destination first.
void BlitImageData(const ImageReference& source, const ImageReference& destination, int mode)
{
    BlitBitmap(MakeBitmapView(destination), MakeBitmapView(source), mode);
}

void ImageReference::BlitImage(const ImageReference& source, int mode)
{
    if (m_Image == nullptr || source.m_Image == nullptr)
        return;
    BlitImageData(source, *this, mode);
}

void ImageReference::BlitImageRect(int32_t x, int32_t y, const ImageReference& source)
{
    if (m_Image == nullptr || source.m_Image == nullptr)
        return;
    BlitBitmapRect(MakeBitmapView(*this), x, y, MakeBitmapView(source));
}

void ImageReference::FlipImageY()
{
    if (m_Image == nullptr)
        return;
    FlipBitmapY(MakeBitmapView(*this));
}

void ImageReference::ClearImage(const ColorRGBA32& color, uint32_t clearFlags)
{
    if (m_Image == nullptr)
        return;
    // Packs the colour as 0xAARRGGBB: r=0x11, g=0x22, b=0x33, a=0x44 gives 0x44112233.
    const uint32_t bgra = uint32_t(color.a) << 24 | uint32_t(color.r) << 16 | uint32_t(color.g) << 8 | color.b;
    ClearBitmap(MakeBitmapView(*this), bgra, clearFlags);
}

// Returns a view into the same pixels with the parent's pitch, so it copies nothing and is valid
// only as long as the parent's block. A rectangle left with no width or height yields a view with
// null pixels.
ImageReference ImageReference::ClipImage(int32_t x, int32_t y, int32_t width, int32_t height) const
{
    if (m_Image == nullptr)
        return ImageReference(0, 0, 0, m_Format, nullptr);
    const int32_t clippedX = ClampToRange(x, 0, m_Width);
    const int32_t clippedY = ClampToRange(y, 0, m_Height);
    // The sum is taken in 64 bits so a huge width can't overflow. In an image 100 wide, x=90 and
    // width=20 end at min(110, 100), which leaves 10.
    const int32_t clippedWidth = std::max<int32_t>(int32_t(std::min<int64_t>(int64_t(clippedX) + width, m_Width)) - clippedX, 0);
    const int32_t clippedHeight = std::max<int32_t>(int32_t(std::min<int64_t>(int64_t(clippedY) + height, m_Height)) - clippedY, 0);
    uint8_t* data = GetRowPtr(clippedY) + clippedX * PixelBytes(m_Format);
    return ImageReference(clippedWidth, clippedHeight, m_RowBytes, m_Format, data);
}

Image::Image(int32_t width, int32_t height, int32_t format)
{
    // Computed in 64 bits because the pitch is stored as int32_t: at 4 bytes per pixel, a width of
    // 536870912 needs 2147483648 bytes, one more than fits. Such an image keeps its size and
    // format but gets no pixels.
    const int64_t rowBytes = int64_t(width) * GetBytesFromTextureFormat(format);
    if (rowBytes > INT32_MAX)
    {
        Adopt(width, height, 0, format, nullptr);
        return;
    }
    Adopt(width, height, int32_t(rowBytes), format, AllocateBlock(width, int32_t(rowBytes), height, format));
}

Image::~Image()
{
    ZOLVA_FREE(kMemNewDelete, m_Block);
}

// Returns null for anything IsBlittable refuses, so callers may pass unchecked sizes. The padding
// after the last row is extra room beyond the pixels and is not counted in the pitch.
uint8_t* Image::AllocateBlock(int32_t width, int32_t rowBytes, int32_t height, int32_t format)
{
    if (!IsBlittable(width, height, format) || rowBytes < 1)
        return nullptr;
    const size_t size = size_t(rowBytes) * size_t(height) + size_t(GetImageDataPadding());
    return static_cast<uint8_t*>(ZOLVA_MALLOC_ALIGNED(kMemNewDelete, size, 16));
}

// Takes ownership of the block without freeing the previous one, which callers must already have
// freed or be passing back in. m_Block and m_Image can differ: shrinking to 0 x 0 may keep the
// block for freeing later while m_Image becomes null.
void Image::Adopt(int32_t width, int32_t height, int32_t rowBytes, int32_t format, uint8_t* block)
{
    m_Width = width;
    m_Height = height;
    m_RowBytes = rowBytes;
    m_Format = format;
    m_Block = block;
    m_Image = IsBlittable(width, height, format) ? block : nullptr;
}

// Sets a new size and format without converting or clearing pixels; a reused block still holds its
// old bytes. With exactSize the block is kept only if the byte counts match, otherwise whenever
// the old count is large enough.
void Image::SetImage(int32_t width, int32_t height, int32_t format, bool exactSize)
{
    // The old capacity is worked out from the current size, not from what was allocated. At 4
    // bytes per pixel, 8 x 8 counts 260 bytes and 4 x 4 counts 68, so shrinking keeps the block,
    // but growing back compares 68 with 260 and allocates again.
    const int64_t oldSize = int64_t(m_Height) * m_RowBytes + GetBytesFromTextureFormat(m_Format);
    const int64_t newRowBytes = int64_t(width) * GetBytesFromTextureFormat(format);
    const int64_t newSize = newRowBytes * height + GetBytesFromTextureFormat(format);
    const bool fits = newRowBytes <= INT32_MAX && width >= 0 && height >= 0;
    const bool keep = fits && m_Block != nullptr && (exactSize ? oldSize == newSize : oldSize >= newSize);
    if (keep)
    {
        Adopt(width, height, int32_t(newRowBytes), format, m_Block);
        return;
    }
    ZOLVA_FREE(kMemNewDelete, m_Block);
    m_Block = nullptr;
    if (!fits)
    {
        Adopt(width, height, 0, format, nullptr);
        return;
    }
    Adopt(width, height, int32_t(newRowBytes), format, format != 0 ? AllocateBlock(width, int32_t(newRowBytes), height, format) : nullptr);
}

void Image::CopyFromImage(const ImageReference& source, bool exactSize)
{
    // SetImage may free the block before the blit reads it, so copying from itself must stop here.
    // For the same reason, source must not be a separate view of this image's block.
    if (&source == this)
        return;
    SetImage(source.GetWidth(), source.GetHeight(), source.GetFormat(), exactSize);
    if (m_Image != nullptr && source.GetImageData() != nullptr)
        BlitImage(source, kBlitModeExact);
}

void Image::ReformatImage(int32_t width, int32_t height, int32_t format, int mode)
{
    if (width == m_Width && height == m_Height && format == m_Format)
        return;
    ReformatFrom(*this, width, height, format, mode);
}

// Converts and rescales into a fresh block, then replaces the old one. If the target can't be
// allocated, the blit does nothing and this image ends up without pixels, its former ones freed.
void Image::ReformatFrom(const ImageReference& source, int32_t width, int32_t height, int32_t format, int mode)
{
    const int64_t rowBytes = int64_t(GetBytesFromTextureFormat(format)) * width;
    const bool fits = rowBytes <= INT32_MAX && width >= 0;
    uint8_t* block = fits ? AllocateBlock(width, int32_t(rowBytes), height, format) : nullptr;
    // The old block goes only after the blit, so source may be this image.
    ImageReference target(width, height, int32_t(fits ? rowBytes : 0), format, block);
    target.BlitImage(source, mode);
    ZOLVA_FREE(kMemNewDelete, m_Block);
    Adopt(width, height, int32_t(fits ? rowBytes : 0), format, block);
}

// Copies the top-left 4 x 4 blocks between images of different sizes, cropping if the destination
// is smaller. For DXT1 from 20 x 20 to 32 x 32, rows are 40 and 64 bytes: five rows are copied,
// and zeroFill clears 24 bytes after each, then the last three rows (192 bytes). Without zeroFill
// those gaps keep their contents.
void CopyCompressedBlocksPadded(int32_t format, const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight, uint8_t* destination,
                                int32_t destinationWidth, int32_t destinationHeight, bool zeroFill)
{
    const bool smallBlocks = format == kTexFormatDXT1 || format == kTexFormatETC_RGB4 || format == kTexFormatATC_RGB4 || format == kTexFormatEAC_R ||
                             format == kTexFormatEAC_R_SIGNED || format == kTexFormatETC2_RGB || format == kTexFormatETC2_RGBA1;
    const int64_t blockBytes = smallBlocks ? 8 : 16;
    const auto blocks = [](int32_t size) { return size > 0 ? (int64_t(size) + 3) / 4 : 0; };
    const int64_t sourceRow = blocks(sourceWidth) * blockBytes;
    const int64_t destinationRow = blocks(destinationWidth) * blockBytes;
    const int64_t destinationRows = blocks(destinationHeight);
    const int64_t copiedRows = std::min(blocks(sourceHeight), destinationRows);
    const int64_t copiedBytes = std::min(sourceRow, destinationRow);
    for (int64_t row = 0; row < copiedRows; ++row, source += sourceRow, destination += destinationRow)
    {
        std::memcpy(destination, source, size_t(copiedBytes));
        if (zeroFill)
            std::memset(destination + copiedBytes, 0, size_t(destinationRow - copiedBytes));
    }
    // The loop has advanced destination past the copied rows, so it now points at the first row to
    // clear.
    if (zeroFill && destinationRows > copiedRows)
        std::memset(destination, 0, size_t((destinationRows - copiedRows) * destinationRow));
}

// Turns 8-byte colour blocks into 16-byte blocks whose first half is all 0xFF, which reads as
// opaque in DXT3 and DXT5 alpha. Destination blocks beyond the source are left untouched.
const uint8_t* ExpandToAlphaBlocks(const uint8_t* source, int32_t width, int32_t height, uint8_t* destination, int32_t destinationWidth,
                                   int32_t destinationHeight)
{
    const auto blocks = [](int32_t size) { return size > 0 ? (int64_t(size) + 3) / 4 : 0; };
    const int64_t sourceColumns = blocks(width);
    const int64_t sourceRows = blocks(height);
    const int64_t destinationColumns = blocks(destinationWidth);
    const int64_t writtenColumns = std::min(sourceColumns, destinationColumns);
    const int64_t writtenRows = std::min(sourceRows, blocks(destinationHeight));
    for (int64_t row = 0; row < writtenRows; ++row)
    {
        const uint8_t* sourceBlock = source + row * sourceColumns * 8;
        uint8_t* destinationBlock = destination + row * destinationColumns * 16;
        for (int64_t column = 0; column < writtenColumns; ++column, sourceBlock += 8, destinationBlock += 16)
        {
            std::memset(destinationBlock, 0xFF, 8);
            std::memcpy(destinationBlock + 8, sourceBlock, 8);
        }
    }
    // Steps over the whole source image even when the destination cropped it, so a caller can go
    // on to data stored right behind it. A 20 x 20 source has 5 x 5 blocks and advances 200 bytes.
    return source + sourceRows * sourceColumns * 8;
}

void PadImageByRepeatingEdges(const ImageReference& image, int32_t contentWidth, int32_t contentHeight)
{
    uint8_t* data = image.GetImageData();
    if (data == nullptr || contentWidth < 1 || contentHeight < 1 || contentWidth > image.GetWidth() || contentHeight > image.GetHeight())
        return;
    const int64_t bytes = PixelBytes(image.GetFormat());
    for (int32_t y = 0; y < contentHeight; ++y)
    {
        uint8_t* row = image.GetRowPtr(y);
        const uint8_t* edge = row + (contentWidth - 1) * bytes;
        for (int32_t x = contentWidth; x < image.GetWidth(); ++x)
            std::memcpy(row + x * bytes, edge, size_t(bytes));
    }
    // Must follow the loop above: the last content row is already widened, so copying it whole
    // also fills the corner with the last content pixel.
    const uint8_t* lastRow = image.GetRowPtr(contentHeight - 1);
    for (int32_t y = contentHeight; y < image.GetHeight(); ++y)
        std::memcpy(image.GetRowPtr(y), lastRow, size_t(image.GetWidth() * bytes));
}

// Fills the levels behind the first one in place, so data must have room for the whole chain,
// tightly packed. Formats with no per-pixel byte size are left alone.
void CreateMipMap(uint8_t* data, int32_t width, int32_t height, int32_t depth, int32_t format)
{
    const int64_t bytes = GetBytesFromTextureFormat(format);
    if (bytes == 0)
        return;
    const int32_t levels = CalculateMipMapCount3D(width, height, depth);
    uint8_t* scratch = nullptr;
    for (int32_t level = 1; level < levels; ++level)
    {
        // Each level starts where the previous one ends: at 4 bytes per pixel, an 8 x 8 level
        // takes 256 bytes, so 4 x 4 starts at 256 and 2 x 2 at 320.
        uint8_t* next = data + bytes * height * depth * width;
        const int32_t nextWidth = std::max(width / 2, 1);
        const int32_t nextHeight = std::max(height / 2, 1);
        const int32_t nextDepth = std::max(depth / 2, 1);
        const int64_t sliceBytes = bytes * width * height;
        const int64_t nextSliceBytes = bytes * nextWidth * nextHeight;
        if (depth < 2)
        {
            ImageReference destination(nextWidth, nextHeight, int32_t(bytes * nextWidth), format, next);
            destination.BlitImage(ImageReference(width, height, int32_t(bytes * width), format, data), kBlitModeBilinear);
        }
        else
        {
            // The first 3D level has the largest slices, so one scratch block serves every level.
            if (scratch == nullptr)
                scratch = static_cast<uint8_t*>(ZOLVA_MALLOC_ALIGNED(kMemTempAlloc, size_t(bytes + nextSliceBytes), 16));
            // Each new slice averages two source slices, both first halved in width and height.
            // With an odd depth the last slice is not read: depth 5 gives 2 slices, made from 0 to
            // 3.
            for (int32_t slice = 0; slice < nextDepth; ++slice)
            {
                uint8_t* target = next + slice * nextSliceBytes;
                ImageReference destination(nextWidth, nextHeight, int32_t(bytes * nextWidth), format, target);
                ImageReference second(nextWidth, nextHeight, int32_t(bytes * nextWidth), format, scratch);
                destination.BlitImage(ImageReference(width, height, int32_t(bytes * width), format, data + 2 * slice * sliceBytes), kBlitModeBilinear);
                second.BlitImage(ImageReference(width, height, int32_t(bytes * width), format, data + (2 * slice + 1) * sliceBytes), kBlitModeBilinear);
                // A format the blitter refuses leaves both target and scratch unwritten, so there
                // is nothing to average.
                if (destination.GetImageData() == nullptr)
                    continue;
                for (int64_t i = 0; i < nextSliceBytes; ++i)
                    target[i] = uint8_t((uint32_t(target[i]) + scratch[i]) >> 1);
            }
        }
        data = next;
        width = nextWidth;
        height = nextHeight;
        depth = nextDepth;
    }
    ZOLVA_FREE(kMemTempAlloc, scratch);
}
