// Feeds arbitrary blocks to the engine's own decoders of compressed textures: PVRTC and ETC2
// through DecompressPVRTC, DXT through DecompressDXT, and a region of an ETC2 or PVRTC image
// through DecompressImageRegion, as pixel access reads it. The first bytes choose the format, the size and the region; the rest is the
// image, cut or zero-filled to the size the format stores, held as a texture holds its pixels
// (with the spare bytes that keep the decoders' whole-block reads inside the block).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/Textures/ImagePixelAccess.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/TextureDecompression.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
const int32_t kFormats[] = {kTexFormatPVRTC_RGB2, kTexFormatPVRTC_RGBA2, kTexFormatPVRTC_RGB4, kTexFormatPVRTC_RGBA4,
                            kTexFormatETC2_RGB, kTexFormatETC2_RGBA1, kTexFormatETC2_RGBA8, kTexFormatDXT1,
                            kTexFormatDXT3, kTexFormatDXT5};
const size_t kHeaderBytes = 7;

bool IsPVRTCFormat(int32_t format)
{
    return format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatPVRTC_RGBA4;
}

// PVRTC sides are powers of two (1 to 128); the others any size from 1 to 128.
int32_t Side(int32_t format, uint8_t byte)
{
    return IsPVRTCFormat(format) ? 1 << (byte % 8) : byte % 128 + 1;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    InitializeThreadTempAllocator();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < kHeaderBytes)
        return 0;
    const int32_t format = kFormats[data[0] % (sizeof(kFormats) / sizeof(kFormats[0]))];
    const int32_t width = Side(format, data[1]);
    const int32_t height = Side(format, data[2]);
    const int32_t imageSize = CalculateImageSize(width, height, format);
    SharedTextureData* texture = ZOLVA_NEW(SharedTextureData, kMemTexture)(kMemTexture, width, height, format, imageSize, 1, false, false);
    uint8_t* image = texture->GetData();
    memcpy(image, data + kHeaderBytes, std::min(size_t(imageSize), size - kHeaderBytes));

    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    if (format >= kTexFormatDXT1 && format <= kTexFormatDXT5)
    {
        DecompressDXT(format, width, height, image, width, height, pixels.data());
        texture->Release();
        return 0;
    }
    DecompressPVRTC(format, width, height, image, width, height, pixels.data());

    // A region inside the image, as the pixel readers ask for one.
    const int x = data[3] % width;
    const int y = data[4] % height;
    const int regionWidth = data[5] % (width - x) + 1;
    const int regionHeight = data[6] % (height - y) + 1;
    DecompressedRegion region;
    DecompressImageRegion(image, width, height, format, x, y, regionWidth, regionHeight, region);
    texture->Release();
    return 0;
}
